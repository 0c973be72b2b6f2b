#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
