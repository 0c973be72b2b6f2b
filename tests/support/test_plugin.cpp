// A second plug-in of the tests: our host loads it beside Korvane, as a real
// host loads other plug-ins that use Korvane's services.
#include <windows.h>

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

}  // namespace

extern "C" __declspec(dllexport) PluginInfo* MirandaPluginInfo(DWORD) { return &gInfo; }

extern "C" __declspec(dllexport) int Load(const HostLink* link) {
    gLink = link;
    link->CreateServiceFunction("TestPlugin/StartThread", StartThread);
    return 0;
}

extern "C" __declspec(dllexport) int Unload() { return 0; }
