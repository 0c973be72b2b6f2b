/*
 * Collects changes to the compared settings in a list behind one lock, from whichever thread
 * writes, until the window takes them. FollowSides sets what is watched, NoteCompareChange adds to
 * the list and wakes the window, and TakeNotedChanges empties it.
 */
#include "compare/compare_follow.h"

#include <windows.h>

#include <mutex>

#include "compare/compare_window.h"

namespace {

struct Followed {
    HWND window = nullptr;
    CompareSide sides[2];
    int count = 0;
    std::vector<NotedChange> changes;
};

std::mutex gLock;
Followed gFollowed;

}  // namespace

void FollowSides(void* window, const CompareSide* left, const CompareSide* right) {
    std::lock_guard<std::mutex> guard(gLock);
    gFollowed.window = static_cast<HWND>(window);
    gFollowed.count = 0;
    // Changes noted for the previous sides are dropped.
    gFollowed.changes.clear();
    for (const CompareSide* side : {left, right})
        if (side && side->kind != kSideFile) gFollowed.sides[gFollowed.count++] = *side;
}

void NoteCompareChange(HostContact contact, const char* module, const char* setting) {
    HWND window;
    {
        std::lock_guard<std::mutex> guard(gLock);
        bool covered = false;
        for (int i = 0; i < gFollowed.count; ++i) covered = covered || SideCovers(gFollowed.sides[i], contact, module);
        if (!covered || !gFollowed.window) return;
        gFollowed.changes.push_back(NotedChange{contact, module, setting});
        // More than one means a message for this list was already due.
        if (gFollowed.changes.size() != 1) return;
        window = gFollowed.window;
    }
    // Posted after the lock is released, without waiting for the window's thread.
    PostMessageA(window, WM_COMPARECHANGES, 0, 0);
}

std::vector<NotedChange> TakeNotedChanges() {
    std::lock_guard<std::mutex> guard(gLock);
    std::vector<NotedChange> taken;
    // Leaves the list empty, so the next change posts again.
    taken.swap(gFollowed.changes);
    return taken;
}
