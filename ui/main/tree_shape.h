// The tree's shape across a rebuild: which items were expanded, which item was
// selected, what the list showed and which control had the keyboard focus.
// The window's thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "plugin/host_api.h"

struct TreeShape {
    bool settingsExpanded = false;
    bool contactsExpanded = false;
    std::vector<HostContact> expanded;      // contacts whose items were expanded
    // The selection: a module of a contact, a contact, or one of the two top items.
    bool selected = false;
    bool selectedContacts = false;          // the "Contacts" item itself
    HostContact contact = 0;
    std::string module;                     // empty when a contact item was selected
    std::vector<HostContact> neighbours;    // the selected contact's next, then previous sibling
    bool listShowedModule = false;          // the list showed the selected module
    HWND focus = nullptr;                   // a control of the main window, or none
};

TreeShape SaveTreeShape(HWND tree);
// Expands what was expanded and still exists, selects the item that was
// selected (or the nearest that is left: its contact, then a neighbour), shows
// it, and gives the focus back.
void RestoreTreeShape(HWND tree, const TreeShape& shape);
