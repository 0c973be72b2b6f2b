// The settings list (control 1001 of the main window): one row per setting of
// the module shown, with its value, type, size and a type icon. The rows are
// kept in the chosen order and only those that pass the filter are shown.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/messages.h"
#include "plugin/host_api.h"

// Every row of the module shown, whether the filter shows it or not.
struct ListRows;

// Attached to the list as its user value while it shows a module.
struct SettingsListData {
    HostContact contact;
    char* module;             // private copy
    HWND inPlaceEditor;       // the editor open over the list, or none
    int lastClickedRow;       // kNoRow when none
    ListRows* rows;           // owned; none when it could not be made
};

const int kNoRow = -1;

SettingsListData* GetSettingsListData(HWND list);
// The list's record shows this module of this contact (byte for byte).
bool ShowsModule(const SettingsListData* shown, HostContact contact, const char* module);

// Adds the columns, lets the header be clicked and reads the stored order.
void SetupSettingsColumns(HWND list);

// Report-view columns with translated titles, left-aligned, full-row
// selection and sub-item images: the look of both lists of settings.
struct ListColumn {
    const char* title;
    int width;
};
void AddListColumns(HWND list, const ListColumn* columns, int count);
// Sets the text of a list view's cell.
void SetListCell(HWND list, int row, int column, const char* text);
void ClearSettingsList(HWND list);
// Shows the module's settings. Refilling the module shown last keeps the
// selected rows, the focused row and the scroll position where they still exist.
void FillSettingsList(HWND list, HostContact contact, const char* module);
void ShowSettingRow(HWND list, HostContact contact, const char* module, const char* setting, int row);
// Rereads a setting and puts its row in its sorted place (or hides it when
// the filter no longer shows it).
void UpdateSettingRow(HWND list, HostContact contact, const char* module, const char* setting);
// Brings the setting's row in line with the database: rewritten or added
// while the setting exists, removed once it does not.
void FollowSettingRow(HWND list, HostContact contact, const char* module, const char* setting);
// The same for every named setting of the module shown, as one list update.
void FollowSettingRows(HWND list, const std::vector<std::string>& names);

// Takes away the row of the setting named exactly this; false when none is kept.
bool RemoveSettingRow(HWND list, const char* setting);

// The filter: rows whose name or data text holds this text, case ignored.
// It stays for every module shown until it is changed.
void SetSettingsFilter(HWND list, const char* text);
const std::string& SettingsFilter();
// Rows of the module shown that the filter hides.
int HiddenSettingsRows(HWND list);
// The main window's title says how many rows the filter hides while it is on.
void ShowFilterCount(HWND mainWindow);

// The columns the list can be sorted by, in column order.
enum SortColumn : int { kSortName = 0, kSortData = 1, kSortType = 2, kSortSize = 3 };
// A click on a column header: sorts by it, or reverses when it is the sort
// column already. The choice is stored ("SortColumn", "SortDescending").
void SortSettingsListBy(HWND list, int column);

// Selects only the row of this setting (or else the first whose name differs
// only in case), gives it the focus and scrolls it into view; false when no
// row shows it.
bool SelectSettingRow(HWND list, const char* setting);
// The same in the main window's list when it shows this contact's module.
void ShowStoredSetting(HostContact contact, const char* module, const char* setting);
// The names of the selected rows, top to bottom.
// The name shown in the row.
std::string SettingRowName(HWND list, int row);
std::vector<std::string> SelectedSettingNames(HWND list);

// The image list colour depth: 32-bit on Windows 5.1 and later, 8-bit before.
UINT ImageListColourFlags();
