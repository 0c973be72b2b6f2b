/*
 * Keeps the tree's contact and module items in step with the database. Contact items are looked up
 * through a map from contact to item, and module items are matched against a fresh read of the
 * contact's modules, so that only those that differ are deleted or inserted. Expanding an unread
 * contact and a change to a contact's modules both lead to SyncModuleItems, which also clears the
 * settings list if its module is gone. Whoever inserts a contact item remembers it and forgets it
 * on deletion, because placing, finding and asking again for buttons all start from that map.
 */
#include "ui/main/tree_items.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "config/known_modules.h"
#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "res/resource.h"
#include "ui/main/main_messages.h"
#include "ui/main/settings_list.h"
#include "ui/main/tree_images.h"
#include "ui/main/tree_order.h"

namespace {

// A snapshot of one child. The record belongs to the item, so data must not be used once the item
// is deleted.
struct Child {
    HTREEITEM item;
    std::string label;
    TreeItemData* data;
};

// Collects the children in display order before anything is changed, so a caller can delete items
// while looping without losing its way along the siblings. Labels are cut at kTreeLabelSize - 1
// characters.
std::vector<Child> ChildrenOf(HWND tree, HTREEITEM parent) {
    std::vector<Child> children;
    for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item)) {
        char label[kTreeLabelSize] = "";
        TreeItemData* data = nullptr;
        if (ReadTreeItem(tree, item, label, sizeof label, &data)) children.push_back(Child{item, label, data});
    }
    return children;
}

// Takes 0 for no button, 1 for a button, or I_CHILDRENCALLBACK to make the control ask when it
// next needs to know.
void SetChildren(HWND tree, HTREEITEM item, int children) {
    TVITEMA change = {};
    change.mask = TVIF_CHILDREN;
    change.hItem = item;
    change.cChildren = children;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
}

// The kind is changed in the item's own record, and only the icons have to be sent to the control.
// An item already of the right kind is left alone, which saves a repaint.
void SetModuleLook(HWND tree, const Child& child, bool known) {
    int32_t kind = known ? kItemKnownModule : kItemUnknownModule;
    if (!child.data || child.data->kind == kind) return;
    child.data->kind = kind;
    TVITEMA change = {};
    change.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    change.hItem = child.item;
    change.iImage = ModuleImage(known);
    change.iSelectedImage = ModuleOpenImage(known);
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
}

// Which of the candidates (indices into children, whose labels are wanted)
// stay: the longest run already in the tree's order, so that nothing kept
// stands out of place.
std::vector<bool> LongestOrderedRun(const std::vector<Child>& children, const std::vector<size_t>& candidates) {
    // Patience sorting: tails[k] ends the best run of length k + 1.
    std::vector<size_t> tails;
    // The candidate that precedes each one in its run, or -1 at the start of a run; the chain is
    // followed backwards at the end.
    std::vector<int> before(candidates.size(), -1);
    for (size_t i = 0; i < candidates.size(); ++i) {
        const char* label = children[candidates[i]].label.c_str();
        size_t low = 0, high = tails.size();
        while (low < high) {
            size_t middle = (low + high) / 2;
            // Labels that compare equal may follow each other, so the search goes past them to the
            // first tail that sorts after the label.
            if (CompareTreeLabels(children[candidates[tails[middle]]].label.c_str(), label) <= 0) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        if (low > 0) before[i] = static_cast<int>(tails[low - 1]);
        if (low == tails.size()) {
            tails.push_back(i);
        } else {
            tails[low] = i;
        }
    }
    std::vector<bool> keep(candidates.size(), false);
    // With labels A, C, B, D in alphabetical order, B replaces C as the tail of length 2, and D
    // then records B as its predecessor. Going back from D marks D, B and A, so C alone is
    // dropped. Without candidates the loop does not run.
    for (int i = tails.empty() ? -1 : static_cast<int>(tails.back()); i >= 0; i = before[i]) keep[i] = true;
    return keep;
}

// A list that shows a module the contact no longer holds would edit nothing.
void ForgetShownModule(HWND tree, HostContact contact, const std::unordered_set<std::string>& held) {
    HWND list = GetDlgItem(GetParent(tree), IDC_SETTINGS);
    const SettingsListData* shown = list ? GetSettingsListData(list) : nullptr;
    if (shown && shown->module && shown->contact == contact && !held.count(shown->module)) ClearSettingsList(list);
}

// True for real contacts only: "Settings" has the same kind but contact 0.
bool IsContactItem(const TreeItemData* data) { return data && data->kind == kItemContact && data->contact != 0; }

// The window's thread only.
std::unordered_map<HostContact, ContactItemRecord> gContactItems;
// Contacts whose modules SyncModuleItems has read; their buttons are set from that read and not by
// asking.
std::unordered_set<HostContact> gOpenedContacts;
// Contacts whose button answer the control has stored, and which AskChildrenAgain must therefore
// reset.
std::unordered_set<HostContact> gAnsweredContacts;
// Stamps every record with a rising number, so a later record differs from an earlier one even if
// the control hands out the same handle again.
unsigned long gInserts = 0;

// The item counts as its own ancestor, so this also holds when the child itself is selected.
bool AncestorOf(HWND tree, HTREEITEM ancestor, HTREEITEM item) {
    for (; item; item = TreeView_GetParent(tree, item))
        if (item == ancestor) return true;
    return false;
}

}  // namespace

