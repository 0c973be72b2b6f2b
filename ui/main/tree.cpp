#include "ui/main/tree.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/icons.h"
#include "config/known_modules.h"
#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "ops/contact_walk.h"
#include "ops/rename_module.h"
#include "plugin/host.h"
#include "plugin/worker.h"
#include "res/resource.h"
#include "ui/main/settings_list.h"
#include "plugin/module_name.h"
#include "ui/main/tree_images.h"
#include "ui/main/tree_items.h"
#include "ui/main/tree_order.h"
#include "ui/main/tree_refresh.h"
#include "ui/main/tree_shape.h"
#include "ui/subclass.h"

namespace {

// Items of one batch name their parent by one of these or by an earlier
// item's index in the same batch.
const int kParentRoot = -1;
const int kParentSettings = -2;
const int kParentContacts = -3;

// Enough items to keep the message cost small, few enough that the window
// stays responsive while it inserts them.
const size_t kBatchItems = 2000;

struct PendingItem {
    int parent;
    std::string label;
    int32_t kind;
    HostContact contact;
    int image;
    int selectedImage;
    bool bold;
    int children;       // as ItemLook's
    bool first;         // inserted first among its siblings instead of last
    bool alike = false; // a contact whose label the tree ranks alike with a neighbour's
};

struct TreeBatch {
    long fill;
    bool clear = false;                 // delete every item and every row first
    // Given to the tree when set; the window sets it back to none once the
    // tree has it, so what is left afterwards is the fill's to destroy.
    mutable HIMAGELIST images = nullptr;
    bool expandSettings = false;        // after the items
    bool done = false;                  // the fill's last batch: the tree takes its shape back
    // Set by the window when a rebuild over the old items has parts left:
    // the fill sends the last batch again, empty, until it is clear.
    mutable bool more = false;
    std::vector<PendingItem> items;
};

std::atomic<long> gNewestFill{0};
std::mutex gFillLock;                   // held by the one fill working on the tree

// The "Settings" and "Contacts" items of the fill being applied; the window's thread only.
HTREEITEM gSettingsItem = nullptr;
HTREEITEM gContactsItem = nullptr;
// The shape the tree had before the rebuild under way; the window's thread only.
bool gShapePending = false;
TreeShape gPendingShape;

bool Superseded(long fill) { return gNewestFill.load() != fill; }

// Hands a batch to the window; false when the fill should stop.
bool Send(HWND tree, TreeBatch* batch) {
    if (Superseded(batch->fill)) return false;
    HWND window = GetParent(tree);
    if (!window) return false;
    SendMessageA(window, WM_TREEFILLBATCH, reinterpret_cast<WPARAM>(batch), 0);
    batch->clear = false;
    batch->expandSettings = false;
    batch->done = false;
    batch->items.clear();
    return !Superseded(batch->fill);
}

PendingItem ModuleItem(int parent, const NameNode* module, HostContact contact) {
    bool known = module->scratch != 0;
    return PendingItem{parent,
                       module->text,
                       known ? kItemKnownModule : kItemUnknownModule,
                       contact,
                       ModuleImage(known),
                       ModuleOpenImage(known),
                       false,
                       0,
                       false};
}

HIMAGELIST MakeTreeImages() {
    HIMAGELIST images = ImageList_Create(16, 16, ImageListColourFlags() | ILC_MASK, 10, 0);
    if (!images) {
        ShowError("Couldnt create the image list...");
        return nullptr;
    }
    for (int resource : kTreeIcons) {
        HICON icon = GetPluginIcon(resource);
        if (!icon) {
            ImageList_Destroy(images);
            return nullptr;
        }
        ImageList_AddIcon(images, icon);
    }
    return images;
}

struct ContactEntry {
    HostContact contact;
    int image;
    std::string label;
    bool alike = false;
};

// The contacts with their labels, in the tree's order, gathered by a worker of
// their own while the fill reads the modules and makes the images.
struct ContactGathering {
    long fill;
    std::mutex lock;
    std::condition_variable ready;
    bool done = false;                  // under the lock
    std::vector<ContactEntry> contacts; // the gatherer's until done, then the fill's
};

void GatherContacts(ContactGathering* gathering) {
    std::vector<ContactEntry> contacts;
    std::vector<std::string> labels;
    for (HostContact contact = FirstContact(); contact; contact = NextContact(contact)) {
        if (Superseded(gathering->fill)) return;
        char label[kTreeLabelSize];
        int image = kImageUnknownContact;
        TreeContactLabel(contact, label, sizeof label, &image);
        contacts.push_back(ContactEntry{contact, image, std::string()});
        labels.push_back(label);
    }
    for (size_t index : TreeOrder(labels)) {
        gathering->contacts.push_back(std::move(contacts[index]));
        gathering->contacts.back().label = std::move(labels[index]);
    }
    std::vector<ContactEntry>& ordered = gathering->contacts;
    for (size_t i = 1; i < ordered.size(); ++i)
        if (CompareTreeLabels(ordered[i - 1].label.c_str(), ordered[i].label.c_str()) == 0)
            ordered[i - 1].alike = ordered[i].alike = true;
}

void Gathered(ContactGathering* gathering) {
    std::lock_guard<std::mutex> guard(gathering->lock);
    gathering->done = true;
    gathering->ready.notify_all();
}

// The argument is a heap copy of the shared record, which this worker releases.
void GatherContactsWorker(uintptr_t argument) {
    std::unique_ptr<std::shared_ptr<ContactGathering>> held(reinterpret_cast<std::shared_ptr<ContactGathering>*>(argument));
    std::shared_ptr<ContactGathering> gathering = *held;
    GatherContacts(gathering.get());
    Gathered(gathering.get());
}

std::shared_ptr<ContactGathering> StartGathering(long fill) {
    auto gathering = std::make_shared<ContactGathering>();
    gathering->fill = fill;
    auto* argument = new std::shared_ptr<ContactGathering>(gathering);
    if (StartWorker(GatherContactsWorker, 0, reinterpret_cast<uintptr_t>(argument)) == static_cast<uintptr_t>(-1)) {
        delete argument;
        GatherContacts(gathering.get());
        Gathered(gathering.get());
    }
    return gathering;
}

// False when the fill was superseded meanwhile.
bool WaitForContacts(ContactGathering* gathering) {
    const auto kLook = std::chrono::milliseconds(20);
    std::unique_lock<std::mutex> lock(gathering->lock);
    while (!gathering->done)
        if (!gathering->ready.wait_for(lock, kLook, [&] { return gathering->done; }) && Superseded(gathering->fill))
            return false;
    return !Superseded(gathering->fill);
}

// Every contact, in the tree's order of their labels. Whether a contact shows
// an expand button, and its modules, are asked only when the tree needs them.
bool AddContactItems(HWND tree, TreeBatch* batch, ContactGathering* gathering) {
    if (!WaitForContacts(gathering)) return false;
    for (ContactEntry& entry : gathering->contacts) {
        batch->items.push_back(PendingItem{kParentContacts, std::move(entry.label), kItemContact, entry.contact,
                                           entry.image, entry.image, false, I_CHILDRENCALLBACK, false,
                                           entry.alike});
        if (batch->items.size() >= kBatchItems && !Send(tree, batch)) return false;
    }
    return true;
}

// The NULL contact's modules under "Settings", in the tree's order.
void AddSettingsItems(TreeBatch* batch, const NameList& modules) {
    std::vector<const NameNode*> held;
    std::vector<std::string> labels;
    for (const NameNode* module = modules.head; module; module = module->next) {
        if (ModuleIsEmpty(0, module->text)) continue;
        held.push_back(module);
        labels.push_back(module->text);
    }
    for (size_t index : TreeOrder(labels)) batch->items.push_back(ModuleItem(kParentSettings, held[index], 0));
}

void SendFill(HWND tree, TreeBatch& batch) {
    std::shared_ptr<ContactGathering> gathering = StartGathering(batch.fill);
    NameList modules;
    // A fill that cannot go on still ends with a last batch: the window then
    // takes back the shape it had, and a later refresh saves its own.
    if (!ListModules(&modules)) {
        FreeNameList(&modules);
        ShowError("Error Loading Module List");
        batch.done = true;
        Send(tree, &batch);
        return;
    }
    for (NameNode* node = modules.head; node; node = node->next) node->scratch = IsKnownModule(node->text);
    // The first batch starts the rebuild: the window deletes the old tree at
    // once, or keeps its items and brings them up to date (tree_refresh.h).
    batch.clear = true;
    batch.images = MakeTreeImages();
    if (!batch.images) {
        FreeNameList(&modules);
        batch.done = true;
        Send(tree, &batch);
        return;
    }
    char settings[kTreeLabelSize];
    FormatText(settings, sizeof settings, "%s", Translate("Settings"));
    batch.items.push_back(PendingItem{kParentRoot, Translate("Contacts"), kItemContacts, 0, kImageContacts,
                                      kImageContacts, true, 1, true});
    batch.items.push_back(PendingItem{kParentRoot, settings, kItemContact, 0, kImageSettings, kImageSettings,
                                      false, 1, true});
    AddSettingsItems(&batch, modules);
    FreeNameList(&modules);
    batch.expandSettings = ReadNumberSetting(0, kModuleName, "ExpandSettingsOnOpen", 0) != 0;
    if (Send(tree, &batch) && AddContactItems(tree, &batch, gathering.get())) {
        batch.done = true;
        // A rebuild over the old items goes on a part per message, the window
        // answering in between.
        while (Send(tree, &batch) && batch.more) {
            batch.more = false;
            batch.done = true;
        }
    }
}

// The images go to the tree with the first batch of items; a fill that
// stopped before the window took them destroys them.
void FillTreeLocked(HWND tree, long fill) {
    TreeBatch batch;
    batch.fill = fill;
    SendFill(tree, batch);
    if (batch.images) ImageList_Destroy(batch.images);
}

// Deletes every item; the tree's deletion notices release the records.
void DeleteAllItems(HWND tree) {
    AbandonTreeRefresh();
    ForgetAllContactItems();
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    gSettingsItem = nullptr;
    gContactsItem = nullptr;
}

HTREEITEM InsertPending(HWND tree, const PendingItem& pending, HTREEITEM parent) {
    ItemLook look{pending.label.c_str(), pending.kind,  pending.contact, pending.image,
                  pending.selectedImage, pending.bold, pending.children};
    return InsertTreeItem(tree, parent, pending.first ? TVI_FIRST : TVI_LAST, look);
}

HTREEITEM ParentFor(int parent, const std::vector<HTREEITEM>& inserted) {
    switch (parent) {
        case kParentRoot: return TVI_ROOT;
        case kParentSettings: return gSettingsItem;
        case kParentContacts: return gContactsItem;
        default: return parent >= 0 && static_cast<size_t>(parent) < inserted.size() ? inserted[parent] : nullptr;
    }
}

// The next item of the tree walk: first child, else next sibling, else the
// next sibling of the nearest ancestor that has one.
HTREEITEM NextInWalk(HWND tree, HTREEITEM item) {
    HTREEITEM next = TreeView_GetChild(tree, item);
    if (next) return next;
    while (item) {
        next = TreeView_GetNextSibling(tree, item);
        if (next) return next;
        item = TreeView_GetParent(tree, item);
    }
    return nullptr;
}

void SetItemData(HWND tree, HTREEITEM item, TreeItemData* data) {
    TVITEMA change = {};
    change.mask = TVIF_PARAM;
    change.hItem = item;
    change.lParam = reinterpret_cast<LPARAM>(data);
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
}

HWND ListOf(HWND mainWindow) { return GetDlgItem(mainWindow, IDC_SETTINGS); }

// A click on an item's icon, label or state icon shows a module's settings
// or empties the list.
void OnTreeClick(HWND mainWindow, HWND tree) {
    HTREEITEM item = TreeItemAtMessage(tree);
    if (!item) return;
    char label[kTreeWalkLabelSize] = "";
    TreeItemData* data = nullptr;
    if (!ReadTreeItem(tree, item, label, sizeof label, &data)) return;
    if (IsModuleItem(data)) {
        FillSettingsList(ListOf(mainWindow), data->contact, label);
    } else {
        ClearSettingsList(ListOf(mainWindow));
    }
}


// True from an allowed start of a label edit until its first end: the tree
// control may report the end of one edit more than once (the edit box losing
// the focus while it is destroyed), and only the first report counts.
bool gLabelEditOpen = false;

void OnItemDeleted(const NMTREEVIEWA* deleted) {
    TreeItemData* data = reinterpret_cast<TreeItemData*>(deleted->itemOld.lParam);
    if (data && data->kind == kItemContact) ForgetContactItem(data->contact, deleted->itemOld.hItem);
    free(data);
}

void Answer(HWND mainWindow, LONG_PTR result) { SetWindowLongPtrA(mainWindow, DWLP_MSGRESULT, result); }

void OnBeginLabelEdit(HWND mainWindow, HWND tree, NMTVDISPINFOA* info) {
    const TreeItemData* data = reinterpret_cast<TreeItemData*>(info->item.lParam);
    if (!IsModuleItem(data)) {
        Answer(mainWindow, TRUE);
        return;
    }
    HWND edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0));
    if (edit) SubclassControl(edit, TreeLabelEditProc);
    gLabelEditOpen = true;
    Answer(mainWindow, FALSE);
}

