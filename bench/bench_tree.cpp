// korvane-bench-tree FILE [--runs N]: times the tree's updates on a large
// database (made by korvane-make-big-db) with the plug-in's own code in our
// host, each against a floor measured in the same run.
//
// ExpandContact: a contact never expanded before is expanded (TVM_EXPAND on
// its item, as its button does); its modules are read and inserted.
// AfterModuleCopy, AfterModuleAdd, AfterModuleDelete: the database is changed
// first (a module copied from another contact, a module added, a module
// deleted; not timed), then the main window is told that the contact's
// modules changed (WM_MODULESCHANGED, as the operations report it) while the
// contact is expanded. AfterContactClone: a contact is cloned (not timed), then
// its item is added to the tree. Floor of these five: listing that contact's
// modules (ListModules, ModuleIsEmpty per module, IsKnownModule per module it
// holds), putting them in the tree's order and appending them under a contact
// item of a tree of the same styles, size and items (every contact, "Contacts"
// expanded) in a visible window, with redraw suspended, and expanding that item.
//
// KeepShapeAfterF5: the tree's keeping of its shape over a refresh, with
// "Contacts" and ten contacts expanded and a module of the last selected:
// the shape read before the refresh and given back to the refilled tree
// (SaveTreeShape and RestoreTreeShape, the refresh itself not timed). Floor:
// on the floor's tree, "Contacts" collapsed as after a refill, the same ten
// contacts' modules listed and appended and the contacts expanded, "Contacts"
// expanded, the module selected and brought into view, with redraw suspended.
//
// Every measurement runs several times, alternating with its floor, on
// contacts not used before; the best times are compared: target ratio at most
// 1.5, and every update and expansion under 50 ms.
//
// Exit status: 0 when every target is met, 1 when one is missed, 2 when the
// benchmark could not run.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_common.h"
#include "config/icons.h"
#include "config/known_modules.h"
#include "db/names.h"
#include "db/read_value.h"
#include "ops/add_module_dialog.h"
#include "ops/contact_commands.h"
#include "ops/copy_module.h"
#include "ops/delete_module.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/main/main_messages.h"
#include "ui/main/settings_list.h"
#include "ui/main/tree.h"
#include "ui/main/tree_images.h"
#include "ui/main/tree_items.h"
#include "ui/main/tree_order.h"
#include "ui/main/tree_shape.h"

