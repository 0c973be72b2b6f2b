// Direct calls of the host's database services, as any plug-in makes them.
#include "tests/support/host_fixture.h"

#include <algorithm>

namespace hostcall {

// The typed writers below all end here. The record and the value it points to live only for this
// call, and the host's own result comes back narrowed to int; the tests take 0 as success.
int Write(HostContact contact, const char* module, const char* setting, const SettingValue& value) {
    SettingWrite write;
    write.module = module;
    write.setting = setting;
    write.value = value;
    return static_cast<int>(host::CallService("DB/Contact/WriteSetting", contact,
                                              reinterpret_cast<HostLParam>(&write)));
}

namespace {
// Zeroes the whole value before setting its type, so each writer has only the one member matching
// that type left to fill.
SettingValue Typed(uint8_t type) {
    SettingValue value{};
    value.type = type;
    return value;
}
}  // namespace

int WriteByte(HostContact contact, const char* module, const char* setting, uint8_t number) {
    SettingValue value = Typed(kTypeByte);
    value.byteValue = number;
    return Write(contact, module, setting, value);
}

int WriteWord(HostContact contact, const char* module, const char* setting, uint16_t number) {
    SettingValue value = Typed(kTypeWord);
    value.wordValue = number;
    return Write(contact, module, setting, value);
}

int WriteDword(HostContact contact, const char* module, const char* setting, uint32_t number) {
    SettingValue value = Typed(kTypeDword);
    value.dwordValue = number;
    return Write(contact, module, setting, value);
}

int WriteString(HostContact contact, const char* module, const char* setting, const char* text) {
    SettingValue value = Typed(kTypeString);
    // The cast only fits the non-const field. The pointer is passed on as it stands, so the text
    // must stay valid until Write returns.
    value.text = const_cast<char*>(text);
    return Write(contact, module, setting, value);
}

int WriteBlob(HostContact contact, const char* module, const char* setting, const std::string& bytes) {
    SettingValue value = Typed(kTypeBlob);
    // The length field has 16 bits, so bytes may hold up to 65535. Zero bytes inside count like
    // any other, since the length and not a terminator ends the blob.
    value.blob.length = static_cast<uint16_t>(bytes.size());
    value.blobBytes = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
    return Write(contact, module, setting, value);
}

int Delete(HostContact contact, const char* module, const char* setting) {
    // A delete only names its setting, so the slot where Get puts its value stays null.
    SettingQuery query{module, setting, nullptr};
    return static_cast<int>(host::CallService("DB/Contact/DeleteSetting", contact,
                                              reinterpret_cast<HostLParam>(&query)));
}

Copy Get(HostContact contact, const char* module, const char* setting) {
    // Zeroed so that a get which fills nothing leaves type 0: the switch then matches no case, and
    // the copy keeps number 0 and empty bytes.
    SettingValue value{};
    SettingQuery query{module, setting, &value};
    Copy copy{};
    copy.result = static_cast<int>(host::CallService("DB/Contact/GetSetting", contact,
                                                     reinterpret_cast<HostLParam>(&query)));
    copy.type = value.type;
    switch (value.type) {
        case kTypeByte: copy.number = value.byteValue; break;
        case kTypeWord: copy.number = value.wordValue; break;
        case kTypeDword: copy.number = value.dwordValue; break;
        case kTypeString: copy.bytes = value.text; break;
        case kTypeBlob:
            // Taken by length, so zero bytes within a blob survive; the string case above stops at
            // the first one.
            copy.bytes.assign(reinterpret_cast<const char*>(value.blobBytes), value.blob.length);
            break;
    }
    // Freed only after the switch has copied text or blob into the string, because the value's
    // pointers must not be used after this.
    host::CallService("DB/Contact/FreeVariant", 0, reinterpret_cast<HostLParam>(&value));
    return copy;
}

namespace {
int CollectSetting(const char* name, HostLParam user) {
    reinterpret_cast<std::vector<std::string>*>(user)->push_back(name);
    return 0;
}
// Like CollectSetting, but module callbacks get an additional number, which is ignored here.
int CollectModule(const char* name, uint32_t, HostLParam user) {
    reinterpret_cast<std::vector<std::string>*>(user)->push_back(name);
    return 0;
}
}  // namespace

// The callback appends to the local vector through the user field while the service runs. A caller
// that passes no result pointer cannot tell a failed enumeration from an empty module.
std::vector<std::string> SettingNames(HostContact contact, const char* module, int* result) {
    std::vector<std::string> names;
    SettingEnum request{};
    request.callback = CollectSetting;
    request.user = reinterpret_cast<HostLParam>(&names);
    request.module = module;
    int r = static_cast<int>(host::CallService("DB/Contact/EnumSettings", contact,
                                               reinterpret_cast<HostLParam>(&request)));
    if (result) *result = r;
    return names;
}

std::vector<std::string> ModuleNames() {
    std::vector<std::string> names;
    // This service takes no request record: the vector travels in wParam and the callback itself
    // in lParam. The typed variable lets the compiler check CollectModule's signature before the
    // cast hides it.
    ModuleEnumFn callback = CollectModule;
    host::CallService("DB/Modules/Enum", reinterpret_cast<HostWParam>(&names),
                      reinterpret_cast<HostLParam>(callback));
    return names;
}

HostContact AddContact() {
    return static_cast<HostContact>(host::CallService("DB/Contact/Add", 0, 0));
}

std::vector<HostContact> Contacts() {
    std::vector<HostContact> contacts;
    // Handle 0 ends the walk, so the NULL contact is never in the list and callers that want it
    // add it themselves.
    for (HostContact c = static_cast<HostContact>(host::CallService("DB/Contact/FindFirst", 0, 0)); c;
         c = static_cast<HostContact>(host::CallService("DB/Contact/FindNext", c, 0)))
        contacts.push_back(c);
    return contacts;
}

std::vector<std::string> Contents(HostContact contact, const char* module) {
    std::vector<std::string> lines;
    // The names are all collected before the first Get, so no value is read from inside the
    // enumeration callback. A byte 1 stored as "s" gives "s", its type number and "1".
    for (const std::string& name : SettingNames(contact, module)) {
        Copy value = Get(contact, module, name.c_str());
        bool text = value.type == kTypeString || value.type == kTypeBlob;
        lines.push_back(name + " " + std::to_string(value.type) + " " +
                        (text ? value.bytes : std::to_string(value.number)));
    }
    return lines;
}

std::vector<std::string> EveryLine() {
    std::vector<HostContact> contacts = Contacts();
    contacts.insert(contacts.begin(), 0);
    std::vector<std::string> modules = ModuleNames();
    std::vector<std::string> lines;
    for (size_t i = 0; i < contacts.size(); ++i)
        for (const std::string& module : modules)
            for (const std::string& line : Contents(contacts[i], module.c_str()))
                lines.push_back(std::to_string(i) + "/" + module + "/" + line);
    // Sorted as text, so position 10 comes before position 2; two results compare equal whatever
    // order the host listed modules and settings in.
    std::sort(lines.begin(), lines.end());
    return lines;
}

Snapshot TakeSnapshot() {
    std::vector<HostContact> contacts = Contacts();
    contacts.insert(contacts.begin(), 0);
    std::vector<std::string> modules = ModuleNames();
    Snapshot snapshot;
    for (HostContact contact : contacts)
        for (const std::string& module : modules) {
            std::vector<std::string> lines = Contents(contact, module.c_str());
            // Pairs without settings get no entry, so a missing key means an empty module for that
            // contact. Unlike in EveryLine, the lines keep the host's order.
            if (!lines.empty()) snapshot[{contact, module}] = lines;
        }
    return snapshot;
}

}  // namespace hostcall