void OnEndLabelEdit(HWND mainWindow, HWND tree, NMTVDISPINFOA* info) {
    if (!gLabelEditOpen) {
        Answer(mainWindow, FALSE);
        return;
    }
    gLabelEditOpen = false;
    char old[kTreeWalkLabelSize] = "";
    TreeItemData* data = nullptr;
    ReadTreeItem(tree, info->item.hItem, old, sizeof old, &data);
    const char* text = info->item.pszText;
    bool accept = text && text[0] && IsModuleItem(data);
    // The item stays and shows the module under its new name; a rename that
    // moved nothing keeps the old label.
    if (accept && strcmp(text, old) != 0) {
        accept = RenameModule(old, text, data->contact);
        if (accept) FollowModuleRename(tree, data->contact, old, text);
    }
    Answer(mainWindow, accept ? TRUE : FALSE);
}

}  // namespace

HTREEITEM TreeItemAtMessage(HWND tree) {
    DWORD position = GetMessagePos();
    TVHITTESTINFO hit = {};
    hit.pt.x = static_cast<short>(LOWORD(position));
    hit.pt.y = static_cast<short>(HIWORD(position));
    ScreenToClient(tree, &hit.pt);
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return item && (hit.flags & TVHT_ONITEM) ? item : nullptr;
}

