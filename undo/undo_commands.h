// The Undo and Redo commands of the main window's "&Edit" pop-up and of the
// keys Ctrl+Z and Ctrl+Y, with the question asked when someone else changed
// a step's settings, and the report of settings the host did not restore.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "undo/journal.h"

// Undoes or redoes the newest step. False when nothing was taken, the user
// cancelled, or some setting was not restored.
bool UndoOrRedo(HWND owner, Direction direction);
// Undoes every step down to the one with this id, that one included; stops
// at the first that is cancelled or not restored whole.
void UndoToStep(HWND owner, uint64_t id);
// Names the pop-up's Undo and Redo items after the steps they would take,
// and greys them when there is none.
void UpdateEditMenu(HMENU popup);
// Ctrl+Z and Ctrl+Y, as the characters they type (26 and 25), in the tree
// and the settings list. True when the character was one of them.
bool HandleUndoKey(HWND mainWindow, UINT message, WPARAM character);
// The label of a contact as the tree shows it ("Settings" for the NULL contact).
std::string ContactText(HostContact contact);
// The text that names a setting of a step: contact, module and name.
std::string DescribeSetting(const SettingChange& setting);
