// A second plug-in of the tests: our host loads it beside Korvane, as a real
// host loads other plug-ins that use Korvane's services.
#include <windows.h>

#include "db/records.h"
#include "plugin/host_api.h"

namespace {

const HostLink* gLink = nullptr;

PluginInfo gInfo = {sizeof(PluginInfo), "Korvane test plug-in", 0x00010000, "Uses Korvane's services",
                    "tests", "tests@example.org", "", "", 0, 0};

// Announces a thread to the host, keeps it running for wParam milliseconds,
// then ends the announcement: the host must wait for it at exit.
DWORD WINAPI SleepyThread(LPVOID parameter) {
    Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter)));
    gLink->CallService("Miranda/Thread/Pop", 0, 0);
    return 0;
}

HostResult StartThread(HostWParam milliseconds, HostLParam) {
    gLink->CallService("Miranda/Thread/Push", 0, 0);
    HANDLE thread = CreateThread(nullptr, 0, SleepyThread, reinterpret_cast<LPVOID>(milliseconds), 0, nullptr);
    if (thread) CloseHandle(thread);
    return 0;
}

// Names this plug-in owns, made known to Korvane the three ways a plug-in can:
// a list through "Korvane/RegisterModule", one name through
// "Korvane/RegisterSingleModule", and a list of its own under "KnownModules".
// Korvane is loaded first, so its services exist by now.
const char* const kRegisteredModules[] = {"TestModA", "TestModB", "TestModC"};

void RegisterOwnModules() {
    gLink->CallService("Korvane/RegisterModule", reinterpret_cast<HostWParam>(kRegisteredModules),
                       sizeof kRegisteredModules / sizeof kRegisteredModules[0]);
    gLink->CallService("Korvane/RegisterSingleModule", reinterpret_cast<HostWParam>("TestSingle"), 0);
    SettingWrite list = {};
    list.module = "KnownModules";
    list.setting = "TestPlugin";
    list.value.type = kTypeString;
    list.value.text = const_cast<char*>("ListModX ListModY,ListModZ");
    gLink->CallService("DB/Contact/WriteSetting", 0, reinterpret_cast<HostLParam>(&list));
}

}  // namespace

extern "C" __declspec(dllexport) PluginInfo* MirandaPluginInfo(DWORD) { return &gInfo; }

extern "C" __declspec(dllexport) int Load(const HostLink* link) {
    gLink = link;
    link->CreateServiceFunction("TestPlugin/StartThread", StartThread);
    RegisterOwnModules();
    return 0;
}

extern "C" __declspec(dllexport) int Unload() { return 0; }
