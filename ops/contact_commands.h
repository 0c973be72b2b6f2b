// Deleting and cloning a contact from the tree.
#pragma once

#include "plugin/host_api.h"

// Asks first (the question names the contact by its label) unless
// "CList"/"ConfirmDelete" of the NULL contact reads 0; then deletes the
// contact. True when the contact was deleted, false when the user declined or
// the host did not delete it.
bool DeleteContact(const char* label, HostContact contact);
// A new contact holding a copy of every setting of the source, BLOBs byte for
// byte. The new contact, or 0 when none could be
// made or the module list could not be read (the new contact then stays, empty).
HostContact CloneContact(HostContact source, const char* label);
