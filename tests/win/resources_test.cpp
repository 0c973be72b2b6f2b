// Every dialog, menu and icon of the DLL's resources loads.
#include <windows.h>

#include "res/resource.h"
#include "tests/support/win_host.h"

namespace {

// Loads the DLL as a data file, so its own code does not run, and then creates or loads its
// resources by their numbers. PlainDialog and PlainWindow are bare procedures that let dialogs and
// their controls exist without the plug-in's behaviour. The fixture loads the module before each
// test and frees it afterwards, so whatever a test creates from it is used in between.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

LRESULT CALLBACK PlainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryExA(KorvaneDllPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        // The options page uses the host's colour picker; any window class stands in here.
        WNDCLASSA picker = {};
        // A global class can be found by controls created for another module, here the dialogs
        // made with module_.
        picker.style = CS_GLOBALCLASS;
        picker.lpfnWndProc = PlainWindow;
        picker.lpszClassName = "ColourPicker";
        // SetUp runs for each test. If the class is already registered in this process, the call
        // fails and the existing class goes on serving.
        RegisterClassA(&picker);
    }
    void TearDown() override { FreeLibrary(module_); }
    HMODULE module_ = nullptr;
};

}  // namespace

TEST_F(ResourcesTest, EveryDialogCanBeCreatedWithItsControls) {
    struct Dialog { int number; int control; };
    const Dialog dialogs[] = {
        {IDD_MAIN, IDC_SETTINGS},      {IDD_ADD_MODULE, IDC_ADDMOD_NAME}, {IDD_EDIT_SETTING, IDC_EDIT_VALUE},
        {IDD_WATCH, IDC_WATCH_LIST},   {IDD_COPY_MODULE, IDC_COPY_TARGET}, {IDD_IMPORT, IDC_IMPORT_TEXT},
        {IDD_FIND_REPLACE, IDC_REPLACE_WITH}, {IDD_FIND, IDC_FIND_RESULTS}, {IDD_OPTIONS, IDC_OPT_CORE_MODULES},
    };
    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.number);
        // Windows cannot create a child window without a parent; the other dialogs get no owner.
        HWND owner = d.number == IDD_OPTIONS ? parent : nullptr;   // the options page is a child
        HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(d.number), owner, PlainDialog, 0);
        ASSERT_NE(dialog, nullptr);
        // Looking up one control of each dialog also shows that the number leads to the expected
        // template.
        EXPECT_NE(GetDlgItem(dialog, d.control), nullptr);
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
}

TEST_F(ResourcesTest, EveryMenuAndIconLoads) {
    for (int menu : {IDM_MAIN, IDM_CONTEXT, IDM_WATCH}) {
        SCOPED_TRACE(menu);
        HMENU loaded = LoadMenuA(module_, MAKEINTRESOURCEA(menu));
        ASSERT_NE(loaded, nullptr);
        EXPECT_GT(GetMenuItemCount(loaded), 0);
        DestroyMenu(loaded);
    }
    EXPECT_EQ(GetMenuItemCount(LoadMenuA(module_, MAKEINTRESOURCEA(IDM_CONTEXT))), 5);
    for (int icon : {IDI_MAIN, IDI_TYPE_STRING, IDI_TYPE_BLOB, IDI_TYPE_DWORD, IDI_TYPE_BYTE, IDI_TYPE_WORD,
                     IDI_CONTACTS_GROUP, IDI_UNKNOWN_CONTACT, IDI_CLOSED_KNOWN_MODULE, IDI_OPEN_KNOWN_MODULE,
                     IDI_OPEN_UNKNOWN_MODULE, IDI_CLOSED_UNKNOWN_MODULE, IDI_SETTINGS, IDI_KNOWN_CONTACT}) {
        SCOPED_TRACE(icon);
        for (int size : {16, 32}) {
            // Windows scales an icon when the requested size is missing, so success means that it
            // loads at this size, not that the file holds an image of it.
            HANDLE image = LoadImageA(module_, MAKEINTRESOURCEA(icon), IMAGE_ICON, size, size, 0);
            EXPECT_NE(image, nullptr) << size;
            // An icon loaded without LR_SHARED belongs to the caller, who has to destroy it.
            if (image) DestroyIcon(static_cast<HICON>(image));
        }
    }
}
