// Helpers for driving the plug-in's windows as a user would.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "plugin/host_api.h"

// The top-level dialog of this thread with this caption, or none.
HWND FindDialog(const std::string& caption);
int CountDialogs(const std::string& caption);

// The window's outer rectangle, and a control's rectangle in its parent's client.
RECT OuterRect(HWND window);
RECT ChildRect(HWND parent, int control);

// Holds a key down through the input queue, as a finger on the key does.
void KeyDown(WORD key);
void KeyUp(WORD key);

// The pointer goes to the point (the window's client coordinates) and the right
// button goes down and up there, as a user's right click; the window's own
// hit tests then find the point through the pointer and the message.
void RightClickAt(HWND window, POINT point);
// The same on the middle of a tree item's label.
bool RightClickTreeItem(HWND tree, HTREEITEM item);

// A list view's cell text (up to 1023 characters).
std::string ListCell(HWND list, int row, int column);
// The row whose first cell reads this, as the list view itself finds a text
// (LVM_FINDITEM, case aside), or -1.
int FindListRow(HWND list, const char* name);
// The middle of a list view's cell (the list's client coordinates), where a
// user's click on it lands.
POINT ListCellCentre(HWND list, int row, int column);
// The edit box shown over a list view's cell, or none.
HWND ShownListEditor(HWND list);

// A double click as the mouse makes it (down, up, the second down and up)
// at a point of the control's client area, sent, then the messages that
// follow pumped.
void DoubleClickAt(HWND control, POINT at);
// The same posted, for a double click that opens a modal window: the pump
// runs it.
void PostDoubleClickAt(HWND control, POINT at);
// A double click a few pixels into a list box's line.
void DoubleClickListBoxLine(HWND listBox, int line);

// The main window selects the contact's module and shows its settings, as a
// jump from Find does (sent; nothing pumped).
void JumpToModule(HWND mainWindow, HostContact contact, const char* module);

// Posts a command and pumps until it has been handled.
void PostCommandAndPump(HWND window, int command);

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Describe(const RECT& r);
