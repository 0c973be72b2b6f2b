// The module the settings list shows, as the window's thread last set it, and
// the names of its settings that changed since the window last looked.
//
// Threads: the window's thread sets the shown module and takes the queue; the
// setting-changed handler, on whichever thread wrote, queues under the same
// lock and never waits for the window. A change of the shown module drops what
// was queued for the old one, so a queued name always belongs to the module
// shown now and was changed after its fill began.
#pragma once

#include <string>
#include <vector>

#include "plugin/host_api.h"

// The window's thread, before it reads the module's settings for a fill.
void SetShownModule(HostContact contact, const char* module);
// The window's thread, when the list shows no module any more.
void SetNoShownModule();

enum class ShownChange {
    kNotShown,      // the change is of another module: the list is not concerned
    kQueued,        // queued beside others the window has yet to take
    kQueuedFirst,   // the first since the window last took the queue: tell it
};
ShownChange QueueShownChange(HostContact contact, const char* module, const char* setting);

// True when the change is of the module shown and nothing waits in the queue:
// the window's own thread may then apply it at once, in order.
bool ShownAndQueueEmpty(HostContact contact, const char* module);

// The queued names, each once, in the order first queued; the queue is empty after.
std::vector<std::string> TakeShownChanges();