// Allocates the item's record and gives it to the item through lParam. It comes from malloc, so
// whoever handles the item's deletion must release it with free. Returns null when memory or the
// insert fails.
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, HTREEITEM after, const ItemLook& look) {
    TreeItemData* data = static_cast<TreeItemData*>(malloc(sizeof(TreeItemData)));
    if (!data) return nullptr;
    data->kind = look.kind;
    data->contact = look.contact;
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>(look.label);
    insert.item.lParam = reinterpret_cast<LPARAM>(data);
    insert.item.iImage = look.image;
    insert.item.iSelectedImage = look.selectedImage;
    if (look.bold) {
        insert.item.mask |= TVIF_STATE;
        insert.item.state = insert.item.stateMask = TVIS_BOLD;
    }
    // I_CHILDRENCALLBACK is -1 and passes this test too; with 0 the field is left out and the item
    // starts without a button.
    if (look.children) {
        insert.item.mask |= TVIF_CHILDREN;
        insert.item.cChildren = look.children;
    }
    HTREEITEM item =
        reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    // No item took the record over, so it is released here.
    if (!item) free(data);
    return item;
}

// Builds the label from what is known of the protocol. For a contact named Ann on protocol X1, a
// loaded protocol gives "Ann (X1)"; an unloaded one with the stored nick "annie" gives "(UNLOADED)
// annie (X1)".
void TreeContactLabel(HostContact contact, char* label, size_t size, int* image) {
    const char* name = reinterpret_cast<const char*>(CallHostService("CList/GetContactDisplayName", contact, 0));
    if (!name || reinterpret_cast<HostResult>(name) == kServiceNotFound) name = "";
    HostResult loaded = CallHostService("Proto/GetContactBaseProto", contact, 0);
    // The result is only a number until both tests pass; after them it is used as the pointer to
    // the protocol's name.
    if (loaded && loaded != kServiceNotFound) {
        *image = kImageKnownContact;
        FormatText(label, size, "%s (%s)", name, reinterpret_cast<const char*>(loaded));
        return;
    }
    *image = kImageUnknownContact;
    char protocol[64];
    char nick[256];
    // Without a recorded protocol there is nothing to mark as unloaded, so the display name stands
    // alone.
    if (!ReadStringSetting(contact, "Protocol", "p", protocol, sizeof protocol)) {
        FormatText(label, size, "%s", name);
    } else if (ReadStringSetting(contact, protocol, "Nick", nick, sizeof nick)) {
        FormatText(label, size, "%s %s (%s)", Translate("(UNLOADED)"), nick, protocol);
    } else {
        // A recorded protocol without a nick: the display name, still marked as unloaded.
        FormatText(label, size, "%s %s (%s)", Translate("(UNLOADED)"), name, protocol);
    }
}

