#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <commctrl.h>

#include <thread>

namespace {

// A test program still running this long is hung (ctest gives it 120 s): it
// names the windows it has open, which usually show what it waits for, and
// ends with a failure instead of being killed without a word.
const DWORD kHungAfterMs = 110000;

BOOL CALLBACK NameWindow(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    char className[64] = "", caption[256] = "", text[512] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    fprintf(stderr, "  open window: class \"%s\", caption \"%s\", text \"%s\"\n", className, caption, text);
    return TRUE;
}

void WatchForHang() {
    std::thread([] {
        Sleep(kHungAfterMs);
        fprintf(stderr, "test program hung for %lu ms; its windows:\n", static_cast<unsigned long>(kHungAfterMs));
        EnumWindows(NameWindow, 0);
        fflush(stdout);
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }).detach();
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // A crash must fail the test, not wait for someone to close a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Each line reaches the log at once, so a program that ends abruptly leaves what it printed.
    setvbuf(stdout, nullptr, _IONBF, 0);
    WatchForHang();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
#ifdef _WIN32
    // The verdict is in: the process ends here, without the runtime's exit
    // steps, which under Wine now and then fault after a run that passed.
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#endif
    return result;
}