void FillTree(uintptr_t argument) {
    HWND tree = reinterpret_cast<HWND>(argument);
    long fill = ++gNewestFill;
    std::lock_guard<std::mutex> guard(gFillLock);
    if (Superseded(fill)) return;       // a newer fill came while this one waited
    FillTreeLocked(tree, fill);
}

void AbandonTreeFills() {
    ++gNewestFill;
    AbandonTreeRefresh();
    gShapePending = false;
    gPendingShape = TreeShape();
}

namespace {

void InsertBatch(HWND tree, const TreeBatch& batch) {
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    std::vector<HTREEITEM> inserted;
    inserted.reserve(batch.items.size());
    for (const PendingItem& pending : batch.items) {
        HTREEITEM parent = ParentFor(pending.parent, inserted);
        HTREEITEM item = parent ? InsertPending(tree, pending, parent) : nullptr;
        inserted.push_back(item);
        if (pending.parent == kParentContacts)
            RememberContactItem(pending.contact, item, pending.label.c_str(), pending.image);
        if (pending.parent == kParentRoot && pending.kind == kItemContacts) gContactsItem = item;
        if (pending.parent == kParentRoot && pending.kind == kItemContact) gSettingsItem = item;
    }
    if (batch.expandSettings && gSettingsItem)
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(gSettingsItem));
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
}

