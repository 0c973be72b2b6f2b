// The real DLL's main window opened on a filled tree, with the items the tree
// tests act on found by their labels.
#pragma once

#include <string>
#include <vector>

#include "tests/support/main_window_fixture.h"
#include "tests/support/tree_reader.h"

class TreeWindowTest : public MainWindowTest {
protected:
    // Opens the window with "Settings" expanded and waits for the tree.
    void OpenOn() {
        hostcall::WriteByte(0, "Korvane", "ExpandSettingsOnOpen", 1);
        window_ = OpenFilled();
        ASSERT_NE(window_, nullptr);
        tree_ = GetDlgItem(window_, IDC_TREE);
        list_ = GetDlgItem(window_, IDC_SETTINGS);
    }
    HTREEITEM Settings() { return ChildNamed(tree_, TVI_ROOT, "Settings").handle; }
    HTREEITEM Contacts() { return ChildNamed(tree_, TVI_ROOT, "Contacts").handle; }
    HTREEITEM Module(HTREEITEM parent, const char* name) { return ChildNamed(tree_, parent, name).handle; }
    std::vector<ShownItem> People() { return Children(tree_, Contacts()); }
    // The first contact's item, shown (its group expanded).
    HTREEITEM ContactItem() {
        TreeView_Expand(tree_, Contacts(), TVE_EXPAND);
        std::vector<ShownItem> people = People();
        return people.empty() ? nullptr : people[0].handle;
    }
    // A module item of the first contact, shown.
    HTREEITEM ContactModule(const char* name) {
        TreeView_Expand(tree_, ContactItem(), TVE_EXPAND);
        return Module(ContactItem(), name);
    }
    int Rows() { return ListView_GetItemCount(list_); }

    HWND window_ = nullptr;
    HWND tree_ = nullptr;
    HWND list_ = nullptr;
};
