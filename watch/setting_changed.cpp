// Handler of "DB/Contact/SettingChanged": keeps the main window's settings
// list current for the module it shows, and for a watched setting refills the
// watch window and raises a pop-up.
//
// Threads: it runs on whichever thread wrote the setting, and decides from
// the plug-in's own state only (the module the list shows, the watch list),
// never by asking a window: the list takes the change from a queue
// (ui/main/list_follow.h), the watch window's refill is posted, and pop-ups are
// paced (watch/popup_pacing.h). It holds the watch list's lock only while it
// looks for a matching watch.
#include <windows.h>

#include "compare/compare_follow.h"
#include "plugin/state.h"
#include "ui/main/list_follow.h"
#include "watch/popup.h"
#include "watch/watch_list.h"
#include "watch/watch_window.h"

int OnSettingChanged(HostWParam wParam, HostLParam lParam) {
    const SettingWrite* write = reinterpret_cast<const SettingWrite*>(lParam);
    if (!write || !write->module || !write->setting) return 0;
    HostContact contact = static_cast<HostContact>(wParam);
    NoteCompareChange(contact, write->module, write->setting);
    // The deletion of a shown setting ends the handling there.
    if (FollowShownChange(contact, write->module, write->setting) && write->value.type == kTypeDeleted) return 0;
    bool popUps = PopUpsOn();
    if (!gPlugin.watchWindow && !popUps) return 0;
    if (FindWatchOfChange(contact, write->module, write->setting) == kNoWatch) return 0;
    if (popUps) RaiseChangePopup(contact, write->module, write->setting);
    RequestWatchRefill();
    return 0;
}
