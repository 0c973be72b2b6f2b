// The main window's side of the setting-changed handler.
#pragma once

#include "db/records.h"

// Brings the settings list up to date for one change when it shows that
// contact's module; true when the change deleted a shown setting. Called on
// the main window's thread only.
bool FollowShownModule(HostContact contact, const SettingWrite& write);
