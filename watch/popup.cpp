// The pop-up of a changed watched setting: title from the contact, message
// from the value read now, colour and timeout from the plug-in's preferences.
// Runs on whichever thread wrote the setting; it touches no window itself.
#include "watch/popup.h"

#include <windows.h>

#include <cstring>

#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "plugin/module_name.h"

namespace {

const uint32_t kDefaultColour = 0x000000FF;     // red
const uint32_t kDefaultDelay = 3;                // seconds

const char kByteFormat[] = "Database Setting Changed: \nModule: \"%s\" , Setting: \"%s\"\nNew Value: (BYTE) %d";
const char kWordFormat[] = "Database Setting Changed: \nModule: \"%s\" , Setting: \"%s\"\nNew Value: (WORD) %d";
const char kDwordFormat[] = "Database Setting Changed: \nModule: \"%s\" , Setting: \"%s\"\nNew Value: (DWORD) 0x%X";
const char kStringFormat[] = "Database Setting Changed: \nModule: \"%s\" , Setting: \"%s\"\nNew Value: \"%s\"";

// The language pack's form of a message format, unless it asks for other
// arguments than the English one: such a format would read past them.
const char* TranslatedFormat(const char* format) { return CheckedFormat(Translate(format), format); }

// The text a host service answered, or none for 0 and a missing service.
const char* HostText(HostResult result) {
    if (result == 0 || result == kServiceNotFound) return nullptr;
    return reinterpret_cast<const char*>(result);
}

// "Settings" for the NULL contact; "name (protocol)" for a contact, or just
// the name when the host knows no protocol for it.
void FormatTitle(HostContact contact, char* title, size_t size) {
    if (contact == 0) {
        FormatText(title, size, "%s", Translate("Settings"));
        return;
    }
    // The display name may live in a buffer the next call reuses: copy it first.
    const char* shown = HostText(CallHostService("CList/GetContactDisplayName", contact, 0));
    FormatText(title, size, "%s", shown ? shown : "");
    const char* protocol = HostText(CallHostService("Proto/GetContactBaseProto", contact, 0));
    if (!protocol || !protocol[0]) return;
    char name[kPopupTextSize];
    FormatText(name, sizeof name, "%s", title);
    FormatText(title, size, "%s (%s)", name, protocol);
}

// False for a type without a message.
bool FormatChangeMessage(const SettingValue& value, const char* module, const char* setting, char* message,
                   size_t size) {
    switch (value.type) {
        case kTypeByte:
            FormatText(message, size, TranslatedFormat(kByteFormat), module, setting,
                       static_cast<int>(value.byteValue));
            return true;
        case kTypeWord:
            FormatText(message, size, TranslatedFormat(kWordFormat), module, setting,
                       static_cast<int>(value.wordValue));
            return true;
        case kTypeDword:
            FormatText(message, size, TranslatedFormat(kDwordFormat), module, setting,
                       static_cast<unsigned>(value.dwordValue));
            return true;
        case kTypeString:
            FormatText(message, size, TranslatedFormat(kStringFormat), module, setting,
                       value.text ? value.text : "");
            return true;
        default:
            return false;
    }
}

}  // namespace

void ShowChangePopup(HostContact contact, const char* module, const char* setting) {
    if (!module || !setting) return;
    PopupRecord record;
    memset(&record, 0, sizeof record);
    record.contact = contact;
    record.icon = LoadIconA(gPlugin.instance, MAKEINTRESOURCEA(IDI_MAIN));
    record.background = ReadNumberSetting(0, kModuleName, "PopupColour", kDefaultColour);
    uint32_t delay = ReadNumberSetting(0, kModuleName, "PopupDelay", kDefaultDelay);
    record.timeout = delay == 0 ? kPopupStays : static_cast<int32_t>(delay);
    FormatTitle(contact, record.title, sizeof record.title);
    {
        ReadValue read(contact, module, setting);
        if (!read.ok() || !FormatChangeMessage(read.value(), module, setting, record.message, sizeof record.message))
            return;
    }
    CallHostService("PopUp/AddPopUpEx", reinterpret_cast<HostWParam>(&record), 0);
}
