// A second plug-in of the tests: our host loads it beside Korvane, as a real
// host loads other plug-ins that use Korvane's services.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "db/records.h"
#include "plugin/host_api.h"
#include "watch/popup.h"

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

// With KORVANE_TEST_FLOOD set, once every plug-in is loaded: Korvane's main
// window opened on module "Flood", and four announced threads that write its
// settings as fast as they can, raising a pop-up that stays every eighth
// write, until this plug-in unloads or 20 s have passed.
const int kFloodWriters = 4;
const DWORD kFloodMs = 20000;
volatile LONG gFloodStop = 0;

DWORD WINAPI FloodThread(LPVOID parameter) {
    int writer = static_cast<int>(reinterpret_cast<uintptr_t>(parameter));
    DWORD start = GetTickCount();
    PopupRecord popup;
    memset(&popup, 0, sizeof popup);
    popup.timeout = kPopupStays;
    for (uint32_t i = 0; !gFloodStop && GetTickCount() - start < kFloodMs; ++i) {
        char name[16];
        snprintf(name, sizeof name, "w%ds%u", writer, i % 8);
        SettingWrite write = {};
        write.module = "Flood";
        write.setting = name;
        write.value.type = kTypeDword;
        write.value.dwordValue = i;
        gLink->CallService("DB/Contact/WriteSetting", 0, reinterpret_cast<HostLParam>(&write));
        if (i % 8 != 0) continue;
        snprintf(popup.title, sizeof popup.title, "%s", name);
        snprintf(popup.message, sizeof popup.message, "%u", i);
        gLink->CallService("PopUp/AddPopUpEx", reinterpret_cast<HostWParam>(&popup), 0);
    }
    gLink->CallService("Miranda/Thread/Pop", 0, 0);
    return 0;
}

int StartFlood(HostWParam, HostLParam) {
    SettingWrite first = {};
    first.module = "Flood";
    first.setting = "w0s0";
    first.value.type = kTypeDword;
    gLink->CallService("DB/Contact/WriteSetting", 0, reinterpret_cast<HostLParam>(&first));
    gLink->CallService("Korvane/MenuCommand", 0, 0);
    HWND korvane = FindWindowA(nullptr, "Korvane");
    if (korvane) {
        // WM_JUMPTOSETTING with a record of kind 0: the module alone.
        struct {
            int32_t kind;
            HostContact contact;
            char module[256];
            char setting[256];
        } jump = {};
        strcpy(jump.module, "Flood");
        SendMessageA(korvane, WM_USER + 1, reinterpret_cast<WPARAM>(&jump), 0);
    }
    gFloodStop = 0;
    for (int w = 0; w < kFloodWriters; ++w) {
        gLink->CallService("Miranda/Thread/Push", 0, 0);
        HANDLE thread = CreateThread(nullptr, 0, FloodThread, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(w)), 0,
                                     nullptr);
        if (thread) CloseHandle(thread);
    }
    return 0;
}

// With KORVANE_TEST_POPUP_SAMPLES set, once every plug-in is loaded: three
// pop-ups that stay, a short one, one with a long title and one with a long
// message holding a word wider than the pop-up, for a look at the host's
// pop-ups on a display.
int ShowPopupSamples(HostWParam, HostLParam) {
    struct Sample {
        const char* title;
        const char* message;
        uint32_t background;
    } samples[] = {
        {"Settings", "Database Setting Changed: \nModule: \"M\" , Setting: \"s\"\nNew Value: (BYTE) 7", 0x000000FF},
        {"A contact with a rather long display name (JABBER) (12 changes)",
         "Database Setting Changed: \nModule: \"SRMsg\" , Setting: \"Greeting\"\nNew Value: \"Hello\"", 0x0000C0FF},
        {"Korvane",
         "A long message that goes on and on over several lines, with a word "
         "Averyveryveryverylongwordthatisfarwiderthanthepopupitself and more words after it, all shown.",
         0x00FFC080},
    };
    for (const Sample& sample : samples) {
        PopupRecord popup;
        memset(&popup, 0, sizeof popup);
        popup.timeout = kPopupStays;
        popup.background = sample.background;
        snprintf(popup.title, sizeof popup.title, "%s", sample.title);
        snprintf(popup.message, sizeof popup.message, "%s", sample.message);
        gLink->CallService("PopUp/AddPopUpEx", reinterpret_cast<HostWParam>(&popup), 0);
    }
    return 0;
}

void FloodWhenAsked() {
    char samples[8];
    if (GetEnvironmentVariableA("KORVANE_TEST_POPUP_SAMPLES", samples, sizeof samples) != 0)
        gLink->HookEvent("Miranda/System/ModulesLoaded", ShowPopupSamples);
    char value[8];
    if (GetEnvironmentVariableA("KORVANE_TEST_FLOOD", value, sizeof value) == 0) return;
    gLink->HookEvent("Miranda/System/ModulesLoaded", StartFlood);
}

}  // namespace

extern "C" __declspec(dllexport) PluginInfo* MirandaPluginInfo(DWORD) { return &gInfo; }

extern "C" __declspec(dllexport) int Load(const HostLink* link) {
    gLink = link;
    link->CreateServiceFunction("TestPlugin/StartThread", StartThread);
    RegisterOwnModules();
    FloodWhenAsked();
    return 0;
}

extern "C" __declspec(dllexport) int Unload() {
    gFloodStop = 1;
    return 0;
}
