// Every window of the plug-in, opened and closed many times over, gives back
// what it took: GDI objects, windows, menus and icons of this process, and the
// database values the host handed out.
//
// GetGuiResources answers 0 under Wine (it is not implemented there), so the
// objects are counted another way: Wine keeps GDI objects and window-system
// objects in tables indexed by the low 16 bits of the handle, and a handle
// whose upper 16 bits are 0 names whatever lives in that slot now. Asking for
// every low handle counts the live objects. The calibration case below shows
// that the count follows objects made and freed one for one.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>

#include "compare/compare_worker.h"
#include "config/known_modules.h"
#include "host/database.h"
#include "ops/add_module_dialog.h"
#include "ops/copy_module_dialog.h"
#include "ops/delete_module_dialog.h"
#include "plugin/state.h"
#include "search/find_dialog.h"
#include "search/replace_dialog.h"
#include "search/search_worker.h"
#include "tests/support/plugin_fixture.h"
#include "transfer/import_dialog.h"
#include "ui/edit/edit_dialog.h"
#include "watch/watch_list.h"
#include "watch/watch_window.h"


namespace {

const int kWarmUpRounds = 3;
const int kRounds = 50;
const unsigned kHandleSlots = 0x10000;
const unsigned kFirstUserHandle = 0x20;

struct GuiObjects {
    int gdi;
    int windows;        // of this process
    int menus;
    int icons;          // icons and cursors
};

bool operator==(const GuiObjects& a, const GuiObjects& b) {
    return a.gdi == b.gdi && a.windows == b.windows && a.menus == b.menus && a.icons == b.icons;
}

std::ostream& operator<<(std::ostream& out, const GuiObjects& o) {
    return out << "{gdi " << o.gdi << ", windows " << o.windows << ", menus " << o.menus << ", icons " << o.icons
               << "}";
}

void* LowHandle(unsigned slot) { return reinterpret_cast<void*>(static_cast<uintptr_t>(slot)); }

GuiObjects CountGuiObjects() {
    GuiObjects count = {0, 0, 0, 0};
    for (unsigned slot = 1; slot < kHandleSlots; ++slot)
        if (GetObjectType(static_cast<HGDIOBJ>(LowHandle(slot)))) ++count.gdi;
    // Window-system handles are even, from 0x20 on; an odd one names the
    // object of the even one below it.
    DWORD self = GetCurrentProcessId();
    for (unsigned slot = kFirstUserHandle; slot < kHandleSlots; slot += 2) {
        void* handle = LowHandle(slot);
        if (IsMenu(static_cast<HMENU>(handle))) ++count.menus;
        HWND window = static_cast<HWND>(handle);
        DWORD process = 0;
        if (IsWindow(window) && GetWindowThreadProcessId(window, &process) && process == self) ++count.windows;
        ICONINFO info;
        if (GetIconInfo(static_cast<HICON>(handle), &info)) {
            ++count.icons;
            // The answer carries copies of the icon's bitmaps.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
        }
    }
    return count;
}

// What stays after a round: the objects, and the host's values not freed.
struct Left {
    GuiObjects objects;
    long values;
};

BOOL CALLBACK PaintNow(HWND window, LPARAM) {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return TRUE;
}

// Pending paints hold update regions, which are GDI objects too: every
// window of this thread is painted before the count.
Left Measure() {
    host::PumpPending();
    EnumThreadWindows(GetCurrentThreadId(), PaintNow, 0);
    host::PumpPending();
    return Left{CountGuiObjects(), host::DbUnreleasedValues()};
}

// The window system makes some objects once, on first use, and keeps them
// for the life of the process: its shared cursors (an edit box's I-beam when
// the mouse first passes over one) and its brush of each system colour (a
// scroll bar's when one first shows). All are made before anything is counted.
void MakeSharedObjects() {
    const int kSystemColours = COLOR_MENUBAR + 1;
    for (int colour = 0; colour < kSystemColours; ++colour) GetSysColorBrush(colour);
    const LPCSTR kCursors[] = {IDC_ARROW,    IDC_IBEAM,  IDC_WAIT,   IDC_CROSS, IDC_UPARROW,
                               IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL,
                               IDC_NO,       IDC_HAND,   IDC_APPSTARTING, IDC_HELP};
    for (LPCSTR cursor : kCursors) LoadCursorA(nullptr, cursor);
}

class LeakTest : public PluginInProcessTest {
protected:
    void SetUp() override {
        PluginInProcessTest::SetUp();
        hostcall::WriteString(0, "M", "s", "text");
        hostcall::WriteDword(0, "M", "d", 7);
        HostContact contact = hostcall::AddContact();
        hostcall::WriteString(contact, "CList", "MyHandle", "Somebody");
        hostcall::WriteString(contact, "M", "s", "other");
        hostcall::WriteBlob(contact, "M", "b", std::string("\1\2\3", 3));
        AddWatch(0, "M", "s");
        AddWatch(contact, "M", nullptr);
        MakeSharedObjects();
    }

