#include "ui/main/tree_order.h"

#include <algorithm>

#include "ui/main/tree_item_data.h"

namespace {

std::string ItemLabel(HWND tree, HTREEITEM item) {
    char label[kTreeLabelSize] = "";
    TreeItemData* data = nullptr;
    ReadTreeItem(tree, item, label, sizeof label, &data);
    return label;
}

}  // namespace

// The control compares labels as lstrcmp does: in the user's locale, lower
// case before upper case of the same letter.
int CompareTreeLabels(const char* a, const char* b) { return lstrcmpA(a, b); }

// The control puts a label that compares equal to one already there right
// after the first such sibling: of labels alike, inserted one by one, the
// first stays first and the others follow newest first.
std::vector<size_t> TreeOrder(const std::vector<std::string>& labels) {
    std::vector<size_t> order(labels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return CompareTreeLabels(labels[a].c_str(), labels[b].c_str()) < 0;
    });
    for (size_t start = 0; start < order.size();) {
        size_t end = start + 1;
        while (end < order.size() && CompareTreeLabels(labels[order[start]].c_str(), labels[order[end]].c_str()) == 0)
            ++end;
        if (end - start > 2) std::reverse(order.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                                          order.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    return order;
}

HTREEITEM SortedPlace(HWND tree, HTREEITEM parent, const char* label) {
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = TreeView_GetChild(tree, parent); child; child = TreeView_GetNextSibling(tree, child))
        children.push_back(child);
    // The first child that does not go before the label: after it when the
    // two compare equal, as the control itself does, else before it.
    size_t low = 0, high = children.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (CompareTreeLabels(ItemLabel(tree, children[middle]).c_str(), label) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low < children.size() && CompareTreeLabels(ItemLabel(tree, children[low]).c_str(), label) == 0)
        return children[low];
    return low == 0 ? TVI_FIRST : children[low - 1];
}
