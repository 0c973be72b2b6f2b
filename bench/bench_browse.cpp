// korvane-bench FILE [--runs N]: times browsing a large database (made by
// korvane-make-big-db) with the plug-in's own code in our host, each against a
// floor measured in the same run.
//
// FillTree: RefreshTree on an empty tree of the main window, until the fill's
// worker has ended and the window has painted, with this thread pumping
// messages. Floor: the host calls the fill makes, with no window and no thread
// in between (ListModules, IsKnownModule per module, ModuleIsEmpty of the NULL
// contact per module, the contact label's calls per contact), plus the same
// items put in the tree's order in memory and appended in that order to a
// hidden tree of the same styles with redraw suspended (image list made anew).
//
// RefreshTree: the same, on a tree that holds the previous fill's items. Its
// floor also empties the floor tree first: one delete of every item, and the
// records freed from a list kept aside.
//
// RefreshRelabelled: RefreshTree as above, after every second contact was
// given another label (not timed), so that half of the contact items go and
// come back in other places; against the RefreshTree floor (everything
// deleted and inserted anew). Run last, it leaves the database changed.
//
// FillSettingsList: the plug-in's FillSettingsList on "BigModule" of the NULL
// contact (2,000 settings), over the rows of the previous fill, until the list
// has painted. Floor: the same host calls (ListSettings, then per setting the
// same two reads) and the same list changes (rows deleted, image list made
// anew, per row one insert, one image and three texts) with redraw suspended,
// on a list of the same styles and columns.
//
// Every measurement runs several times, alternating with its floor, and the
// best times are compared. Meanwhile a probe thread sends the main window
// WM_NULL every 20 ms while one of the plug-in's fills runs and keeps the
// worst round trip.
//
// Exit status: 0 when every target is met, 1 when one is missed, 2 when the
// benchmark could not run.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "config/icons.h"
#include "config/known_modules.h"
#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "host/database.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/main/settings_list.h"
#include "ui/main/tree.h"
#include "ui/main/tree_images.h"
#include "ui/main/tree_items.h"
#include "ui/main/tree_order.h"
#include "plugin/module_name.h"

