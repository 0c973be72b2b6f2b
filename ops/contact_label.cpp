/*
 * Names a contact in one of three forms, according to what is still known of its protocol. A
 * protocol the host reports gives "name (protocol)"; failing that, the protocol and nick stored in
 * the contact's own settings are used and the label is marked as unloaded.
 */
#include "ops/contact_label.h"

#include "db/names.h"
#include "db/value_text.h"
#include "plugin/host.h"

namespace {

// No name from the host becomes an empty string, so the result can go straight into a "%s".
const char* DisplayName(HostContact contact) {
    HostResult name = CallHostService("CList/GetContactDisplayName", contact, 0);
    if (name == 0 || name == kServiceNotFound) return "";
    return reinterpret_cast<const char*>(name);
}

}  // namespace

void ContactLabel(HostContact contact, char* label, size_t size) {
    HostResult loaded = CallHostService("Proto/GetContactBaseProto", contact, 0);
    if (loaded != 0 && loaded != kServiceNotFound) {
        FormatText(label, size, "%s (%s)", DisplayName(contact), reinterpret_cast<const char*>(loaded));
        return;
    }
    char protocol[64];
    // Without a stored protocol there is no module to look a nick up in.
    if (!ReadStringSetting(contact, "Protocol", "p", protocol, sizeof protocol)) {
        FormatText(label, size, CheckedFormat(Translate("%s (Unloaded)"), "%s (Unloaded)"), DisplayName(contact));
        return;
    }
    char nick[256];
    // A recorded protocol without a nick falls back to the display name, marked the same way.
    const char* name = ReadStringSetting(contact, protocol, "Nick", nick, sizeof nick) ? nick : DisplayName(contact);
    FormatText(label, size, CheckedFormat(Translate("(UNLOADED) %s (%s)"), "(UNLOADED) %s (%s)"), name, protocol);
}
