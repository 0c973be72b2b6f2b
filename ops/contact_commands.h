// Deleting and cloning a contact from the tree.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "plugin/host_api.h"

// Asks first unless "CList"/"ConfirmDelete" of the NULL contact reads 0; then
// deletes the contact and its tree item (its module items go with it). True
// when the contact was deleted, false when the user declined or the host did
// not delete it (the item then stays).
bool DeleteContact(HWND tree, HTREEITEM item, const char* label, HostContact contact);
// A new contact holding a copy of every BYTE, WORD, DWORD and STRING setting of
// the source; BLOBs are not copied. False when no contact could be made, or the
// module list could not be read (the new contact then stays, empty).
bool CloneContact(HostContact source, const char* label);
