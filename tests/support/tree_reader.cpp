/*
 * Reads a tree view through its messages and returns plain copies for tests to compare. Children
 * walks one level and relies on ReadShownItem for each item; ChildNamed searches that result by
 * label. The item data is followed as a pointer, so the tree must be in this process and keep
 * TreeItemData in its items.
 */
#include "tests/support/tree_reader.h"

ShownItem ReadShownItem(HWND tree, HTREEITEM item) {
    char text[512] = "";
    TVITEMA read = {};
    read.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM | TVIF_CHILDREN;
    read.hItem = item;
    read.pszText = text;
    read.cchTextMax = sizeof text;
    read.stateMask = TVIS_BOLD | TVIS_EXPANDED;
    ShownItem shown = {};
    shown.handle = item;
    // A null item or a failed read gives the empty record, with just the handle filled in.
    if (!item || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read))) return shown;
    shown.label = text;
    shown.image = read.iImage;
    shown.selectedImage = read.iSelectedImage;
    shown.bold = (read.state & TVIS_BOLD) != 0;
    shown.expanded = (read.state & TVIS_EXPANDED) != 0;
    shown.button = read.cChildren != 0;
    const TreeItemData* data = reinterpret_cast<const TreeItemData*>(read.lParam);
    shown.hasData = data != nullptr;
    // Copied, so the result outlasts the item.
    if (data) shown.data = *data;
    return shown;
}

std::vector<ShownItem> Children(HWND tree, HTREEITEM parent) {
    std::vector<ShownItem> items;
    // TVI_ROOT is a marker and not a real item, so the top level is reached through its first
    // item.
    HTREEITEM child = parent == TVI_ROOT ? TreeView_GetRoot(tree) : TreeView_GetChild(tree, parent);
    for (; child; child = TreeView_GetNextSibling(tree, child)) items.push_back(ReadShownItem(tree, child));
    return items;
}

std::vector<std::string> Labels(const std::vector<ShownItem>& items) {
    std::vector<std::string> labels;
    for (const ShownItem& item : items) labels.push_back(item.label);
    return labels;
}

ShownItem ChildNamed(HWND tree, HTREEITEM parent, const std::string& label) {
    // With equal labels the first wins; no match gives a null handle.
    for (const ShownItem& item : Children(tree, parent))
        if (item.label == label) return item;
    return ShownItem{};
}

int ItemCount(HWND tree) { return static_cast<int>(SendMessageA(tree, TVM_GETCOUNT, 0, 0)); }

void ExpandItem(HWND tree, HTREEITEM item) { SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)); }
