// Reads the main window's tree back as the user sees it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/main/tree.h"

struct ShownItem {
    HTREEITEM handle;
    std::string label;
    int image;
    int selectedImage;
    bool bold;
    bool expanded;
    bool button;            // shows an expand button
    TreeItemData data;      // kind and contact
    bool hasData;
};

ShownItem ReadShownItem(HWND tree, HTREEITEM item);
std::vector<ShownItem> Children(HWND tree, HTREEITEM parent);   // TVI_ROOT for the top
std::vector<std::string> Labels(const std::vector<ShownItem>& items);
// The first child of the parent with this label, or a null handle.
ShownItem ChildNamed(HWND tree, HTREEITEM parent, const std::string& label);
int ItemCount(HWND tree);
// Expands the item as a click on its button does; a contact's modules are
// read into the tree the first time.
void ExpandItem(HWND tree, HTREEITEM item);