    // Opens and closes one window kRounds times after a warm-up and expects
    // nothing left over that the warm-up did not leave already.
    void ExpectNothingLeft(const std::function<void()>& round) {
        for (int i = 0; i < kWarmUpRounds && !HasFatalFailure(); ++i) round();
        Left before = Measure();
        for (int i = 0; i < kRounds && !HasFatalFailure(); ++i) round();
        Left after = Measure();
        printf("%d rounds: before %d gdi, %d windows, %d menus, %d icons, %ld values; "
               "after %d gdi, %d windows, %d menus, %d icons, %ld values\n",
               kRounds, before.objects.gdi, before.objects.windows, before.objects.menus, before.objects.icons,
               before.values, after.objects.gdi, after.objects.windows, after.objects.menus, after.objects.icons,
               after.values);
        EXPECT_EQ(after.objects, before.objects);
        EXPECT_EQ(after.values, before.values);
    }

    static bool WaitForWorkers() {
        return host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait);
    }

    HWND OpenMain() {
        HWND window = OpenFilled();
        EXPECT_NE(window, nullptr);
        return window;
    }

    static void Cancel(HWND dialog) {
        ASSERT_TRUE(IsWindow(dialog));
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        host::PumpPending();
        EXPECT_FALSE(IsWindow(dialog));
    }

};

}  // namespace

// The measure itself: objects of each kind made and freed show in its count
// one for one. One object of the kind is made and freed first, so that what
// the window system sets up once for the first one stays out of the count.
TEST_F(LeakTest, CountsFollowObjectsMadeAndFreed) {
    const int kMade = 4;
    BYTE andMask[32 * 4] = {}, xorMask[32 * 4] = {};
    struct Kind {
        const char* name;
        std::function<void*()> make;
        std::function<void(void*)> free;
        int GuiObjects::*count;
    };
    const Kind kinds[] = {
        {"brushes", [] { return static_cast<void*>(CreateSolidBrush(RGB(1, 2, 3))); },
         [](void* h) { DeleteObject(static_cast<HGDIOBJ>(h)); }, &GuiObjects::gdi},
        {"menus", [] { return static_cast<void*>(CreatePopupMenu()); },
         [](void* h) { DestroyMenu(static_cast<HMENU>(h)); }, &GuiObjects::menus},
        {"windows",
         [] {
             return static_cast<void*>(
                 CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 10, 10, host::HostWindow(), nullptr, nullptr, nullptr));
         },
         [](void* h) { DestroyWindow(static_cast<HWND>(h)); }, &GuiObjects::windows},
        {"icons", [&] { return static_cast<void*>(CreateIcon(nullptr, 32, 32, 1, 1, andMask, xorMask)); },
         [](void* h) { DestroyIcon(static_cast<HICON>(h)); }, &GuiObjects::icons},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        kind.free(kind.make());
        GuiObjects before = CountGuiObjects();
        void* made[kMade];
        for (void*& handle : made) handle = kind.make();
        EXPECT_EQ(CountGuiObjects().*kind.count, before.*kind.count + kMade);
        for (void* handle : made) kind.free(handle);
        EXPECT_EQ(CountGuiObjects().*kind.count, before.*kind.count);
    }
}

TEST_F(LeakTest, MainWindow) {
    ExpectNothingLeft([&] {
        HWND window = OpenMain();
        ASSERT_NE(window, nullptr);
        HWND tree = GetDlgItem(window, IDC_TREE);
        TreeView_SelectItem(tree, TreeView_GetChild(tree, TreeView_GetNextSibling(tree, TreeView_GetRoot(tree))));
        PostCommandAndPump(window, ID_MAIN_REFRESH_SETTINGS);
        Close(window);
        EXPECT_TRUE(WaitForWorkers());
    });
}

TEST_F(LeakTest, TreeRefreshedOverAndOver) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    ExpectNothingLeft([&] {
        PostCommandAndPump(window, ID_MAIN_REFRESH_MODULES);
        EXPECT_TRUE(WaitForWorkers());
    });
}

