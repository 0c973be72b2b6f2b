// The main window's dialog procedure: initialisation, layout, placement kept
// in the database, menu commands and the closing steps.
#include "ui/main/main_window.h"

#include "compare/compare_window.h"
#include "db/read_value.h"
#include "ops/delete_module_dialog.h"
#include "plugin/worker.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "search/find_dialog.h"
#include "search/replace_dialog.h"
#include "transfer/export.h"
#include "transfer/import_dialog.h"
#include "transfer/import_file.h"
#include "ui/edit/clipboard_commands.h"
#include "ui/edit/settings_commands.h"
#include "ui/main/list_follow.h"
#include "ui/main/list_filter.h"
#include "ui/main/settings_list.h"
#include "ui/main/tree.h"
#include "ui/main/tree_commands.h"
#include "ui/main/tree_items.h"
#include "undo/history_window.h"
#include "undo/undo_commands.h"
#include "watch/watch_list.h"
#include "watch/watch_store.h"
#include "watch/watch_window.h"
#include "ui/translate_dialog.h"
#include "plugin/module_name.h"
#include "ui/subclass.h"
#include "ui/window_rect.h"
#include "ui/resize_dialog.h"

namespace {

const int kDefaultSplitter = 300;
// Least distance in pixels between the splitter position and either side of the window.
// OnSplitterMoved clamps to it, and OnMinMaxInfo adds it to the position.
const int kSplitterMargin = 65;
const int kMinWidth = 200;
const int kMinHeight = 150;
const uint32_t kDefaultWidth = 500;
const uint32_t kDefaultHeight = 250;
// The filter box's height above the settings list, and the gap below it.
const int kFilterHeight = 20;
const int kFilterGap = 2;

// Set as the dialog's user value once initialisation has begun: the size and
// move messages that window creation sends before it must not touch the
// stored placement.
const LONG_PTR kInitialised = 1;

bool Initialised(HWND window) { return GetWindowLongPtrA(window, DWLP_USER) == kInitialised; }

// The position read here is what LayoutMainWindow gets as its splitter value, so a new position
// has to be stored with SetSplitterPosition before a layout is asked for.
void RequestLayout(HWND window) {
    RequestDialogLayout(window, IDD_MAIN, SplitterPosition(window), LayoutMainWindow);
}

// The pop-up of a menu whose item at this position is a pop-up, or none.
HMENU SubMenuAt(HMENU menu, int position) { return menu ? GetSubMenu(menu, position) : nullptr; }

// The menu bar, its pop-ups, and the nested "Find", "Export / Import"
// and "Import Database Settings" pop-ups of "Actions".
void TranslateMainMenu(HWND window) {
    HMENU bar = GetMenu(window);
    TranslateMenuItems(bar);
    int popups = bar ? GetMenuItemCount(bar) : 0;
    // Not every entry of the bar need open a pop-up; for a plain item GetSubMenu gives null.
    for (int i = 0; i < popups; ++i) TranslateMenuItems(SubMenuAt(bar, i));
    // Position 1 is the second pop-up of the bar. It is found by its place, so moving it in the
    // menu resource means changing this number too.
    HMENU actions = SubMenuAt(bar, 1);
    int count = actions ? GetMenuItemCount(actions) : 0;
    for (int i = 0; i < count; ++i) {
        HMENU nested = GetSubMenu(actions, i);
        if (!nested) continue;
        TranslateMenuItems(nested);
        int inner = GetMenuItemCount(nested);
        // One level further down, which is as deep as the menu is translated.
        for (int k = 0; k < inner; ++k) TranslateMenuItems(GetSubMenu(nested, k));
    }
}

void RestorePlacement(HWND window) {
    // "Maximised" is read before the move: the move itself is a size change,
    // which stores "Maximised" = 0.
    bool maximised = ReadNumberSetting(0, kModuleName, "Maximised", 0) != 0;
    // With nothing stored yet the window opens 500 by 250 pixels at the screen's origin.
    int height = static_cast<int>(ReadNumberSetting(0, kModuleName, "height", kDefaultHeight));
    int width = static_cast<int>(ReadNumberSetting(0, kModuleName, "width", kDefaultWidth));
    int y = static_cast<int>(ReadNumberSetting(0, kModuleName, "y", 0));
    int x = static_cast<int>(ReadNumberSetting(0, kModuleName, "x", 0));
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // Maximising comes after the move, so the stored rectangle is the one the window returns to
    // when restored. The size message this sends sets "Maximised" to 1 again.
    if (maximised) ShowWindow(window, SW_MAXIMIZE);
}

// OnSize sets "Maximised" for a maximised and for a minimised window. In both states the rectangle
// on screen is not the one to come back to, so the placement stored earlier stays.
void StorePlacement(HWND window) {
    if (ReadNumberSetting(0, kModuleName, "Maximised", 0) != 0) return;
    StoreWindowRect(window, {"x", "y", "width", "height"});
}

// The order matters: the splitter position is set before a layout can use it, the list has its
// columns before rows can go in, and the placement is restored last, when the controls are ready
// for the size messages it causes.
BOOL Initialise(HWND window) {
    // From here on OnSize and the WM_MOVE case act on their messages. RestorePlacement below
    // counts on that, as its move and its maximising pass through OnSize.
    SetWindowLongPtrA(window, DWLP_USER, kInitialised);
    SendMessageA(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(gPlugin.instance, MAKEINTRESOURCEA(IDI_MAIN))));
    SetWindowTextA(window, Translate("Korvane"));
    // The value is not clamped here: OnSplitterMoved has already clamped what it stores. Without a
    // stored value the position is 300.
    SetSplitterPosition(window, static_cast<uint16_t>(ReadNumberSetting(0, kModuleName, "Splitter", kDefaultSplitter)));
    // With no splitter handle in lParam, OnSplitterMoved skips the clamping and storing and just
    // posts WM_RELAYOUT, so this layout runs once the message loop takes it up.
    SendMessageA(window, WM_SPLITTERMOVED, 0, 0);
    HWND splitter = GetDlgItem(window, IDC_SPLITTER);
    SubclassControl(splitter, SplitterProc);
    StartWorker(FillTree, 0, reinterpret_cast<uintptr_t>(GetDlgItem(window, IDC_TREE)));
    // Also loads the stored sort column and direction, which the first fill of the list needs.
    SetupSettingsColumns(GetDlgItem(window, IDC_SETTINGS));
    StartFollowingChanges(window);
    SubclassControl(GetDlgItem(window, IDC_TREE), TreeSubclassProc);
    SubclassControl(GetDlgItem(window, IDC_SETTINGS), SettingsListKeyProc);
    TranslateDialog(window);
    TranslateMainMenu(window);
    SetupFilterBox(window);
    RestorePlacement(window);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // TRUE lets the dialog manager give the keyboard to its default control.
    return TRUE;
}

