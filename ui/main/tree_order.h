// The order of the tree's siblings: the order the tree control itself gives
// labels it sorts, so that items put in place by the plug-in stand exactly
// where the control would have put them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

// Below zero when a goes before b, zero when the tree ranks them alike.
int CompareTreeLabels(const char* a, const char* b);

// Sorts the labels' indices in the tree's order; labels the tree ranks alike
// keep their order, as they do when the control inserts them one by one.
std::vector<size_t> TreeOrder(const std::vector<std::string>& labels);

// The item after which a new child labelled so goes among the parent's
// children (already in order), found by a binary search over their labels:
// TVI_FIRST when it goes first. Alike labels stay in insertion order.
HTREEITEM SortedPlace(HWND tree, HTREEITEM parent, const char* label);
