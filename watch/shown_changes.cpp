/*
 * Keeps one record, the shown module with its queue of changed names, under a mutex held for the
 * length of each call. Setting or clearing the module empties the queue, queueing adds a name only
 * when contact and module match, and taking swaps the names out so that the caller works on them
 * without the lock. The vector gives the order and the set refuses repeats, so both must be
 * emptied together.
 */
#include "watch/shown_changes.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

struct ShownModule {
    bool shown = false;
    HostContact contact = 0;
    std::string module;
    std::vector<std::string> queued;            // in the order first queued
    std::unordered_set<std::string> queuedSet;  // the same names, to queue each once
};

std::mutex gLock;
ShownModule gShown;     // guarded by gLock

// The caller holds gLock; a null module matches nothing.
bool Shows(HostContact contact, const char* module) {
    return gShown.shown && gShown.contact == contact && module && gShown.module == module;
}

void DropQueue() {
    gShown.queued.clear();
    gShown.queuedSet.clear();
}

}  // namespace

void SetShownModule(HostContact contact, const char* module) {
    std::lock_guard<std::mutex> guard(gLock);
    gShown.shown = module != nullptr;
    gShown.contact = contact;
    gShown.module = module ? module : "";
    DropQueue();
}

void SetNoShownModule() {
    std::lock_guard<std::mutex> guard(gLock);
    gShown.shown = false;
    gShown.module.clear();
    DropQueue();
}

ShownChange QueueShownChange(HostContact contact, const char* module, const char* setting) {
    if (!setting) return ShownChange::kNotShown;
    std::lock_guard<std::mutex> guard(gLock);
    if (!Shows(contact, module)) return ShownChange::kNotShown;
    // Read before the insertion: changes a, b, a on an empty queue return kQueuedFirst, kQueued,
    // kQueued.
    bool first = gShown.queued.empty();
    if (gShown.queuedSet.insert(setting).second) gShown.queued.push_back(setting);
    return first ? ShownChange::kQueuedFirst : ShownChange::kQueued;
}

bool ShownAndQueueEmpty(HostContact contact, const char* module) {
    std::lock_guard<std::mutex> guard(gLock);
    return Shows(contact, module) && gShown.queued.empty();
}

std::vector<std::string> TakeShownChanges() {
    std::lock_guard<std::mutex> guard(gLock);
    std::vector<std::string> taken;
    taken.swap(gShown.queued);
    // Names left here would be refused by later insertions and their changes lost.
    gShown.queuedSet.clear();
    return taken;
}