// The messages that come before Initialise are ignored, so they cannot overwrite the stored
// "Maximised". The kinds SIZE_MAXSHOW and SIZE_MAXHIDE, which tell of other windows, ask for a
// layout but leave the stored value alone.
void OnSize(HWND window, WPARAM kind) {
    if (!Initialised(window)) return;
    RequestLayout(window);
    if (kind == SIZE_MAXIMIZED || kind == SIZE_MINIMIZED) {
        WriteByteSetting(0, kModuleName, "Maximised", 1);
    } else if (kind == SIZE_RESTORED) {
        WriteByteSetting(0, kModuleName, "Maximised", 0);
    }
}

void OnSplitterMoved(HWND window, WPARAM middle, LPARAM splitter) {
    // Only a message that carries the splitter's own handle moves it; any other is a request for a
    // layout.
    if (splitter && reinterpret_cast<HWND>(splitter) == GetDlgItem(window, IDC_SPLITTER)) {
        POINT point = {static_cast<int>(middle), 0};
        ScreenToClient(window, &point);
        int position = point.x + 1;
        RECT outer;
        GetWindowRect(window, &outer);
        // The limit is taken from the outer width, borders included. In a window 500 wide the
        // position stays within 65 to 435. At the minimum width of 200 the limit is 135, still
        // above 65, so the two bounds do not cross.
        int limit = (outer.right - outer.left) - kSplitterMargin;
        if (position < kSplitterMargin) position = kSplitterMargin;
        if (position > limit) position = limit;
        SetSplitterPosition(window, position);
        // The clamping above comes first: a drag past the left edge gives a negative position,
        // which would turn into a large number when cut to 16 bits.
        WriteWordSetting(0, kModuleName, "Splitter", static_cast<uint16_t>(position));
    }
    // Posted, not called, so the layout runs after the message being handled. WM_RELAYOUT does not
    // pass through OnSize, so "Maximised" is not written.
    PostMessageA(window, WM_RELAYOUT, 0, 0);
}

