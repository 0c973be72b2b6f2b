// The settings list (control 1001 of the main window): one row per setting of
// the module shown, with its value, type, size and a type icon.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/messages.h"
#include "plugin/host_api.h"

// Attached to the list as its user value while it shows a module.
struct SettingsListData {
    HostContact contact;
    char* module;             // private copy
    HWND inPlaceEditor;       // the editor open over the list, or none
    int lastClickedRow;       // kNoRow when none
};

const int kNoRow = -1;

SettingsListData* GetSettingsListData(HWND list);

void SetupSettingsColumns(HWND list);

// Report-view columns with translated titles, left-aligned, full-row
// selection and sub-item images: the look of both lists of settings.
struct ListColumn {
    const char* title;
    int width;
};
void AddListColumns(HWND list, const ListColumn* columns, int count);
void ClearSettingsList(HWND list);
void FillSettingsList(HWND list, HostContact contact, const char* module);
void ShowSettingRow(HWND list, HostContact contact, const char* module, const char* setting, int row);
void UpdateSettingRow(HWND list, HostContact contact, const char* module, const char* setting);
// The row named exactly this (byte for byte, case-sensitive), or kNoRow.
int FindSettingRow(HWND list, const char* name);
// Brings the setting's row in line with the database: rewritten or added
// while the setting exists, removed once it does not.
void FollowSettingRow(HWND list, HostContact contact, const char* module, const char* setting);
// The same for every named setting of the module shown, as one list update.
void FollowSettingRows(HWND list, const std::vector<std::string>& names);

// The image list colour depth: 32-bit on Windows 5.1 and later, 8-bit before.
UINT ImageListColourFlags();