namespace {

using bench::Fail;
using bench::Now;
using bench::Series;

const double kRatioTarget = 1.3;
const double kLatencyTargetMs = 100.0;
const char kBigModule[] = "BigModule";

// The probe's phases: one for each kind of the plug-in's fills.
enum Phase { kPhaseTree, kPhaseRefresh, kPhaseList, kPhaseRelabel };

// ---- the plug-in's tree fill ----

int TreeCount(HWND tree) { return static_cast<int>(SendMessageA(tree, TVM_GETCOUNT, 0, 0)); }

// Not timed: leaves the main window's tree empty, as before its first fill.
void EmptyMainTree(HWND tree) {
    FreeTreeItemData(tree, 0);
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

double TimeRefreshTree(HWND window, HWND tree, Phase phase) {
    bench::BeginProbe(window, phase);
    double start = Now();
    RefreshTree(tree);
    bench::FinishFill(window);
    double spent = Now() - start;
    bench::EndProbe();
    return spent;
}

// ---- the floor: a window of our own with a tree and a list like the main window's ----

struct Floor {
    HWND window = nullptr;
    HWND tree = nullptr;
    HWND list = nullptr;
    std::vector<TreeItemData*> records;     // of every item of the floor tree
};

Floor MakeFloor(HWND mainWindow) {
    Floor floor;
    floor.window = bench::MakeFloorWindow(mainWindow, "Korvane floor");
    HWND mainTree = GetDlgItem(mainWindow, IDC_TREE);
    HWND mainList = GetDlgItem(mainWindow, IDC_SETTINGS);
    RECT t = bench::ChildRect(mainWindow, mainTree);
    RECT l = bench::ChildRect(mainWindow, mainList);
    // The styles of dialog 101's controls; the floor's tree stays hidden.
    floor.tree = CreateWindowExA(0, WC_TREEVIEWA, "",
                                 WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                     TVS_EDITLABELS | TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS | WS_BORDER |
                                     WS_TABSTOP,
                                 t.left, t.top, t.right - t.left, t.bottom - t.top, floor.window,
                                 reinterpret_cast<HMENU>(IDC_TREE), GetModuleHandleA(nullptr), nullptr);
    floor.list = CreateWindowExA(0, WC_LISTVIEWA, "",
                                 WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SORTASCENDING |
                                     LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP,
                                 l.left, l.top, l.right - l.left, l.bottom - l.top, floor.window,
                                 reinterpret_cast<HMENU>(IDC_SETTINGS), GetModuleHandleA(nullptr), nullptr);
    if (!floor.window || !floor.tree || !floor.list) Fail("cannot make the floor's window");
    SendMessageA(floor.tree, WM_SETFONT, SendMessageA(mainTree, WM_GETFONT, 0, 0), FALSE);
    SendMessageA(floor.list, WM_SETFONT, SendMessageA(mainList, WM_GETFONT, 0, 0), FALSE);
    SetupSettingsColumns(floor.list);
    UpdateWindow(floor.window);
    return floor;
}

// ---- the floor of the tree fill ----

HTREEITEM InsertItem(Floor* floor, HTREEITEM parent, HTREEITEM after, const char* label, int32_t kind,
                     HostContact contact, int image, bool bold, bool button, int selectedImage = -1) {
    TreeItemData* data = static_cast<TreeItemData*>(malloc(sizeof(TreeItemData)));
    data->kind = kind;
    data->contact = contact;
    floor->records.push_back(data);
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>(label);
    insert.item.lParam = reinterpret_cast<LPARAM>(data);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage < 0 ? image : selectedImage;
    if (bold) {
        insert.item.mask |= TVIF_STATE;
        insert.item.state = insert.item.stateMask = TVIS_BOLD;
    }
    if (button) {
        insert.item.mask |= TVIF_CHILDREN;
        insert.item.cChildren = 1;
    }
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(floor->tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Deletes every item of the floor tree and frees their records.
void EmptyFloorTree(Floor* floor) {
    SendMessageA(floor->tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    for (TreeItemData* data : floor->records) free(data);
    floor->records.clear();
}

double TimeTreeFloor(Floor* floor, bool emptyFirst) {
    double start = Now();
    NameList modules;
    if (!ListModules(&modules)) Fail("cannot list the modules");
    std::vector<std::string> held;
    std::vector<bool> known;
    for (NameNode* node = modules.head; node; node = node->next) {
        bool isKnown = IsKnownModule(node->text) != 0;
        if (ModuleIsEmpty(0, node->text)) continue;
        held.push_back(node->text);
        known.push_back(isKnown);
    }
    FreeNameList(&modules);
    bool expand = ReadNumberSetting(0, kModuleName, "ExpandSettingsOnOpen", 0) != 0;
    bench::ContactLabels read = bench::ReadContactLabels();
    const std::vector<std::string>& labels = read.labels;
    const std::vector<HostContact>& contacts = read.contacts;
    const std::vector<int>& images = read.images;
    SendMessageA(floor->tree, WM_SETREDRAW, FALSE, 0);
    if (emptyFirst) {
        EmptyFloorTree(floor);
        SendMessageA(floor->list, LVM_DELETEALLITEMS, 0, 0);
    }
    HIMAGELIST images16 = ImageList_Create(16, 16, ImageListColourFlags() | ILC_MASK, 10, 0);
    for (int resource : kTreeIcons) ImageList_AddIcon(images16, GetPluginIcon(resource));
    HIMAGELIST old = reinterpret_cast<HIMAGELIST>(
        SendMessageA(floor->tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images16)));
    if (old) ImageList_Destroy(old);
    char settingsLabel[kTreeLabelSize];
    FormatText(settingsLabel, sizeof settingsLabel, "%s", Translate("Settings"));
    HTREEITEM contactsItem =
        InsertItem(floor, TVI_ROOT, TVI_FIRST, Translate("Contacts"), kItemContacts, 0, kImageContacts, true, true);
    HTREEITEM settings =
        InsertItem(floor, TVI_ROOT, TVI_FIRST, settingsLabel, kItemContact, 0, kImageSettings, false, true);
    for (size_t index : TreeOrder(held))
        InsertItem(floor, settings, TVI_LAST, held[index].c_str(), known[index] ? kItemKnownModule : kItemUnknownModule,
                   0, ModuleImage(known[index]), false, false, ModuleOpenImage(known[index]));
    for (size_t index : TreeOrder(labels))
        InsertItem(floor, contactsItem, TVI_LAST, labels[index].c_str(), kItemContact, contacts[index],
                   images[index], false, true);
    if (expand) SendMessageA(floor->tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(settings));
    SendMessageA(floor->tree, WM_SETREDRAW, TRUE, 0);
    host::PumpPending();
    return Now() - start;
}

// ---- the settings list and its floor ----

int ListCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

double TimeFillSettingsList(HWND window, HWND list) {
    bench::BeginProbe(window, kPhaseList);
    double start = Now();
    FillSettingsList(list, 0, kBigModule);
    UpdateWindow(window);
    host::PumpPending();
    double spent = Now() - start;
    bench::EndProbe();
    return spent;
}

const int kTypeIcons[] = {IDI_TYPE_BLOB, IDI_TYPE_BYTE, IDI_TYPE_WORD, IDI_TYPE_DWORD, IDI_TYPE_STRING};

int TypeImage(uint8_t type) {
    switch (type) {
        case kTypeBlob: return 0;
        case kTypeByte: return 1;
        case kTypeWord: return 2;
        case kTypeDword: return 3;
        default: return 4;
    }
}

void SetCell(HWND list, int row, int column, const char* text) {
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

double TimeListFloor(Floor* floor) {
    HWND list = floor->list;
    double start = Now();
    NameList names;
    if (!ListSettings(0, kBigModule, &names)) Fail("cannot list the big module");
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    HIMAGELIST old = reinterpret_cast<HIMAGELIST>(SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0));
    if (old) ImageList_Destroy(old);
    HIMAGELIST images = ImageList_Create(16, 16, ImageListColourFlags() | ILC_MASK, 5, 0);
    for (int resource : kTypeIcons) {
        HICON icon = static_cast<HICON>(
            LoadImageA(gPlugin.instance, MAKEINTRESOURCEA(resource), IMAGE_ICON, 16, 16, 0));
        ImageList_AddIcon(images, icon);
        DestroyIcon(icon);
    }
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    // Last-first, as the list itself is filled.
    std::vector<char*> order;
    for (NameNode* node = names.head; node; node = node->next) order.push_back(node->text);
    std::stable_sort(order.begin(), order.end(), [](const char* a, const char* b) { return _stricmp(a, b) > 0; });
    for (char* name : order) {
        {
            ReadValue exists(0, kBigModule, name);
            if (!exists.ok()) continue;
        }
        LVITEMA row = {};
        row.mask = LVIF_TEXT;
        row.iItem = 0x7FFFFFFF;
        row.pszText = name;
        int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
        ReadValue read(0, kBigModule, name);
        const char* type = read.ok() ? TypeName(read.value().type) : nullptr;
        if (!type || index < 0) continue;
        const SettingValue& value = read.value();
        std::vector<char> data(DataTextSize(value));
        char size[kSizeTextSize];
        FormatValueData(value, data.data(), data.size());
        FormatValueSize(value, size, sizeof size);
        LVITEMA image = {};
        image.mask = LVIF_IMAGE;
        image.iItem = index;
        image.iImage = TypeImage(value.type);
        SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&image));
        SetCell(list, index, 1, data.data());
        SetCell(list, index, 2, Translate(type));
        SetCell(list, index, 3, size);
    }
    FreeNameList(&names);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(floor->window);
    host::PumpPending();
    return Now() - start;
}

// ---- a refresh after many contacts changed their labels ----

// Not timed: every second contact of the host's walk gets a new display name.
void RelabelHalf(int run) {
    int index = 0;
    for (HostContact contact = static_cast<HostContact>(CallHostService("DB/Contact/FindFirst", 0, 0));
         contact && static_cast<HostResult>(contact) != kServiceNotFound;
         contact = static_cast<HostContact>(CallHostService("DB/Contact/FindNext", contact, 0)), ++index) {
        if (index % 2 != 0) continue;
        char name[64];
        snprintf(name, sizeof name, "Relabelled %d %05d", run, index);
        WriteStringSetting(contact, "CList", "MyHandle", name);
    }
}

Series TimeRefreshAfterRelabel(HWND window, HWND tree, int runs) {
    Series relabelled;
    for (int run = 0; run < runs; ++run) {
        RelabelHalf(run);
        relabelled.times.push_back(TimeRefreshTree(window, tree, kPhaseRelabel));
    }
    return relabelled;
}

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("korvane-bench");
    bench::Arguments arguments;
    // The fills take tens of milliseconds, where the shared machine's noise
    // moves a best of 5 by a quarter: the best of 10 is steadier.
    arguments.runs = 10;
    if (!bench::ReadArguments(argc, argv, "korvane-bench FILE [--runs N]", nullptr, &arguments)) return 2;
    int runs = arguments.runs;
    bench::StartHostOn(arguments.path);
    bench::LoadPlugin();
    HWND window = bench::OpenMainWindow();
    HWND tree = GetDlgItem(window, IDC_TREE);
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    Floor floor = MakeFloor(window);
    bench::StartProbe();

    Series fill, fillFloor, refresh, refreshFloor, rows, rowsFloor;
    int items[4] = {};
    for (int run = 0; run < runs; ++run) {
        EmptyMainTree(tree);
        fill.times.push_back(TimeRefreshTree(window, tree, kPhaseTree));
        items[0] = TreeCount(tree);
        refresh.times.push_back(TimeRefreshTree(window, tree, kPhaseRefresh));
        items[1] = TreeCount(tree);
        EmptyFloorTree(&floor);
        fillFloor.times.push_back(TimeTreeFloor(&floor, false));
        items[2] = TreeCount(floor.tree);
        refreshFloor.times.push_back(TimeTreeFloor(&floor, true));
        items[3] = TreeCount(floor.tree);
    }
    int rowCount = 0, floorRowCount = 0;
    for (int run = 0; run < runs; ++run) {
        rows.times.push_back(TimeFillSettingsList(window, list));
        rowCount = ListCount(list);
        rowsFloor.times.push_back(TimeListFloor(&floor));
        floorRowCount = ListCount(floor.list);
    }
    Series relabelled = TimeRefreshAfterRelabel(window, tree, runs);
    bench::StopProbe();

    printf("korvane-bench: %u contacts, %d tree items, %d rows of %s; best of %d runs\n",
           static_cast<unsigned>(host::DbContactCount()), items[0], rowCount, kBigModule, runs);
    if (items[1] != items[0] || items[2] != items[0] || items[3] != items[0] || floorRowCount != rowCount)
        printf("WARNING: item counts differ: %d %d %d %d, rows %d %d\n", items[0], items[1], items[2], items[3],
               rowCount, floorRowCount);
    bool met = bench::PrintRatio("FillTree", fill, fillFloor, kRatioTarget);
    met = bench::PrintRatio("RefreshTree", refresh, refreshFloor, kRatioTarget) && met;
    met = bench::PrintRatio("FillSettingsList", rows, rowsFloor, kRatioTarget) && met;
    // Half of the contact items deleted one by one and inserted again: the
    // ratio is shown for information; the window must still answer in time.
    bench::PrintReading("RefreshRelabelled", relabelled, refreshFloor);
    met = bench::PrintLatency("FillTree", kPhaseTree, kLatencyTargetMs) && met;
    met = bench::PrintLatency("RefreshTree", kPhaseRefresh, kLatencyTargetMs) && met;
    met = bench::PrintLatency("RefreshRelabelled", kPhaseRelabel, kLatencyTargetMs) && met;
    // The settings list is filled on the window's own thread, in one go: its
    // latency is shown for information; the target holds for the tree's fills.
    bench::PrintLatencyReading("FillSettingsList", kPhaseList);
    fflush(stdout);

    DestroyWindow(floor.window);
    EmptyFloorTree(&floor);
    bench::StopPluginAndHost();
    return met ? 0 : 1;
}
