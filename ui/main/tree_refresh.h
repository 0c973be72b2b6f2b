// A rebuild of a tree that already holds a fill's items: the contact items
// whose label and image are still those the database gives stay as they are
// (the same items, with their expanded state and selection), the others are
// deleted and the new ones inserted in their place, so that the tree ends as
// a fresh fill leaves it. The control looks up every item a message names
// among all of its items and deletes an item by searching and moving its
// whole item array, so deleting every contact and inserting them again costs
// more the more contacts there are, and would be done in one message; here
// only what changed is touched, a part at a time.
//
// The window's thread only. The fill sends the contacts in the tree's order,
// then asks for parts until the rebuild has finished.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "plugin/host_api.h"

struct RefreshedContact {
    HostContact contact;
    std::string label;
    int image;
    bool alike;         // the tree ranks the label alike with a neighbour's
};

// Starts a rebuild over the items the tree holds; what an earlier one had
// not finished is dropped (the tree is left consistent after every part).
void BeginTreeRefresh();
bool TreeRefreshRunning();
void AddRefreshedContact(RefreshedContact contact);
// Once every contact was added: does a part of what is left, with the
// tree's redrawing suspended. True when the rebuild has finished: the
// contacts' items are those of the database, in order; the modules of
// expanded contacts read again, those of collapsed ones dropped.
bool StepTreeRefresh(HWND tree);
void AbandonTreeRefresh();