// False means the names could not be listed, and modules is then left as it was; a contact without
// modules gives true and an empty list.
bool ReadContactModules(HostContact contact, std::vector<ModuleEntry>* modules) {
    NameList names;
    if (!ListModules(&names)) {
        FreeNameList(&names);
        return false;
    }
    // The two vectors run in parallel, so one index from TreeOrder picks both the name and its
    // known flag.
    std::vector<std::string> labels;
    std::vector<bool> known;
    // ListModules takes no contact, so each name is tested against this one and those it holds
    // nothing in are skipped.
    for (const NameNode* node = names.head; node; node = node->next) {
        if (ModuleIsEmpty(contact, node->text)) continue;
        labels.push_back(node->text);
        known.push_back(IsKnownModule(node->text) != 0);
    }
    FreeNameList(&names);
    modules->clear();
    for (size_t index : TreeOrder(labels)) modules->push_back(ModuleEntry{labels[index], known[index]});
    return true;
}

// Stops at the first module found and sorts nothing, which makes it cheaper than
// ReadContactModules for deciding on a button. A failed listing counts as holding none.
bool ContactHoldsModules(HostContact contact) {
    NameList names;
    bool holds = false;
    if (ListModules(&names))
        for (const NameNode* node = names.head; node && !holds; node = node->next)
            holds = !ModuleIsEmpty(contact, node->text);
    FreeNameList(&names);
    return holds;
}

// The kind alone is enough at the top level, because the items of real contacts sit one level
// down, under "Contacts".
HTREEITEM SettingsItem(HWND tree) {
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
        const TreeItemData* data = GetTreeItemData(tree, item);
        if (data && data->kind == kItemContact) return item;
    }
    return nullptr;
}

HTREEITEM ContactsItem(HWND tree) {
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
        const TreeItemData* data = GetTreeItemData(tree, item);
        if (data && data->kind == kItemContacts) return item;
    }
    return nullptr;
}

// A record for the same item is kept, so its label and image are not lost. A new one gets image
// -1, which tells ContactSortedPlace that the label is unknown.
void RememberContactItem(HostContact contact, HTREEITEM item) {
    auto known = gContactItems.find(contact);
    if (known != gContactItems.end() && known->second.item == item) return;
    if (contact != 0 && item) gContactItems[contact] = ContactItemRecord{item, std::string(), -1, ++gInserts};
}

// Unlike the form without a label, this one replaces the record even for the same item and gives
// it a new number.
void RememberContactItem(HostContact contact, HTREEITEM item, const char* label, int image) {
    if (contact != 0 && item) gContactItems[contact] = ContactItemRecord{item, label, image, ++gInserts};
}

// The pointer survives the adding of other contacts, since unordered_map does not move its
// elements, but not the forgetting of this one.
const ContactItemRecord* ContactItemOf(HostContact contact) {
    auto known = gContactItems.find(contact);
    return known == gContactItems.end() ? nullptr : &known->second;
}

// Returns copies, so the caller may remember or forget items while going through them.
std::vector<std::pair<HostContact, ContactItemRecord>> ContactItemRecords() {
    return std::vector<std::pair<HostContact, ContactItemRecord>>(gContactItems.begin(), gContactItems.end());
}

// The item must match: when an old item is deleted after a new one was remembered for the same
// contact, the new record has to stay.
void ForgetContactItem(HostContact contact, HTREEITEM item) {
    auto found = gContactItems.find(contact);
    if (found == gContactItems.end() || found->second.item != item) return;
    gContactItems.erase(found);
    gOpenedContacts.erase(contact);
    gAnsweredContacts.erase(contact);
}

void ForgetAllContactItems() {
    gContactItems.clear();
    gOpenedContacts.clear();
    gAnsweredContacts.clear();
}

std::vector<HostContact> OpenedContacts() { return std::vector<HostContact>(gOpenedContacts.begin(), gOpenedContacts.end()); }

// A remembered handle counts only if its item carries this very contact. Otherwise the children of
// "Contacts" are walked and the one found is remembered for next time, without its label.
HTREEITEM FindContactItem(HWND tree, HostContact contact) {
    if (contact == 0) return SettingsItem(tree);
    auto known = gContactItems.find(contact);
    if (known != gContactItems.end()) {
        const TreeItemData* data = GetTreeItemData(tree, known->second.item);
        if (IsContactItem(data) && data->contact == contact) return known->second.item;
    }
    HTREEITEM contacts = ContactsItem(tree);
    for (HTREEITEM item = contacts ? TreeView_GetChild(tree, contacts) : nullptr; item;
         item = TreeView_GetNextSibling(tree, item)) {
        const TreeItemData* data = GetTreeItemData(tree, item);
        if (data && data->contact == contact) {
            RememberContactItem(contact, item);
            return item;
        }
    }
    return nullptr;
}

