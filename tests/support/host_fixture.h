// A fresh host core for each test: empty database, the host's services, and
// the plug-in's link record pointing at it. No window, so it runs natively too.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "db/records.h"
#include "host/database.h"
#include "host/host_services.h"
#include "host/services.h"
#include "plugin/host.h"

class HostCoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Direct calls of the host's database services, as any plug-in makes them.
namespace hostcall {
int Write(HostContact contact, const char* module, const char* setting, const SettingValue& value);
int WriteByte(HostContact contact, const char* module, const char* setting, uint8_t number);
int WriteWord(HostContact contact, const char* module, const char* setting, uint16_t number);
int WriteDword(HostContact contact, const char* module, const char* setting, uint32_t number);
int WriteString(HostContact contact, const char* module, const char* setting, const char* text);
int WriteBlob(HostContact contact, const char* module, const char* setting, const std::string& bytes);
int Delete(HostContact contact, const char* module, const char* setting);
// The value as the host hands it back, copied out; type 0 when the get failed.
struct Copy {
    int result;
    uint8_t type;
    uint32_t number;
    std::string bytes;
};
Copy Get(HostContact contact, const char* module, const char* setting);
std::vector<std::string> SettingNames(HostContact contact, const char* module, int* result = nullptr);
std::vector<std::string> ModuleNames();
HostContact AddContact();
std::vector<HostContact> Contacts();
// One line per setting of a module, in the host's order: "name type value".
std::vector<std::string> Contents(HostContact contact, const char* module);
// Every setting of the database, one line each ("position/module/name type
// value", contacts by their place in the host's walk, the NULL contact at 0:
// handles change when a contact is made again), sorted.
std::vector<std::string> EveryLine();
// Every setting of every contact, as lines per contact handle and module.
using Snapshot = std::map<std::pair<HostContact, std::string>, std::vector<std::string>>;
Snapshot TakeSnapshot();
}  // namespace hostcall

inline std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}
