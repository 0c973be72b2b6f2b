// The whole database read back for the undo tests, compared byte for byte,
// and the rich settings those tests start from.
#pragma once

#include <string>
#include <vector>

#include "tests/support/host_fixture.h"

namespace undo_test {

const std::string kLongText(65536, 't');
const std::string kLongName(255, 'n');

inline std::string FullBlob() {
    std::string bytes(65535, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    return bytes;
}

// The main window's placement is written as the window moves, outside any command.
inline bool IsPlacement(const std::string& module, const std::string& name) {
    if (module != "Korvane") return false;
    for (const char* key : {"x", "y", "width", "height", "Maximised", "Splitter", "HistoryX", "HistoryY",
                            "HistoryWidth", "HistoryHeight"})
        if (name == key) return true;
    return false;
}

// Every setting of a contact, "module/name type value", the value whole, in
// the order of the names (a setting written back comes last in the host's order).
inline std::string DumpContact(HostContact contact, const std::vector<std::string>& modules) {
    std::vector<std::string> lines;
    for (const std::string& module : modules)
        for (const std::string& name : hostcall::SettingNames(contact, module.c_str())) {
            if (IsPlacement(module, name)) continue;
            hostcall::Copy value = hostcall::Get(contact, module.c_str(), name.c_str());
            lines.push_back(module + "/" + name + " " + std::to_string(value.type) + " " +
                            std::to_string(value.number) + " " + value.bytes + "\n");
        }
    std::string dump;
    for (const std::string& line : Sorted(lines)) dump += line;
    return dump;
}

// The whole database: the NULL contact, then the contacts' contents in order
// of their contents (a contact made again has a new handle and comes last).
struct Database {
    std::string settings;
    std::vector<std::string> contacts;
    bool operator==(const Database& other) const {
        return settings == other.settings && contacts == other.contacts;
    }
    bool operator!=(const Database& other) const { return !(*this == other); }
};

inline Database ReadDatabase() {
    Database database;
    std::vector<std::string> modules = hostcall::ModuleNames();
    database.settings = DumpContact(0, modules);
    for (HostContact contact : hostcall::Contacts()) database.contacts.push_back(DumpContact(contact, modules));
    database.contacts = Sorted(database.contacts);
    return database;
}

// Module "M" with every type, a text of 64 KiB, a full BLOB and a name of 255 bytes.
inline void WriteRich(HostContact contact, const char* module) {
    hostcall::WriteByte(contact, module, "b", 200);
    hostcall::WriteWord(contact, module, "w", 65535);
    hostcall::WriteDword(contact, module, "d", 0xFFFFFFFF);
    hostcall::WriteString(contact, module, "s", "plain a text");
    hostcall::WriteString(contact, module, "long", kLongText.c_str());
    hostcall::WriteBlob(contact, module, "blob", FullBlob());
    hostcall::WriteByte(contact, module, kLongName.c_str(), 1);
}

}  // namespace undo_test
