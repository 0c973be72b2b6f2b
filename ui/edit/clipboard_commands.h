// The "&Edit" menu's clipboard commands and their keys: copying settings as
// settings text or as paths, and pasting settings text into the shown module.
#pragma once

#include <windows.h>

#include <string>

// ID_EDIT_COPY, ID_EDIT_COPY_PATH or ID_EDIT_PASTE; fromTree when the tree
// has the keyboard (a copy then takes the selected tree item).
void RunClipboardCommand(HWND mainWindow, int command, bool fromTree);

// The clipboard as text (CF_TEXT), and text put onto it; false when the
// clipboard could not be had.
bool PutClipboardText(HWND owner, const std::string& text);
bool TakeClipboardText(HWND owner, std::string* text);
