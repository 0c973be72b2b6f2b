#include "ui/main/tree_refresh.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <utility>
#include <vector>

#include "res/resource.h"
#include "ui/main/settings_list.h"
#include "ui/main/tree_item_data.h"
#include "ui/main/tree_items.h"

namespace {

// A part ends once it has taken this long, so that the window answers
// between parts; the time is looked at every few items.
const auto kPartTime = std::chrono::milliseconds(20);
const size_t kItemsBetweenLooks = 16;

enum class Stage { None, Gathering, Deleting, Inserting, Finishing };

struct Refresh {
    Stage stage = Stage::None;
    std::vector<RefreshedContact> contacts;     // in the tree's order
    std::vector<HTREEITEM> kept;                // per contact: its item, when it stays
    size_t afterLastKept = 0;                   // contacts from here on are appended
    std::vector<std::pair<HostContact, HTREEITEM>> deletions;   // the oldest items first
    size_t next = 0;                            // into deletions, then into contacts
    HTREEITEM previous = nullptr;               // the next insert goes after it
};

Refresh gRefresh;

// An item stays when it shows what the database gives now. Of labels the tree
// ranks alike, the order depends on how they came in: those are inserted anew.
// Kept items keep their order: their labels differ, and both the tree and the
// new list are in the control's order of labels.
void Plan() {
    std::unordered_set<HostContact> keeping;
    gRefresh.kept.assign(gRefresh.contacts.size(), nullptr);
    gRefresh.afterLastKept = 0;
    for (size_t i = 0; i < gRefresh.contacts.size(); ++i) {
        const RefreshedContact& wanted = gRefresh.contacts[i];
        const ContactItemRecord* record = ContactItemOf(wanted.contact);
        if (!record || wanted.alike || record->image != wanted.image || record->label != wanted.label) continue;
        if (!keeping.insert(wanted.contact).second) continue;
        gRefresh.kept[i] = record->item;
        gRefresh.afterLastKept = i + 1;
    }
    // The control finds an item by searching its array from the start and
    // closes the gap behind it: the items inserted first go first. (Measured
    // under Wine, the order changes little: each delete costs some 20 to 30
    // us whatever its place, far more than the control's own loop spends on
    // an item when it deletes a whole subtree: a refresh deletes what changed.)
    std::vector<std::pair<HostContact, ContactItemRecord>> records = ContactItemRecords();
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return a.second.inserted < b.second.inserted; });
    gRefresh.deletions.clear();
    for (const auto& record : records)
        if (!keeping.count(record.first)) gRefresh.deletions.emplace_back(record.first, record.second.item);
    gRefresh.next = 0;
    gRefresh.previous = nullptr;
}

class PartClock {
public:
    PartClock() : start_(std::chrono::steady_clock::now()) {}
    bool Over() {
        if (++count_ % kItemsBetweenLooks != 0) return false;
        return std::chrono::steady_clock::now() - start_ >= kPartTime;
    }

private:
    std::chrono::steady_clock::time_point start_;
    size_t count_ = 0;
};

// An item is deleted only while the tree still holds it as that contact's:
// a handle of an item deleted meanwhile may name a newer one.
void DeleteContactItem(HWND tree, HostContact contact, HTREEITEM item) {
    const ContactItemRecord* record = ContactItemOf(contact);
    if (record && record->item == item) TreeView_DeleteItem(tree, item);
}

bool DeleteOld(HWND tree, PartClock* clock) {
    for (; gRefresh.next < gRefresh.deletions.size(); ++gRefresh.next) {
        if (clock->Over()) return false;
        DeleteContactItem(tree, gRefresh.deletions[gRefresh.next].first, gRefresh.deletions[gRefresh.next].second);
    }
    gRefresh.next = 0;
    return true;
}

bool InsertNew(HWND tree, PartClock* clock) {
    HTREEITEM contacts = ContactsItem(tree);
    if (!contacts) return true;
    for (; gRefresh.next < gRefresh.contacts.size(); ++gRefresh.next) {
        if (clock->Over()) return false;
        const RefreshedContact& wanted = gRefresh.contacts[gRefresh.next];
        HTREEITEM kept = gRefresh.kept[gRefresh.next];
        const ContactItemRecord* record = ContactItemOf(wanted.contact);
        if (kept && record && record->item == kept) {
            gRefresh.previous = kept;
            continue;
        }
        // An item a command put in meanwhile makes way for the one in order.
        if (record) DeleteContactItem(tree, wanted.contact, record->item);
        HTREEITEM after = gRefresh.next >= gRefresh.afterLastKept ? TVI_LAST
                          : gRefresh.previous                    ? gRefresh.previous
                                                                 : TVI_FIRST;
        ItemLook look{wanted.label.c_str(), kItemContact, wanted.contact, wanted.image, wanted.image, false,
                      I_CHILDRENCALLBACK};
        HTREEITEM item = InsertTreeItem(tree, contacts, after, look);
        if (!item) continue;
        RememberContactItem(wanted.contact, item, wanted.label.c_str(), wanted.image);
        gRefresh.previous = item;
    }
    return true;
}

// The modules as a fresh fill shows them: read again where the user sees
// them, left to be read on the next expand elsewhere.
void Finish(HWND tree) {
    if (HTREEITEM settings = SettingsItem(tree)) SyncModuleItems(tree, settings, 0);
    for (HostContact contact : OpenedContacts()) {
        HTREEITEM item = FindContactItem(tree, contact);
        if (!item) continue;
        if (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) {
            SyncModuleItems(tree, item, contact);
        } else {
            CloseContactItem(tree, item, contact);
        }
    }
    AskChildrenAgain(tree);
    // A list shown meanwhile of a contact that is gone would edit nothing.
    HWND list = GetDlgItem(GetParent(tree), IDC_SETTINGS);
    const SettingsListData* shown = list ? GetSettingsListData(list) : nullptr;
    if (shown && shown->module && shown->contact != 0 && !ContactItemOf(shown->contact)) ClearSettingsList(list);
}

bool Step(HWND tree) {
    PartClock clock;
    if (gRefresh.stage == Stage::Gathering) {
        Plan();
        gRefresh.stage = Stage::Deleting;
    }
    if (gRefresh.stage == Stage::Deleting) {
        if (!DeleteOld(tree, &clock)) return false;
        gRefresh.stage = Stage::Inserting;
    }
    if (gRefresh.stage == Stage::Inserting) {
        if (!InsertNew(tree, &clock)) return false;
        gRefresh.stage = Stage::Finishing;
    }
    if (gRefresh.stage == Stage::Finishing) Finish(tree);
    AbandonTreeRefresh();
    return true;
}

}  // namespace

void BeginTreeRefresh() {
    AbandonTreeRefresh();
    gRefresh.stage = Stage::Gathering;
}

bool TreeRefreshRunning() { return gRefresh.stage != Stage::None; }

void AddRefreshedContact(RefreshedContact contact) {
    if (gRefresh.stage == Stage::Gathering) gRefresh.contacts.push_back(std::move(contact));
}

bool StepTreeRefresh(HWND tree) {
    if (gRefresh.stage == Stage::None) return true;
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    bool finished = Step(tree);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
    return finished;
}

void AbandonTreeRefresh() { gRefresh = Refresh(); }