// The minimum width follows the splitter, so that narrowing the window cannot push the settings
// list out of sight. A position of 300 gives 365; a position of 100 gives the plain minimum of
// 200, as does the 0 read before a position is set.
void OnMinMaxInfo(HWND window, MINMAXINFO* limits) {
    int position = SplitterPosition(window);
    limits->ptMinTrackSize.x = position + 40 > kMinWidth ? position + kSplitterMargin : kMinWidth;
    limits->ptMinTrackSize.y = kMinHeight;
}

// Pressing Escape sends the cancel command: no command acts while it is held.
bool EscapeHeld() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

// Shows the settings of the selected module item, or nothing for another item.
void RefreshSettings(HWND window) {
    HWND tree = GetDlgItem(window, IDC_TREE);
    HTREEITEM item = TreeView_GetSelection(tree);
    // With no item selected the list keeps what it shows; it is cleared only for an item that is
    // not a module.
    if (!item) return;
    char label[256] = "";
    TVITEMA read = {};
    read.mask = TVIF_TEXT | TVIF_PARAM;
    read.hItem = item;
    read.pszText = label;
    read.cchTextMax = sizeof label;
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read))) return;
    const TreeItemData* data = reinterpret_cast<const TreeItemData*>(read.lParam);
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    if (IsModuleItem(data)) {
        // Filling the module already shown keeps the user's selection, focus and scroll position,
        // because the fill records them as it empties the old rows.
        FillSettingsList(list, data->contact, label);
    } else {
        ClearSettingsList(list);
    }
}

// True when another window of this process is in front: the Find dialog or
// the watch window the jump was asked for from. The front is never taken
// from another program.
bool OursInFront(HWND window) {
    HWND front = GetForegroundWindow();
    DWORD process = 0;
    if (!front || front == window) return false;
    GetWindowThreadProcessId(front, &process);
    return process == GetCurrentProcessId();
}

// The window comes to the front, restored when it was minimised, with the
// keyboard on the found row; a filter that hides the row is cleared.
void OnJump(HWND window, const SearchResult* jump) {
    // When the module's item cannot be selected nothing else happens: the window does not come
    // forward and the list keeps its rows.
    if (!jump || !SelectModuleItem(GetDlgItem(window, IDC_TREE), jump->contact, jump->module)) return;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    if (OursInFront(window)) SetForegroundWindow(window);
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    // Filled here even though the item was just selected: a tree view reports no selection change
    // for an item that was selected already, and the row search below needs fresh rows.
    FillSettingsList(list, jump->contact, jump->module);
    // The keyboard moves to the list only while this window is the active one, so it is not pulled
    // out of another window.
    if (GetActiveWindow() == window) SetFocus(list);
    if (jump->kind == 0) return;
    // The filter is tried as it stands first, and cleared only when it is set and the row was not
    // found.
    if (!SelectSettingRow(list, jump->setting) && !SettingsFilter().empty()) {
        // An edit control sends EN_CHANGE while its text is being set, so OnFilterChanged is
        // called before the second search below.
        SetDlgItemTextA(window, IDC_FILTER, "");
        SelectSettingRow(list, jump->setting);
    }
}

void OnNotify(HWND window, NMHDR* notification) {
    // The tree's context menu is a command of the window; every other notice is the tree's own.
    if (notification->idFrom == IDC_TREE && notification->code == NM_RCLICK) TreeContextMenu(window, notification);
    // A right click comes here too, after its context menu has been dealt with.
    if (notification->idFrom == IDC_TREE) TreeNotify(window, notification);
    if (notification->idFrom == IDC_SETTINGS) OnSettingsListNotify(window, notification);
}

