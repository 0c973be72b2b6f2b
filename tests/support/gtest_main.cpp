#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <commctrl.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // A crash must fail the test, not wait for someone to close a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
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
