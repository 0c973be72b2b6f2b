/*
 * Reads an item's record, and its label where a buffer is given, back from the tree with one
 * TVM_GETITEMA message; GetTreeItemData is the same read without a label, null on failure.
 */
#include "ui/main/tree_item_data.h"

bool ReadTreeItem(HWND tree, HTREEITEM item, char* label, size_t size, TreeItemData** data) {
    TVITEMA read = {};
    read.mask = TVIF_PARAM | (label ? TVIF_TEXT : 0);
    read.hItem = item;
    read.pszText = label;
    read.cchTextMax = static_cast<int>(size);
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read))) return false;
    *data = reinterpret_cast<TreeItemData*>(read.lParam);
    return true;
}

TreeItemData* GetTreeItemData(HWND tree, HTREEITEM item) {
    TreeItemData* data = nullptr;
    return ReadTreeItem(tree, item, nullptr, 0, &data) ? data : nullptr;
}
