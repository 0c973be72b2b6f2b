// Editing in place: an edit box over the Name or Data cell of a settings list
// row. Releasing Enter commits, Escape cancels. At most one is open at a time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "plugin/host_api.h"

const size_t kInPlaceNameSize = 128;

struct InPlaceEditData {
    HostContact contact;
    char module[kInPlaceNameSize];
    char setting[kInPlaceNameSize];   // the row's name when the editor opened
    int32_t row;
    int32_t column;                   // 0 the Name cell, 1 the Data cell
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(InPlaceEditData) == 4 + 128 + 128 + 4 + 4, "in-place editor record");
#endif

void BeginInPlaceEdit(HWND list, int row, int column);
LRESULT CALLBACK InPlaceEditProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam);
// Stores the editor's whole text as a STRING under the setting's name.
void WriteEditTextAsString(HWND editor, HostContact contact, const char* module, const char* setting);
