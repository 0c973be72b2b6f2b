// The record every item of the tree carries, and reading an item back.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>

#include "plugin/host_api.h"

enum : int32_t {
    kItemContacts = 0,
    kItemContact = 1,        // "Settings" is the contact item of the NULL contact
    kItemKnownModule = 2,
    kItemUnknownModule = 3,
};

struct TreeItemData {
    int32_t kind;
    HostContact contact;
};

inline bool IsModuleItem(const TreeItemData* data) { return data && (data->kind & 2); }

const size_t kTreeLabelSize = 320;
const size_t kTreeWalkLabelSize = 264;

TreeItemData* GetTreeItemData(HWND tree, HTREEITEM item);
// The item's label (at most size - 1 characters; none when label is none) and
// record; false when the tree does not know the item.
bool ReadTreeItem(HWND tree, HTREEITEM item, char* label, size_t size, TreeItemData** data);