// A rebuild over the old items: "Settings" and "Contacts" stay, their
// children are brought up to date once every contact has come.
void TakeRefreshBatch(HWND tree, const TreeBatch& batch) {
    for (const PendingItem& pending : batch.items)
        if (pending.parent == kParentContacts)
            AddRefreshedContact(RefreshedContact{pending.contact, pending.label, pending.image, pending.alike});
    if (batch.expandSettings && gSettingsItem)
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(gSettingsItem));
}

// The old tree goes with the first batch, unless it can be rebuilt in
// place: it holds the fill's top items, and the fill has its images.
void StartRebuild(HWND mainWindow, HWND tree, const TreeBatch& batch) {
    if (batch.images && gSettingsItem && gContactsItem && SettingsItem(tree) == gSettingsItem &&
        ContactsItem(tree) == gContactsItem) {
        BeginTreeRefresh();
        return;
    }
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    DeleteAllItems(tree);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    ClearSettingsList(ListOf(mainWindow));     // the rows and their record go together
}

}  // namespace

void ApplyTreeBatch(HWND mainWindow, const void* message) {
    const TreeBatch* batch = static_cast<const TreeBatch*>(message);
    if (Superseded(batch->fill)) return;
    HWND tree = GetDlgItem(mainWindow, IDC_TREE);
    if (batch->clear) StartRebuild(mainWindow, tree, *batch);
    if (batch->images) {
        // A fill that overtook another may find that one's images in place: they go.
        HIMAGELIST old = reinterpret_cast<HIMAGELIST>(
            SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(batch->images)));
        if (old && old != batch->images) ImageList_Destroy(old);
        batch->images = nullptr;
    }
    if (TreeRefreshRunning()) {
        TakeRefreshBatch(tree, *batch);
        if (batch->done && !StepTreeRefresh(tree)) {
            batch->more = true;
            return;
        }
    } else if (!batch->items.empty() || batch->expandSettings) {
        InsertBatch(tree, *batch);
    }
    if (batch->done) {
        if (gShapePending) RestoreTreeShape(tree, gPendingShape);
        gShapePending = false;
        gPendingShape = TreeShape();
    }
}