// Refreshes that overtake one another: the older fills are given up.
TEST_F(LeakTest, TreeRefreshesOvertakingEachOther) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    ExpectNothingLeft([&] {
        for (int i = 0; i < 3; ++i) SendMessageA(window, WM_COMMAND, ID_MAIN_REFRESH_MODULES, 0);
        EXPECT_TRUE(WaitForWorkers());
        host::PumpPending();
    });
}

// The main window closed while its tree is still being filled. The fill
// makes the tree's image list on its worker and hands it over in a batch; a
// fill given up by then keeps it, and nothing frees it yet: enable this case
// once the fill frees the images of a batch that the window never applies.
TEST_F(LeakTest, MainWindowClosedWhileItsTreeFills) {
    ExpectNothingLeft([&] {
        HWND window = Open();
        ASSERT_NE(window, nullptr);
        Close(window);
        EXPECT_TRUE(WaitForWorkers());
    });
}

TEST_F(LeakTest, EditDialog) {
    ExpectNothingLeft([&] {
        for (const char* setting : {"s", "d"}) {
            HWND dialog = reinterpret_cast<HWND>(OpenEditSettingDialog(0, "M", setting));
            Cancel(dialog);
        }
        HWND dialog = reinterpret_cast<HWND>(OpenEditSettingDialog(0, "M", "s"));
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        host::PumpPending();
        EXPECT_FALSE(IsWindow(dialog));
    });
}

TEST_F(LeakTest, FindDialogWithASearch) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    ExpectNothingLeft([&] {
        HWND dialog = OpenFindDialog(window);
        ASSERT_NE(dialog, nullptr);
        SetDlgItemTextA(dialog, IDC_FIND_TEXT, "e");
        SendDlgItemMessageA(dialog, IDC_FIND_SEARCH, BM_CLICK, 0, 0);
        EXPECT_TRUE(host::PumpUntil([&] { return RunningSearch(dialog) == 0; }, kWait));
        Cancel(dialog);
        EXPECT_TRUE(WaitForWorkers());
    });
}

TEST_F(LeakTest, ReplaceDialog) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    ExpectNothingLeft([&] { Cancel(OpenReplaceDialog(window)); });
}

TEST_F(LeakTest, WatchWindow) {
    ExpectNothingLeft([&] {
        OpenWatchWindow();
        HWND window = gPlugin.watchWindow;
        ASSERT_NE(window, nullptr);
        PostCommandAndPump(window, ID_WATCH_RELOAD);
        Cancel(window);
    });
}

TEST_F(LeakTest, AddCopyAndDeleteModuleDialogs) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    ExpectNothingLeft([&] {
        Cancel(OpenAddModuleDialog(window, 0));
        Cancel(OpenCopyModuleDialog("M", 0));
        HWND dialog = OpenDeleteModuleDialog(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(host::PumpUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }, kWait));
        Cancel(dialog);
        EXPECT_TRUE(WaitForWorkers());
    });
}

TEST_F(LeakTest, ImportPasteDialog) {
    ExpectNothingLeft([&] {
        OpenImportTextDialog(0);
        Cancel(FindDialog("Import Module/Settings"));
    });
}

TEST_F(LeakTest, OptionsPageInTheHostsOptionsDialog) {
    ExpectNothingLeft([&] {
        HWND dialog = host::OpenOptionsDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(host::OptionsPageWindow("Korvane"), nullptr);
        SendMessageA(host::OptionsButton(IDCANCEL), BM_CLICK, 0, 0);
        host::PumpPending();
        EXPECT_EQ(host::OptionsDialog(), nullptr);
    });
}

// Each round compares the NULL contact with the other one, all modules, and
// closes the window once the rows are in.
TEST_F(LeakTest, CompareWindowWithAComparison) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    ExpectNothingLeft([&] {
        PostCommandAndPump(window, ID_MAIN_COMPARE);
        HWND dialog = FindDialog("Compare Settings");
        ASSERT_NE(dialog, nullptr);
        HWND right = GetDlgItem(dialog, IDC_CMP_RIGHT_CONTACT);
        SendMessageA(right, CB_SETCURSEL, 1, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CMP_RIGHT_CONTACT, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(right));
        SendDlgItemMessageA(dialog, IDC_CMP_RUN, BM_CLICK, 0, 0);
        EXPECT_TRUE(host::PumpUntil(
            [&] { return RunningCompare() == 0 && IsWindowEnabled(GetDlgItem(dialog, IDC_CMP_SAVE)); }, kWait));
        EXPECT_GT(ListView_GetItemCount(GetDlgItem(dialog, IDC_CMP_LIST)), 0);
        Cancel(dialog);
        EXPECT_TRUE(WaitForWorkers());
    });
}
