// What the main window's tree has selected, for windows that open on it.
#pragma once

#include <windows.h>

#include <string>

#include "plugin/host_api.h"
#include "ui/main/tree_item_data.h"

// The contact of the selected contact or module item, and the module's name
// for a module item (empty otherwise); false when no such item is selected.
bool SelectedContactAndModule(HWND mainWindow, HostContact* contact, std::string* module);

// The selected tree item's label (cut to size) and record; false when none.
bool SelectedTreeItem(HWND mainWindow, char* label, size_t size, TreeItemData** data);
// The label of the selected module item's contact item, when that is this
// contact's; empty otherwise.
std::string SelectedModuleContactLabel(HWND mainWindow, HostContact contact);
