// The host's contacts: its walk over them, in the host's order, and adding or
// deleting one. The NULL contact is never part of the walk; callers that
// visit every contact take it separately.
#pragma once

#include "plugin/host.h"

// The first contact, or 0 when there is none.
inline HostContact FirstContact() {
    HostResult contact = CallHostService("DB/Contact/FindFirst", 0, 0);
    return contact == kServiceNotFound ? 0 : static_cast<HostContact>(contact);
}

// The contact after this one, or 0 after the last.
inline HostContact NextContact(HostContact contact) {
    HostResult next = CallHostService("DB/Contact/FindNext", contact, 0);
    return next == kServiceNotFound ? 0 : static_cast<HostContact>(next);
}

// A new contact, or 0 when the host made none.
inline HostContact AddHostContact() {
    HostResult added = CallHostService("DB/Contact/Add", 0, 0);
    return added == 0 || added == kServiceNotFound ? 0 : static_cast<HostContact>(added);
}

// True when the host deleted the contact.
inline bool DeleteHostContact(HostContact contact) { return CallHostService("DB/Contact/Delete", contact, 0) == 0; }