// The match is exact, with case, and a label longer than the buffer cannot be found.
HTREEITEM FindChildLabelled(HWND tree, HTREEITEM parent, const char* label) {
    for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item)) {
        char text[kTreeLabelSize] = "";
        TreeItemData* data = nullptr;
        if (ReadTreeItem(tree, item, text, sizeof text, &data) && strcmp(text, label) == 0) return item;
    }
    return nullptr;
}

// With redraw suspended: a visible tree does far more for every item otherwise.
void SyncShownModuleItems(HWND tree, HTREEITEM contactItem, HostContact contact) {
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    SyncModuleItems(tree, contactItem, contact);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
}

// Works in a fixed order: choose the children that stay, delete the others, correct the icons of
// those kept, insert what is missing. A module that is still held but stands out of order is
// deleted and inserted again at its place. If the read fails, the items stay untouched and the
// contact is not marked as opened.
void SyncModuleItems(HWND tree, HTREEITEM contactItem, HostContact contact) {
    std::vector<ModuleEntry> wanted;
    if (!ReadContactModules(contact, &wanted)) {
        ShowError("Error Loading Module List");
        return;
    }
    if (contact != 0) gOpenedContacts.insert(contact);
    std::unordered_set<std::string> held;
    for (const ModuleEntry& module : wanted) held.insert(module.name);
    std::vector<Child> children = ChildrenOf(tree, contactItem);
    std::vector<size_t> candidates;
    // Lets only the first of several children with the same label stay. For children A, B, B, X
    // with A and B held, candidates is {0, 1}; the second B and X are deleted below.
    std::unordered_set<std::string> seen;
    for (size_t i = 0; i < children.size(); ++i)
        if (held.count(children[i].label) && seen.insert(children[i].label).second) candidates.push_back(i);
    std::vector<bool> keep = LongestOrderedRun(children, candidates);
    std::vector<bool> stays(children.size(), false);
    // The run is marked by position among the candidates, so it is carried back to the children's
    // own indices.
    for (size_t k = 0; k < candidates.size(); ++k) stays[candidates[k]] = keep[k];

    HTREEITEM selected = TreeView_GetSelection(tree);
    std::string selectedLabel;
    bool selectionGoes = false;
    std::unordered_set<std::string> present;
    for (size_t i = 0; i < children.size(); ++i) {
        if (stays[i]) {
            present.insert(children[i].label);
            continue;
        }
        // The selection moves to the contact before the delete, because the control would
        // otherwise choose a new item itself. The label is noted so that the module can be
        // selected again if it is put back.
        if (selected && AncestorOf(tree, children[i].item, selected)) {
            selectedLabel = children[i].label;
            selectionGoes = true;
            TreeView_SelectItem(tree, contactItem);
        }
        TreeView_DeleteItem(tree, children[i].item);
    }
    // A module may have become known or unknown since its item was inserted.
    for (size_t i = 0; i < children.size(); ++i)
        if (stays[i])
            for (const ModuleEntry& module : wanted)
                if (module.name == children[i].label) SetModuleLook(tree, children[i], module.known);
    // Read for the first time, the items are appended in order; added later,
    // each goes to its place among the others.
    bool first = present.empty();
    for (const ModuleEntry& module : wanted) {
        if (present.count(module.name)) continue;
        ItemLook look{module.name.c_str(), module.known ? kItemKnownModule : kItemUnknownModule, contact,
                      ModuleImage(module.known), ModuleOpenImage(module.known), false, 0};
        // Appending is right also when there were children but none stayed, because wanted is
        // already in the tree's order.
        HTREEITEM after = first ? TVI_LAST : SortedPlace(tree, contactItem, look.label);
        HTREEITEM item = InsertTreeItem(tree, contactItem, after, look);
        // Reached only for a module still held; if the selected one is gone, the selection stays
        // on the contact.
        if (item && selectionGoes && module.name == selectedLabel) TreeView_SelectItem(tree, item);
    }
    // "Settings" always shows its button; a contact shows one while it holds a module.
    if (contact != 0) SetChildren(tree, contactItem, wanted.empty() ? 0 : 1);
    ForgetShownModule(tree, contact, held);
}