void OnCommand(HWND window, int command) {
    if (EscapeHeld()) return;
    switch (command) {
        // The dialog manager turns the window's close button into IDCANCEL as well. Escape sends
        // the same id, but the check above drops it while the key is down, so Escape does not
        // close the window.
        case IDCANCEL:
        case ID_MAIN_EXIT:
            DestroyWindow(window);
            break;
        case ID_MAIN_REFRESH_MODULES:
            RefreshTree(GetDlgItem(window, IDC_TREE));
            break;
        case ID_MAIN_REFRESH_SETTINGS:
            RefreshSettings(window);
            break;
        case ID_MAIN_DELETE_MODULE:
            OpenDeleteModuleDialog(window);
            break;
        case ID_MAIN_WATCHES_VIEW_ALL:
            OpenWatchWindow();
            break;
        case ID_MAIN_WATCHES_DELETE_ALL:
            RemoveAllStoredWatches();
            break;
        case ID_MAIN_FIND_REPLACE:
            OpenReplaceDialog(window);
            break;
        case ID_MAIN_FIND:
            OpenFindDialog(window);
            break;
        case ID_MAIN_EXPORT_DATABASE:
            ExportSettings(kWholeDatabase, nullptr);
            break;
        case ID_MAIN_IMPORT_FROM_FILE:
            ImportFromFile(0);
            break;
        case ID_MAIN_IMPORT_FROM_TEXT:
            OpenImportTextDialog(0);
            break;
        case ID_MAIN_COMPARE:
            OpenCompareWindow(window);
            break;
        case ID_EDIT_COPY:
        case ID_EDIT_COPY_PATH:
        case ID_EDIT_PASTE:
            // The same three ids serve the tree and the list; the last argument tells the command
            // whether the keyboard is in the tree.
            RunClipboardCommand(window, command, GetFocus() == GetDlgItem(window, IDC_TREE));
            break;
        case ID_EDIT_FILTER:
            FocusFilterBox(window);
            break;
        case ID_EDIT_UNDO:
            UndoOrRedo(window, Direction::kUndo);
            break;
        case ID_EDIT_REDO:
            UndoOrRedo(window, Direction::kRedo);
            break;
        case ID_EDIT_HISTORY:
            OpenHistoryWindow(window);
            break;
    }
}

// WM_DESTROY reaches the dialog before its child controls are destroyed, so the tree, the list and
// the splitter can still be read and released here.
void OnDestroy(HWND window) {
    // Cleared first: from here on ReportModulesChanged, ReportTreeRebuild and ShowStoredSetting
    // find no window, and ShowFilterCount leaves the title alone.
    gPlugin.mainWindow = nullptr;
    StopFollowingChanges(window);
    AbandonTreeFills();
    // A tree view does not free what its items' lParam points to, so the records are released
    // while the items can still be walked.
    FreeTreeItemData(GetDlgItem(window, IDC_TREE), 0);
    // A tree view never destroys its image list: the window gives it back.
    HIMAGELIST treeImages = reinterpret_cast<HIMAGELIST>(
        SendMessageA(GetDlgItem(window, IDC_TREE), TVM_SETIMAGELIST, TVSIL_NORMAL, 0));
    if (treeImages) ImageList_Destroy(treeImages);
    // Cancels an open in-place editor, frees the rows and publishes that no module is shown.
    ClearSettingsList(GetDlgItem(window, IDC_SETTINGS));
    ReleaseFilterBox(window);
    RemoveControlSubclass(GetDlgItem(window, IDC_TREE));
    RemoveControlSubclass(GetDlgItem(window, IDC_SETTINGS));
    RemoveControlSubclass(GetDlgItem(window, IDC_SPLITTER));
    StorePlacement(window);
}

}  // namespace

int SplitterPosition(HWND mainWindow) {
    return static_cast<int>(GetWindowLongPtrA(GetDlgItem(mainWindow, IDC_SPLITTER), GWLP_USERDATA));
}