// The old items stay until the fill takes them down; their records go with them.
// A refresh while another still fills keeps the shape the tree had before the first.
void RefreshTree(HWND tree) {
    if (!gShapePending && TreeView_GetRoot(tree)) {
        gPendingShape = SaveTreeShape(tree);
        gShapePending = true;
    }
    ClearSettingsList(ListOf(GetParent(tree)));
    HIMAGELIST old = reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0));
    if (old) ImageList_Destroy(old);
    StartWorker(FillTree, 0, reinterpret_cast<uintptr_t>(tree));
}

// The walk's first match: a contact's own item when its label is the module's
// name, else the module item under it (its contact expanded, so filled, first).
// For the NULL contact the "Contacts" item comes after the modules of "Settings".
bool SelectModuleItem(HWND tree, HostContact contact, const char* module) {
    HTREEITEM contactItem = FindContactItem(tree, contact);
    if (!contactItem) return false;
    char label[kTreeWalkLabelSize] = "";
    TreeItemData* data = nullptr;
    HTREEITEM found = nullptr;
    if (ReadTreeItem(tree, contactItem, label, sizeof label, &data) && strcmp(label, module) == 0) {
        found = contactItem;
    } else {
        ExpandContact(tree, contact);
        found = FindChildLabelled(tree, contactItem, module);
    }
    HTREEITEM contacts = contact == 0 && !found ? ContactsItem(tree) : nullptr;
    if (contacts && ReadTreeItem(tree, contacts, label, sizeof label, &data) && strcmp(label, module) == 0)
        found = contacts;
    if (!found) return false;
    TreeView_SelectItem(tree, found);
    // A jump while the tree is rebuilt: the rebuild ends on the item it chose,
    // the list showing its module, the focus where the jump leaves it.
    if (gShapePending) {
        bool moduleItem = found != contactItem && found != contacts;
        gPendingShape.selected = true;
        gPendingShape.selectedContacts = found == contacts;
        gPendingShape.contact = contact;
        gPendingShape.module = moduleItem ? module : "";
        gPendingShape.neighbours.clear();
        gPendingShape.listShowedModule = moduleItem;
        gPendingShape.focus = nullptr;
    }
    return true;
}

