// Orders and filters the rows of Korvane's lists (the settings list, the
// compare window). No window here: it builds natively for the sanitizers.
#ifndef KORVANE_UI_LIST_ORDER_H
#define KORVANE_UI_LIST_ORDER_H

#include <cstddef>

// Natural order of names: runs of digits compare by their number ("Item2"
// before "Item10"), other bytes ignoring ASCII case; texts equal that way are
// ordered byte for byte, so only identical texts compare equal. Returns <0, 0
// or >0 as strcmp does.
int NaturalCompare(const char* a, const char* b);

// True when `needle` occurs in `text`, ASCII case ignored. An empty needle
// occurs everywhere.
bool ContainsIgnoringCase(const char* text, const char* needle);

#endif
