// The tree's image list: its icons by index, and the index of every kind of item.
#pragma once

#include "res/resource.h"

// In index order: the list is made from this table.
const int kTreeIcons[] = {IDI_SETTINGS,        IDI_CLOSED_KNOWN_MODULE, IDI_OPEN_KNOWN_MODULE,
                          IDI_CONTACTS_GROUP,  IDI_UNKNOWN_CONTACT,     IDI_CLOSED_UNKNOWN_MODULE,
                          IDI_OPEN_UNKNOWN_MODULE, IDI_KNOWN_CONTACT};
const int kImageSettings = 0;
const int kImageKnownModule = 1;
const int kImageKnownModuleOpen = 2;
const int kImageContacts = 3;
const int kImageUnknownContact = 4;
const int kImageUnknownModule = 5;
const int kImageUnknownModuleOpen = 6;
const int kImageKnownContact = 7;

inline int ModuleImage(bool known) { return known ? kImageKnownModule : kImageUnknownModule; }
inline int ModuleOpenImage(bool known) { return known ? kImageKnownModuleOpen : kImageUnknownModuleOpen; }