namespace {

using bench::Fail;
using bench::Now;
using bench::Series;

const double kRatioTarget = 1.5;
const double kUpdateTargetMs = 50.0;
const int kShapeContacts = 10;

// ---- the floor: a tree of the main tree's styles and size in a window of its own ----

struct FloorTree {
    HWND window = nullptr;
    HWND tree = nullptr;
    std::vector<TreeItemData*> records;
    std::unordered_map<HostContact, HTREEITEM> contactItems;
    HTREEITEM contacts = nullptr;
};

FloorTree MakeFloorTree(HWND mainWindow) {
    HWND mainTree = GetDlgItem(mainWindow, IDC_TREE);
    RECT t = bench::ChildRect(mainWindow, mainTree);
    FloorTree floor;
    floor.window = bench::MakeFloorWindow(mainWindow, "Korvane tree floor");
    floor.tree = CreateWindowExA(0, WC_TREEVIEWA, "",
                                 WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                     TVS_EDITLABELS | TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS | WS_BORDER |
                                     WS_TABSTOP,
                                 t.left, t.top, t.right - t.left, t.bottom - t.top, floor.window,
                                 reinterpret_cast<HMENU>(IDC_TREE), GetModuleHandleA(nullptr), nullptr);
    if (!floor.window || !floor.tree) Fail("cannot make the floor's tree");
    SendMessageA(floor.tree, WM_SETFONT, SendMessageA(mainTree, WM_GETFONT, 0, 0), FALSE);
    HIMAGELIST images = ImageList_Create(16, 16, ImageListColourFlags() | ILC_MASK, 10, 0);
    for (int resource : kTreeIcons) ImageList_AddIcon(images, GetPluginIcon(resource));
    SendMessageA(floor.tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    return floor;
}

HTREEITEM FloorInsert(FloorTree* floor, HTREEITEM parent, const char* label, int32_t kind, HostContact contact,
                      int image, int selectedImage, int children) {
    TreeItemData* data = static_cast<TreeItemData*>(malloc(sizeof(TreeItemData)));
    data->kind = kind;
    data->contact = contact;
    floor->records.push_back(data);
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>(label);
    insert.item.lParam = reinterpret_cast<LPARAM>(data);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    if (children) {
        insert.item.mask |= TVIF_CHILDREN;
        insert.item.cChildren = children;
    }
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(floor->tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Not timed: "Contacts" with every contact, in the tree's order, as the fill leaves them.
void FillFloorContacts(FloorTree* floor) {
    bench::ContactLabels read = bench::ReadContactLabels();
    const std::vector<std::string>& labels = read.labels;
    const std::vector<HostContact>& contacts = read.contacts;
    const std::vector<int>& images = read.images;
    SendMessageA(floor->tree, WM_SETREDRAW, FALSE, 0);
    floor->contacts = FloorInsert(floor, TVI_ROOT, "Contacts", kItemContacts, 0, kImageContacts, kImageContacts, 1);
    for (size_t index : TreeOrder(labels))
        floor->contactItems[contacts[index]] = FloorInsert(floor, floor->contacts, labels[index].c_str(), kItemContact,
                                                           contacts[index], images[index], images[index], 1);
    SendMessageA(floor->tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(floor->contacts));
    SendMessageA(floor->tree, WM_SETREDRAW, TRUE, 0);
    UpdateWindow(floor->window);
}

// Lists the contact's modules and appends their items under the item; the
// first of them, or none.
HTREEITEM AppendModules(FloorTree* floor, HTREEITEM parent, HostContact contact) {
    NameList modules;
    if (!ListModules(&modules)) Fail("cannot list the modules");
    std::vector<std::string> held;
    std::vector<bool> known;
    for (const NameNode* node = modules.head; node; node = node->next) {
        if (ModuleIsEmpty(contact, node->text)) continue;
        held.push_back(node->text);
        known.push_back(IsKnownModule(node->text) != 0);
    }
    FreeNameList(&modules);
    HTREEITEM first = nullptr;
    for (size_t index : TreeOrder(held)) {
        HTREEITEM item = FloorInsert(floor, parent, held[index].c_str(),
                                     known[index] ? kItemKnownModule : kItemUnknownModule, contact,
                                     ModuleImage(known[index]), ModuleOpenImage(known[index]), 0);
        if (!first) first = item;
    }
    return first;
}

// The contact's item of the floor's tree; a contact made since the floor was
// filled gets one at the end (not timed).
HTREEITEM FloorContactItem(FloorTree* floor, HostContact contact) {
    HTREEITEM& item = floor->contactItems[contact];
    if (!item) item = FloorInsert(floor, floor->contacts, "contact", kItemContact, contact, 7, 7, 1);
    return item;
}

void EmptyFloorContact(FloorTree* floor, HTREEITEM item) {
    SendMessageA(floor->tree, WM_SETREDRAW, FALSE, 0);
    while (HTREEITEM child = TreeView_GetChild(floor->tree, item)) TreeView_DeleteItem(floor->tree, child);
    TreeView_Expand(floor->tree, item, TVE_COLLAPSE);
    SendMessageA(floor->tree, WM_SETREDRAW, TRUE, 0);
    UpdateWindow(floor->window);
}

double TimeModulesFloor(FloorTree* floor, HostContact contact) {
    HTREEITEM parent = FloorContactItem(floor, contact);
    double start = Now();
    SendMessageA(floor->tree, WM_SETREDRAW, FALSE, 0);
    AppendModules(floor, parent, contact);
    SendMessageA(floor->tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    SendMessageA(floor->tree, WM_SETREDRAW, TRUE, 0);
    double spent = Now() - start;
    EmptyFloorContact(floor, parent);
    return spent;
}

double TimeShapeFloor(FloorTree* floor, const std::vector<HostContact>& expanded, const std::string& module) {
    TreeView_Expand(floor->tree, floor->contacts, TVE_COLLAPSE);
    UpdateWindow(floor->window);
    double start = Now();
    SendMessageA(floor->tree, WM_SETREDRAW, FALSE, 0);
    HTREEITEM selected = nullptr;
    for (HostContact contact : expanded) {
        HTREEITEM item = floor->contactItems[contact];
        AppendModules(floor, item, contact);
        SendMessageA(floor->tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        selected = item;
    }
    SendMessageA(floor->tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(floor->contacts));
    for (HTREEITEM child = TreeView_GetChild(floor->tree, selected); child;
         child = TreeView_GetNextSibling(floor->tree, child)) {
        char label[kTreeLabelSize] = "";
        TreeItemData* data = nullptr;
        if (ReadTreeItem(floor->tree, child, label, sizeof label, &data) && module == label) selected = child;
    }
    TreeView_SelectItem(floor->tree, selected);
    SendMessageA(floor->tree, WM_SETREDRAW, TRUE, 0);
    TreeView_EnsureVisible(floor->tree, selected);
    double spent = Now() - start;
    // Not timed: the items go, so the next run starts from the same tree.
    for (HostContact contact : expanded) EmptyFloorContact(floor, floor->contactItems[contact]);
    TreeView_SelectItem(floor->tree, nullptr);
    return spent;
}

// ---- the plug-in's tree ----

// The contacts in the tree's order, read once.
std::vector<HostContact> TreeContacts(HWND tree) {
    std::vector<HostContact> contacts;
    HTREEITEM group = ContactsItem(tree);
    for (HTREEITEM item = group ? TreeView_GetChild(tree, group) : nullptr; item; item = TreeView_GetNextSibling(tree, item))
        if (const TreeItemData* data = GetTreeItemData(tree, item)) contacts.push_back(data->contact);
    return contacts;
}

// A module the source holds and the target does not.
std::string ModuleToCopy(HostContact source, HostContact target) {
    NameList modules;
    if (!ListModules(&modules)) Fail("cannot list the modules");
    std::string found;
    for (const NameNode* node = modules.head; node && found.empty(); node = node->next)
        if (!ModuleIsEmpty(source, node->text) && ModuleIsEmpty(target, node->text)) found = node->text;
    FreeNameList(&modules);
    if (found.empty()) Fail("no module to copy");
    return found;
}

// A module the contact holds that is not the one its label comes from.
std::string ModuleToDelete(HostContact contact) {
    NameList modules;
    if (!ListModules(&modules)) Fail("cannot list the modules");
    std::string found;
    for (const NameNode* node = modules.head; node && found.empty(); node = node->next)
        if (!ModuleIsEmpty(contact, node->text) && strncmp(node->text, "Plugin", 6) == 0) found = node->text;
    FreeNameList(&modules);
    if (found.empty()) Fail("no module to delete");
    return found;
}

double TimeReport(HWND window, HostContact contact) {
    double start = Now();
    SendMessageA(window, WM_MODULESCHANGED, static_cast<WPARAM>(contact), 0);
    return Now() - start;
}

// Takes the next contact not used before.
struct Contacts {
    std::vector<HostContact> all;
    size_t next = 0;
    HostContact Take() {
        if (next >= all.size()) Fail("not enough contacts");
        HostContact contact = all[next];
        next += 7;          // spread over the tree
        return contact;
    }
};

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("korvane-bench-tree");
    bench::Arguments arguments;
    arguments.runs = 5;
    if (!bench::ReadArguments(argc, argv, "korvane-bench-tree FILE [--runs N]", nullptr, &arguments)) return 2;
    int runs = arguments.runs;
    bench::StartHostOn(arguments.path);
    bench::LoadPlugin();
    HWND window = bench::OpenMainWindow();
    HWND tree = GetDlgItem(window, IDC_TREE);
    FloorTree floor = MakeFloorTree(window);
    FillFloorContacts(&floor);
    Contacts contacts;
    contacts.all = TreeContacts(tree);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(ContactsItem(tree)));

    Series expand, expandFloor, copy, copyFloor, add, addFloor, remove, removeFloor, clone, cloneFloor;
    for (int run = 0; run < runs; ++run) {
        HostContact contact = contacts.Take();
        HTREEITEM item = FindContactItem(tree, contact);
        UpdateWindow(window);
        double start = Now();
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        expand.times.push_back(Now() - start);
        expandFloor.times.push_back(TimeModulesFloor(&floor, contact));

        HostContact source = contacts.Take();
        HostContact target = contacts.Take();
        ExpandContact(tree, target);
        CopyModule(ModuleToCopy(source, target).c_str(), source, target);
        UpdateWindow(window);
        copy.times.push_back(TimeReport(window, target));
        copyFloor.times.push_back(TimeModulesFloor(&floor, target));

        HostContact added = contacts.Take();
        ExpandContact(tree, added);
        WriteByteSetting(added, "Added module", kPlaceholderSetting, 0);
        UpdateWindow(window);
        add.times.push_back(TimeReport(window, added));
        addFloor.times.push_back(TimeModulesFloor(&floor, added));

        HostContact emptied = contacts.Take();
        ExpandContact(tree, emptied);
        DeleteModule(ModuleToDelete(emptied).c_str(), emptied, true);
        UpdateWindow(window);
        remove.times.push_back(TimeReport(window, emptied));
        removeFloor.times.push_back(TimeModulesFloor(&floor, emptied));

        HostContact copied = CloneContact(contacts.Take(), "bench");
        if (!copied) Fail("cannot clone a contact");
        UpdateWindow(window);
        start = Now();
        AddContactItem(tree, copied);
        clone.times.push_back(Now() - start);
        cloneFloor.times.push_back(TimeModulesFloor(&floor, copied));
        // Not timed: the next run starts from the same view.
        for (HostContact shown : {contact, target, added, emptied})
            TreeView_Expand(tree, FindContactItem(tree, shown), TVE_COLLAPSE);
        UpdateWindow(window);
        host::PumpPending();
    }

    Series shape, shapeFloor;
    for (int run = 0; run < runs; ++run) {
        std::vector<HostContact> expanded;
        for (int i = 0; i < kShapeContacts; ++i) expanded.push_back(contacts.all[(run * 131 + i * 197) % contacts.all.size()]);
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(ContactsItem(tree)));
        for (HostContact contact : expanded) ExpandContact(tree, contact);
        HTREEITEM last = FindContactItem(tree, expanded.back());
        HTREEITEM module = TreeView_GetChild(tree, last);
        char label[kTreeLabelSize] = "";
        TreeItemData* data = nullptr;
        if (!module || !ReadTreeItem(tree, module, label, sizeof label, &data)) Fail("no module to select");
        TreeView_SelectItem(tree, module);

        double start = Now();
        TreeShape kept = SaveTreeShape(tree);
        double saving = Now() - start;
        // Not timed: the refresh, from a tree with nothing expanded or selected.
        TreeView_SelectItem(tree, nullptr);
        for (HostContact contact : contacts.all)
            if (HTREEITEM item = FindContactItem(tree, contact)) TreeView_Expand(tree, item, TVE_COLLAPSE);
        TreeView_Expand(tree, ContactsItem(tree), TVE_COLLAPSE);
        RefreshTree(tree);
        bench::FinishFill(window);
        start = Now();
        RestoreTreeShape(tree, kept);
        shape.times.push_back(saving + Now() - start);
        if (TreeView_GetSelection(tree) == nullptr) Fail("the shape was not kept");
        shapeFloor.times.push_back(TimeShapeFloor(&floor, expanded, label));
        UpdateWindow(window);
        host::PumpPending();
    }

    printf("korvane-bench-tree: %zu contacts; best of %d runs\n", contacts.all.size(), runs);
    struct Row { const char* name; const Series* measured; const Series* floor; bool timed; };
    const Row rows[] = {
        {"ExpandContact", &expand, &expandFloor, true},
        {"AfterModuleCopy", &copy, &copyFloor, true},
        {"AfterModuleAdd", &add, &addFloor, true},
        {"AfterModuleDelete", &remove, &removeFloor, true},
        {"AfterContactClone", &clone, &cloneFloor, true},
        {"KeepShapeAfterF5", &shape, &shapeFloor, false},
    };
    bool met = true;
    for (const Row& row : rows) {
        met = bench::PrintRatio(row.name, *row.measured, *row.floor, kRatioTarget) && met;
        if (!row.timed) continue;
        bool fast = row.measured->Best() < kUpdateTargetMs;
        printf("%-17s %8.1f ms  (target < %.0f ms: %s)\n", row.name, row.measured->Best(), kUpdateTargetMs,
               fast ? "met" : "MISSED");
        met = fast && met;
    }
    fflush(stdout);
    DestroyWindow(floor.window);
    for (TreeItemData* record : floor.records) free(record);
    bench::StopPluginAndHost();
    return met ? 0 : 1;
}