HTREEITEM ExpandContact(HWND tree, HostContact contact) {
    HTREEITEM item = FindContactItem(tree, contact);
    if (!item) return nullptr;
    // Read before TVM_EXPAND, because the control sends no expanding notice for an item that was
    // already expanded once, and OnItemExpanding would then not run.
    if (contact != 0 && !TreeView_GetChild(tree, item)) SyncShownModuleItems(tree, item, contact);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    return item;
}

// Only a contact already read is synchronised; for one never opened, the module items stay unread
// and just the button and the settings list are brought up to date.
void FollowModulesChanged(HWND tree, HostContact contact) {
    HTREEITEM item = FindContactItem(tree, contact);
    if (!item) return;
    UINT state = TreeView_GetItemState(tree, item, TVIS_EXPANDEDONCE);
    // A contact that was expanded and then lost its last module has no children, so
    // TVIS_EXPANDEDONCE is what still shows that it was read.
    if (contact == 0 || TreeView_GetChild(tree, item) || (state & TVIS_EXPANDEDONCE)) {
        SyncShownModuleItems(tree, item, contact);
    } else {
        // Never read: the button is decided again when the item is drawn.
        SetChildren(tree, item, I_CHILDRENCALLBACK);
        // The list can show a module of a contact whose items are not read, so that one module is
        // checked directly.
        HWND list = GetDlgItem(GetParent(tree), IDC_SETTINGS);
        const SettingsListData* shown = list ? GetSettingsListData(list) : nullptr;
        if (shown && shown->module && shown->contact == contact && ModuleIsEmpty(contact, shown->module))
            ClearSettingsList(list);
    }
}

// Puts the contact back to the unread state: no children, a button to be asked for, and no mark of
// having been opened or answered.
void CloseContactItem(HWND tree, HTREEITEM item, HostContact contact) {
    // Each pass takes the first child afresh, since the deleted handle can no longer lead to a
    // sibling. A refused delete ends the loop, which would otherwise meet the same child for ever.
    for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetChild(tree, item))
        if (!TreeView_DeleteItem(tree, child)) break;
    TVITEMA change = {};
    change.mask = TVIF_CHILDREN | TVIF_STATE;
    change.hItem = item;
    change.cChildren = I_CHILDRENCALLBACK;
    // A mask with state 0 clears the flag, which FollowModulesChanged would otherwise take as a
    // sign that the modules were read.
    change.stateMask = TVIS_EXPANDEDONCE;
    change.state = 0;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
    gOpenedContacts.erase(contact);
    gAnsweredContacts.erase(contact);
}

// Makes the control drop its stored button answers. Opened contacts are skipped because their
// button comes from their own read; the others enter the set again as AnswerChildren is asked
// about them.
void AskChildrenAgain(HWND tree) {
    for (HostContact contact : gAnsweredContacts) {
        auto known = gContactItems.find(contact);
        if (known != gContactItems.end() && !gOpenedContacts.count(contact))
            SetChildren(tree, known->second.item, I_CHILDRENCALLBACK);
    }
    gAnsweredContacts.clear();
}

namespace {

// The place of a new contact item among the contacts, as SortedPlace finds
// it, but from the remembered labels: walking the children through the
// control costs a lookup among all its items for every child. Where the
// records cannot tell (a label not remembered, several alike on either side
// of the place), the walk decides.
HTREEITEM ContactSortedPlace(HWND tree, HTREEITEM contacts, const char* label) {
    // One pass over the unordered records finds an equal label and the greatest label that sorts
    // before the new one, each with a count of how many are alike. With Ann, Bob and Cy
    // remembered, a new Bea goes after Ann.
    const ContactItemRecord* equal = nullptr;
    const ContactItemRecord* before = nullptr;
    int equals = 0, beforeAlike = 0;
    for (const auto& known : gContactItems) {
        const ContactItemRecord& record = known.second;
        // A single record without a label could be the true neighbour, so the walk takes over at
        // once.
        if (record.image < 0) return SortedPlace(tree, contacts, label);
        int order = CompareTreeLabels(record.label.c_str(), label);
        if (order == 0) {
            equal = &record;
            ++equals;
        } else if (order < 0) {
            // The first label found before the new one has nothing to beat, so it counts as
            // greater.
            int versus = before ? CompareTreeLabels(record.label.c_str(), before->label.c_str()) : 1;
            if (versus > 0) {
                before = &record;
                beforeAlike = 1;
            } else if (versus == 0) {
                ++beforeAlike;
            }
        }
    }
    // The control puts a label alike right after the first such sibling.
    if (equals == 1) return equal->item;
    // With two Anns before Bea, the map cannot tell which stands last, and inserting after the
    // wrong one would split them.
    if (equals > 1 || beforeAlike > 1) return SortedPlace(tree, contacts, label);
    // Nothing sorts before the label, so the contact goes to the top.
    return before ? before->item : TVI_FIRST;
}

}  // namespace

