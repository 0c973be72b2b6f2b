// The host's walk over its contacts, in the host's order. The NULL contact is
// never part of it; callers that visit every contact take it separately.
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
