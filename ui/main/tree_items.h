// The tree's items after its fill: a contact's module items, read from the
// host when the contact is first expanded and listed again when an operation
// reports that the contact's modules changed; contact items added and removed
// one at a time. Items added later go to their sorted place. The window's
// thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "plugin/host_api.h"
#include "ui/main/tree_item_data.h"

// A module a contact holds, as its item shows it.
struct ModuleEntry {
    std::string name;
    bool known;
};

// What an inserted item shows and carries.
struct ItemLook {
    const char* label;
    int32_t kind;
    HostContact contact;
    int image;
    int selectedImage;
    bool bold;
    int children;           // 0 none given, 1 a button always, I_CHILDRENCALLBACK asked when drawn
};

// Inserts an item with a new record; none when memory ran out or the tree refused it.
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, HTREEITEM after, const ItemLook& look);

// The contact's label (at most size - 1 characters) and its image.
void TreeContactLabel(HostContact contact, char* label, size_t size, int* image);

// The modules the contact holds settings in, in the tree's order. False when
// the module list could not be read.
bool ReadContactModules(HostContact contact, std::vector<ModuleEntry>* modules);
bool ContactHoldsModules(HostContact contact);

// The contacts' items by contact: kept as they are inserted and deleted, so
// that an item is found without walking the tree. With each item its label
// and image as inserted, and when it was inserted: a rebuild compares them
// with the database without asking the control item by item (the control
// looks every item a message names up among all its items).
struct ContactItemRecord {
    HTREEITEM item;
    std::string label;
    int image;              // -1 when not known: the item was found, not inserted here
    unsigned long inserted; // rises with every insert
};
void RememberContactItem(HostContact contact, HTREEITEM item);
void RememberContactItem(HostContact contact, HTREEITEM item, const char* label, int image);
const ContactItemRecord* ContactItemOf(HostContact contact);
std::vector<std::pair<HostContact, ContactItemRecord>> ContactItemRecords();
void ForgetContactItem(HostContact contact, HTREEITEM item);
void ForgetAllContactItems();
// The contacts whose module items were read since the fill: the only ones
// that can be expanded.
std::vector<HostContact> OpenedContacts();

// "Settings" and "Contacts"; none while the tree has no such item.
HTREEITEM SettingsItem(HWND tree);
HTREEITEM ContactsItem(HWND tree);
// The contact's item ("Settings" for the NULL contact), or none.
HTREEITEM FindContactItem(HWND tree, HostContact contact);
// The child of the parent labelled exactly so, or none.
HTREEITEM FindChildLabelled(HWND tree, HTREEITEM parent, const char* label);

// Makes the item's module items those the database holds now: items of
// modules that are gone are deleted, the others kept as they are, missing
// ones inserted in their sorted place. A selection among them stays on its
// module, or goes to the contact when the module is gone. The caller
// suspends the tree's redrawing; SyncShownModuleItems does it itself.
void SyncModuleItems(HWND tree, HTREEITEM contactItem, HostContact contact);
void SyncShownModuleItems(HWND tree, HTREEITEM contactItem, HostContact contact);
// A collapsed contact's module items go and it is as if never expanded: its
// modules are read again when it is next expanded, its button asked again.
void CloseContactItem(HWND tree, HTREEITEM item, HostContact contact);
// The contacts whose expand button the control keeps from an answer (they
// were drawn) and whose modules were not read: the control asks them again.
void AskChildrenAgain(HWND tree);
// Fills the contact's module items when they were never read, and expands it.
// The contact's item, or none.
HTREEITEM ExpandContact(HWND tree, HostContact contact);
// After an operation changed the contact's modules: lists them again where
// the tree shows them, or lets the expand button be decided anew.
void FollowModulesChanged(HWND tree, HostContact contact);
// A new contact's item, in its sorted place under "Contacts"; none when the tree has none.
HTREEITEM AddContactItem(HWND tree, HostContact contact);
// Deletes a deleted contact's item; a selection in it goes to its neighbour.
void RemoveContactItem(HWND tree, HTREEITEM item, HostContact contact);
// After RenameModule moved the contact's module: the list follows at once, the
// items once the tree has taken the edited label.
void FollowModuleRename(HWND tree, HostContact contact, const char* oldName, const char* newName);

// Answers the tree's question whether a contact item has children.
void AnswerChildren(HWND tree, NMTVDISPINFOA* info);
// The tree is about to expand an item: a contact's modules are read the first time.
void OnItemExpanding(HWND tree, const NMTREEVIEWA* change);
