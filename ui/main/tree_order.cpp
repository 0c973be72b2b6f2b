#include "ui/main/tree_order.h"

#include <algorithm>

namespace {

const size_t kLabelReadSize = 320;

std::string ItemLabel(HWND tree, HTREEITEM item) {
    char label[kLabelReadSize] = "";
    TVITEMA read = {};
    read.mask = TVIF_TEXT;
    read.hItem = item;
    read.pszText = label;
    read.cchTextMax = static_cast<int>(sizeof label);
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read));
    return label;
}

}  // namespace

// The control compares labels as lstrcmpi does (case-blind, in the user's locale).
int CompareTreeLabels(const char* a, const char* b) { return lstrcmpiA(a, b); }

std::vector<size_t> TreeOrder(const std::vector<std::string>& labels) {
    std::vector<size_t> order(labels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return CompareTreeLabels(labels[a].c_str(), labels[b].c_str()) < 0;
    });
    return order;
}

HTREEITEM SortedPlace(HWND tree, HTREEITEM parent, const char* label) {
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = TreeView_GetChild(tree, parent); child; child = TreeView_GetNextSibling(tree, child))
        children.push_back(child);
    // The first child that goes after the label.
    size_t low = 0, high = children.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (CompareTreeLabels(label, ItemLabel(tree, children[middle]).c_str()) < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low == 0 ? TVI_FIRST : children[low - 1];
}
