// Our host program asked to exit in the middle of a flood of writes and
// pop-ups (the test plug-in's KORVANE_TEST_FLOOD, with Korvane's main window
// open on the flooded module): it keeps at most twenty pop-up windows open
// throughout and ends within five seconds of being asked, whatever is pending.
#include <windows.h>

#include <algorithm>
#include <string>

#include "tests/support/win_host.h"

namespace {

const DWORD kExitAfterSeconds = 3;
const DWORD kExitWithinMs = 5000;
const DWORD kStartMs = 3000;               // the program's start under Wine, with room to spare
const size_t kMostOpen = 20;

BOOL CALLBACK CountChild(HWND, LPARAM count) {
    ++*reinterpret_cast<size_t*>(count);
    return TRUE;
}

// The pop-up windows the host program shows now: the children of its stack.
size_t OpenPopups() {
    HWND stack = FindWindowA("KorvaneHostPopupStack", nullptr);
    size_t count = 0;
    if (stack) EnumChildWindows(stack, CountChild, reinterpret_cast<LPARAM>(&count));
    return count;
}

}  // namespace

TEST(HostExitFloodTest, EndsWithinFiveSecondsOfBeingAskedAndKeepsTwentyPopupsAtMost) {
    SetEnvironmentVariableA("KORVANE_TEST_FLOOD", "1");
    std::string line = "\"" + BesideTests("korvane-host.exe") + "\" --exit-after " +
                       std::to_string(kExitAfterSeconds) + " \"" + KorvaneDllPath() + "\" \"" + TestPluginDllPath() +
                       "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA("KORVANE_TEST_FLOOD", nullptr);
    ASSERT_TRUE(started);
    // The flood runs far longer than the program: it is still going when the exit is asked for.
    const DWORD limit = kStartMs + kExitAfterSeconds * 1000 + kExitWithinMs;
    size_t mostOpen = 0;
    bool ended = false;
    for (DWORD start = GetTickCount(); GetTickCount() - start < limit;) {
        mostOpen = std::max(mostOpen, OpenPopups());
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, kExitWithinMs);
    }
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_TRUE(ended) << "the host did not end within " << kExitWithinMs << " ms of being asked";
    EXPECT_EQ(code, 0u);
    EXPECT_GT(mostOpen, 0u) << "the flood's pop-ups were shown";
    EXPECT_LE(mostOpen, kMostOpen);
}
