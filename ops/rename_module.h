// Renaming a module of one contact: its settings move to the new module name,
// and the tree's item follows.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "plugin/host_api.h"

// Moves every setting of the contact's module to the new name. Onto a module
// of that name the contact already holds, it first asks whether to merge
// (moved values replace same-named settings there); No changes nothing. A setting leaves the old module only once the
// host has stored it under the new one; BLOB settings move too. True when at
// least one setting moved. An empty or unchanged name changes nothing; a name
// the host cannot hold, and a module the contact holds nothing in, are
// reported and change nothing.
bool RenameModule(const char* oldName, const char* newName, HostContact contact);

// Brings the tree up to date after RenameModule moved settings of the module
// that this item (a module item being relabelled to newName) stands for. The
// item itself is kept and is the one that shows the module afterwards;
// another item of the same contact already bearing newName is removed.
void FollowModuleRename(HWND tree, HTREEITEM item, const char* oldName, const char* newName);