// Records are released and the items keep a null record, so that a later
// release or delete never frees one twice.
void FreeTreeItemData(HWND tree, HostContact contact) {
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = NextInWalk(tree, item)) {
        TreeItemData* data = nullptr;
        if (!ReadTreeItem(tree, item, nullptr, 0, &data) || !data) continue;
        if (contact != 0 && data->contact != contact) continue;
        free(data);
        SetItemData(tree, item, nullptr);
    }
}

void DeleteModuleItems(HWND tree, HostContact contact, const char* label) {
    HTREEITEM item = TreeView_GetRoot(tree);
    while (item) {
        char text[kTreeWalkLabelSize] = "";
        TreeItemData* data = nullptr;
        bool matches = ReadTreeItem(tree, item, text, sizeof text, &data) && data && data->contact == contact &&
                       strcmp(text, label) == 0;
        if (!matches) {
            item = NextInWalk(tree, item);
            continue;
        }
        // Skip the item's own subtree before deleting it.
        HTREEITEM next = item;
        for (;;) {
            HTREEITEM sibling = TreeView_GetNextSibling(tree, next);
            if (sibling) {
                next = sibling;
                break;
            }
            next = TreeView_GetParent(tree, next);
            if (!next) break;
        }
        for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = NextInWalk(tree, child)) {
            if (child == next) break;
            TreeItemData* inner = nullptr;
            if (ReadTreeItem(tree, child, nullptr, 0, &inner) && inner) {
                free(inner);
                SetItemData(tree, child, nullptr);
            }
        }
        free(data);
        SetItemData(tree, item, nullptr);
        TreeView_DeleteItem(tree, item);
        item = next;
    }
}

void TreeNotify(HWND mainWindow, NMHDR* notification) {
    HWND tree = notification->hwndFrom;
    switch (notification->code) {
        case NM_CLICK:
            OnTreeClick(mainWindow, tree);
            break;
        case TVN_GETDISPINFOA:
        case TVN_GETDISPINFOW:
            AnswerChildren(tree, reinterpret_cast<NMTVDISPINFOA*>(notification));
            break;
        case TVN_ITEMEXPANDINGA:
        case TVN_ITEMEXPANDINGW:
            OnItemExpanding(tree, reinterpret_cast<NMTREEVIEWA*>(notification));
            break;
        case TVN_BEGINLABELEDITA:
            OnBeginLabelEdit(mainWindow, tree, reinterpret_cast<NMTVDISPINFOA*>(notification));
            break;
        case TVN_ENDLABELEDITA:
            OnEndLabelEdit(mainWindow, tree, reinterpret_cast<NMTVDISPINFOA*>(notification));
            break;
        case TVN_DELETEITEMA:
        case TVN_DELETEITEMW:
            // Whoever deletes an item, its record goes with it (records released
            // earlier were set to none).
            OnItemDeleted(reinterpret_cast<NMTREEVIEWA*>(notification));
            break;
    }
}

LRESULT CALLBACK TreeLabelEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYUP && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        SendMessageA(GetParent(edit), TVM_ENDEDITLABELNOW, wParam == VK_ESCAPE, 0);
        // Ending the edit destroys the edit box: nothing may reach it after that.
        if (!IsWindow(edit)) return 0;
    }
    return CallPreviousProc(edit, message, wParam, lParam);
}
