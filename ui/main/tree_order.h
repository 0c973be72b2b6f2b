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

// The labels' indices in the order the control gives them when they are
// inserted sorted one by one, in index order.
std::vector<size_t> TreeOrder(const std::vector<std::string>& labels);

// The item after which a new child labelled so goes among the parent's
// children (already in order), found by a binary search over their labels:
// TVI_FIRST when it goes first; where the control's own sorted insert puts it.
HTREEITEM SortedPlace(HWND tree, HTREEITEM parent, const char* label);
