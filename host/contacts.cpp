// Contact names and protocols. A contact's protocol is the text of its setting
// "Protocol"/"p"; it counts only while the host has that protocol loaded.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "db/records.h"
#include "host/database.h"
#include "host/host_services.h"
#include "host/services.h"

namespace host {
namespace {

std::mutex gLock;
std::set<std::string> gLoaded;
std::set<std::string> gEverLoaded;   // keeps handed-out names valid for good

const size_t kDisplayNameSize = 256;

// The contact's STRING setting, or "" when it has none.
std::string ReadText(HostContact contact, const char* module, const char* setting) {
    SettingValue value{};
    std::string text;
    if (DbGetSetting(contact, module, setting, &value) == 0 && value.type == kTypeString)
        text = value.text;
    DbFreeValue(&value);
    return text;
}

HostResult BaseProto(HostWParam contact, HostLParam) {
    std::string protocol = ReadText(contact, "Protocol", "p");
    std::lock_guard<std::mutex> guard(gLock);
    if (!gLoaded.count(protocol)) return 0;
    return reinterpret_cast<HostResult>(gEverLoaded.find(protocol)->c_str());
}

// The name lives in a buffer of the calling thread until its next call.
HostResult DisplayName(HostWParam contact, HostLParam) {
    static thread_local char name[kDisplayNameSize];
    std::string text = ReadText(contact, "CList", "MyHandle");
    if (text.empty()) {
        std::string protocol = ReadText(contact, "Protocol", "p");
        if (!protocol.empty()) text = ReadText(contact, protocol.c_str(), "Nick");
    }
    if (text.empty()) text = "(Unknown Contact)";
    snprintf(name, sizeof name, "%s", text.c_str());
    return reinterpret_cast<HostResult>(name);
}

}  // namespace

void LoadProtocol(const char* name) {
    std::lock_guard<std::mutex> guard(gLock);
    gLoaded.insert(name);
    gEverLoaded.insert(name);
}

void UnloadProtocol(const char* name) {
    std::lock_guard<std::mutex> guard(gLock);
    gLoaded.erase(name);
}

void UnloadAllProtocols() {
    std::lock_guard<std::mutex> guard(gLock);
    gLoaded.clear();
}

void RegisterContactServices() {
    MakeService("Proto/GetContactBaseProto", BaseProto);
    MakeService("CList/GetContactDisplayName", DisplayName);
}

}  // namespace host
