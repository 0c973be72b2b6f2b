// The contact and module tree (control 1000 of the main window). The fill
// puts in "Settings" with the NULL contact's modules and "Contacts" with one
// item per contact; a contact's modules are read when it is first expanded
// (ui/main/tree_items.h), and a refill keeps the tree's shape (tree_shape.h)
// and the items that did not change (tree_refresh.h).
//
// Threads: FillTree runs on a worker thread and reaches the windows only by
// messages; it hands the main window batches of items, which the window's own
// thread inserts. One fill works on the tree at a time: every fill takes a
// number when it starts, a newer fill makes older ones stop, and the window
// only applies batches of the newest fill.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "plugin/host_api.h"
#include "ui/main/tree_item_data.h"

// Sent by the fill to the main window: wParam points to a batch of items.
const UINT WM_TREEFILLBATCH = WM_USER + 103;

void FillTree(uintptr_t tree);
// Builds the tree again on a worker, keeping what was expanded, the selection
// and the focus.
void RefreshTree(HWND tree);
// Selects the module item, its contact expanded (and so read) first.
bool SelectModuleItem(HWND tree, HostContact contact, const char* module);
void FreeTreeItemData(HWND tree, HostContact contact);
void DeleteModuleItems(HWND tree, HostContact contact, const char* label);
// Answers a notification of the tree; label-edit answers go to the dialog's result.
void TreeNotify(HWND mainWindow, NMHDR* notification);
LRESULT CALLBACK TreeLabelEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

// The main window's side of the fill.
void ApplyTreeBatch(HWND mainWindow, const void* batch);
// Makes every running fill stop and ignores what it still sends.
void AbandonTreeFills();

// The item whose icon, label or state icon is under the position of the
// message being handled (the pointer when it was sent), or none.
HTREEITEM TreeItemAtMessage(HWND tree);