// The place is found before the contact is remembered, so the new label is not compared with
// itself. Remembering the label keeps later insertions on the quick path. The modules stay unread
// until the contact is expanded.
HTREEITEM AddContactItem(HWND tree, HostContact contact) {
    HTREEITEM contacts = ContactsItem(tree);
    if (!contacts) return nullptr;
    char label[kTreeLabelSize];
    int image = kImageUnknownContact;
    TreeContactLabel(contact, label, sizeof label, &image);
    ItemLook look{label, kItemContact, contact, image, image, false, I_CHILDRENCALLBACK};
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    HTREEITEM item = InsertTreeItem(tree, contacts, ContactSortedPlace(tree, contacts, label), look);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    RememberContactItem(contact, item, label, image);
    return item;
}

void RemoveContactItem(HWND tree, HTREEITEM item, HostContact contact) {
    HWND list = GetDlgItem(GetParent(tree), IDC_SETTINGS);
    const SettingsListData* shown = list ? GetSettingsListData(list) : nullptr;
    // Whatever module of this contact is shown, its rows go, since the contact itself is being
    // removed.
    if (shown && shown->contact == contact) ClearSettingsList(list);
    HTREEITEM selected = TreeView_GetSelection(tree);
    if (selected && AncestorOf(tree, item, selected)) {
        // The selection may be the contact or one of its modules. It goes to the next contact,
        // else the previous one, else "Contacts", before the item is deleted.
        HTREEITEM neighbour = TreeView_GetNextSibling(tree, item);
        if (!neighbour) neighbour = TreeView_GetPrevSibling(tree, item);
        if (!neighbour) neighbour = TreeView_GetParent(tree, item);
        TreeView_SelectItem(tree, neighbour);
    }
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    TreeView_DeleteItem(tree, item);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
}

void FollowModuleRename(HWND tree, HostContact contact, const char* oldName, const char* newName) {
    HWND list = GetDlgItem(GetParent(tree), IDC_SETTINGS);
    const SettingsListData* shown = list ? GetSettingsListData(list) : nullptr;
    // Both names are tested, as the list may still show the old one or already the new one.
    if (ShowsModule(shown, contact, oldName) || ShowsModule(shown, contact, newName))
        FillSettingsList(list, contact, newName);
    // Posted and not sent, so the main window takes it up only after the caller has returned to
    // the message loop.
    PostMessageA(GetParent(tree), WM_MODULESCHANGED, static_cast<WPARAM>(contact), 0);
}

// Answers the control's question whether to draw a button; anything but a real contact gets 0.
void AnswerChildren(HWND, NMTVDISPINFOA* info) {
    if (!(info->item.mask & TVIF_CHILDREN)) return;
    const TreeItemData* data = reinterpret_cast<const TreeItemData*>(info->item.lParam);
    info->item.cChildren = IsContactItem(data) && ContactHoldsModules(data->contact) ? 1 : 0;
    // The tree keeps the answer: it is asked again only when the contact's
    // modules change, or by a rebuild that keeps the item.
    info->item.mask |= TVIF_DI_SETITEM;
    // Noted because the control will not ask again by itself; AskChildrenAgain uses the set to
    // undo the stored answer.
    if (IsContactItem(data)) gAnsweredContacts.insert(data->contact);
}

// Runs before the control opens the item, so modules inserted here appear in the same expansion.
// Collapsing is ignored, and a contact that already has children is not read again. "Settings" is
// passed over, as its contact is 0.
void OnItemExpanding(HWND tree, const NMTREEVIEWA* change) {
    if (!(change->action & TVE_EXPAND)) return;
    HTREEITEM item = change->itemNew.hItem;
    const TreeItemData* data = GetTreeItemData(tree, item);
    if (IsContactItem(data) && !TreeView_GetChild(tree, item)) SyncShownModuleItems(tree, item, data->contact);
}