// Only stores the number. Nothing moves on the screen until a layout is requested.
void SetSplitterPosition(HWND mainWindow, int position) {
    SetWindowLongPtrA(GetDlgItem(mainWindow, IDC_SPLITTER), GWLP_USERDATA, position);
}

// Called for one control at a time, with the dialog's new size in the record. With the splitter at
// 300 in a dialog 500 wide, the tree takes 0 to 297, the splitter 297 to 300, and the list and the
// filter box 300 to 500. The list starts at 22, below the box's 20 and the gap of 2.
int LayoutMainWindow(void*, HostLParam splitter, ResizeControl* control) {
    int p = static_cast<int>(splitter);
    switch (control->control) {
        case IDC_TREE:
            control->left = 0;
            control->right = p - 3;
            break;
        case IDC_SPLITTER:
            control->left = p - 3;
            control->right = p;
            break;
        case IDC_SETTINGS:
            control->left = p;
            control->right = control->newWidth;
            control->top = kFilterHeight + kFilterGap;
            control->bottom = control->newHeight;
            return 0;
        case IDC_FILTER:
            control->left = p;
            control->right = control->newWidth;
            control->top = 0;
            control->bottom = kFilterHeight;
            return 0;
        default:
            // A control not named above keeps the rectangle it came with.
            return 0;
    }
    // Reached by the tree and the splitter, which take the full height.
    control->top = 0;
    control->bottom = control->newHeight;
    return 0;
}

INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(window);
        case WM_COMMAND:
            // The box's changes arrive whatever key is held: Escape clears it.
            if (LOWORD(wParam) == IDC_FILTER) {
                if (HIWORD(wParam) == EN_CHANGE) OnFilterChanged(window);
                return TRUE;
            }
            // Only the id is passed on, so a menu item and an accelerator with the same id do the
            // same thing.
            OnCommand(window, LOWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            OnNotify(window, reinterpret_cast<NMHDR*>(lParam));
            // TRUE only says that the message was handled. In a dialog procedure the value a
            // notification returns has to be set through DWLP_MSGRESULT.
            return TRUE;
        case WM_INITMENUPOPUP:
            // This message comes for each pop-up about to open. GetMenuState gives -1 when the
            // pop-up has no undo item, so only the one that holds it is updated.
            if (GetMenuState(reinterpret_cast<HMENU>(wParam), ID_EDIT_UNDO, MF_BYCOMMAND) != static_cast<UINT>(-1))
                UpdateEditMenu(reinterpret_cast<HMENU>(wParam));
            return FALSE;
        case WM_TREEFILLBATCH:
            ApplyTreeBatch(window, reinterpret_cast<const void*>(wParam));
            return TRUE;
        case WM_MODULESCHANGED:
            FollowModulesChanged(GetDlgItem(window, IDC_TREE), static_cast<HostContact>(wParam));
            return TRUE;
        case WM_REBUILDTREE:
            RefreshTree(GetDlgItem(window, IDC_TREE));
            return TRUE;
        case WM_JUMPTOSETTING:
            OnJump(window, reinterpret_cast<const SearchResult*>(wParam));
            return FALSE;
        case WM_SIZE:
            OnSize(window, wParam);
            return FALSE;
        case WM_MOVE:
            // A move asks for a layout too, but stores nothing: the position is written when the
            // window closes.
            if (Initialised(window)) RequestLayout(window);
            return FALSE;
        case WM_GETMINMAXINFO:
            OnMinMaxInfo(window, reinterpret_cast<MINMAXINFO*>(lParam));
            return FALSE;
        case WM_SPLITTERMOVED:
            OnSplitterMoved(window, wParam, lParam);
            return FALSE;
        case WM_RELAYOUT:
            RequestLayout(window);
            return FALSE;
        case WM_APPLYCHANGES:
            OnApplyChangesPosted(window);
            return TRUE;
        case WM_TIMER:
            // Other timers are left to the default handling.
            if (wParam != kApplyChangesTimer) return FALSE;
            OnApplyChangesTimer(window);
            return TRUE;
        case WM_DESTROY:
            OnDestroy(window);
            return FALSE;
    }
    // FALSE hands the message to the dialog manager's default handling.
    return FALSE;
}
