// The journal of Korvane's own changes: one step per user action, kept for
// the host's session in memory only, bounded by the "UndoMemoryMiB"
// preference (the oldest steps go first).
//
// Threads: steps are opened, closed, undone and redone on the main window's
// thread. A write is recorded only on the thread that opened the step, so
// what other plug-ins and workers write meanwhile stays out of it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "undo/step.h"

const char kUndoMemorySetting[] = "UndoMemoryMiB";
const uint32_t kDefaultUndoMemoryMiB = 64;
const uint32_t kMinUndoMemoryMiB = 1;
const uint32_t kMaxUndoMemoryMiB = 1024;   // a 32-bit process holds no more

// The preference's value in MiB kept within its limits.
uint32_t ClampUndoMemoryMiB(uint32_t mebibytes);
// The bound in bytes, as the preference in "Korvane" says (its limits enforced).
size_t UndoMemoryBound();

// Opens a step around one command; a step opened inside another joins it.
// The label is shown as it is (already translated). A step that recorded
// nothing leaves no trace.
class UndoStep {
public:
    explicit UndoStep(const std::string& label);
    ~UndoStep();
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

    // Names the step anew, for labels that count what the command did.
    void Relabel(const std::string& label);
    // The settings recorded so far.
    size_t Settings() const;
    // Room for about this many changes, so a long step is not moved as it grows.
    void Expect(size_t changes);

private:
    bool outermost_;
};

// True while a step is open on this thread.
bool JournalRecording();

// Records one setting's write or delete at the shared write helpers: the
// value before is read when the entry is made, the value after is given when
// the host has stored the change. Outside a step it does nothing.
class JournalEntry {
public:
    JournalEntry(HostContact contact, const char* module, const char* setting);
    // The host stored the write of this value (none: the delete).
    void Done(const SettingValue* after);

private:
    bool recording_;
    HostContact contact_;
    const char* module_;
    const char* setting_;
    StoredValue before_;
};

// A contact the host has just made within the open step.
void JournalContactAdded(HostContact contact);
// Everything a contact holds, read before its delete.
std::vector<SettingChange> ReadContactSettings(HostContact contact);
// A contact the host has just deleted, with what it held.
void JournalContactDeleted(HostContact contact, std::vector<SettingChange> held);

// The two stacks, newest last.
const std::vector<Step>& UndoSteps();
const std::vector<Step>& RedoSteps();
// A step can be taken when there is one and it was kept whole.
bool CanUndo();
bool CanRedo();

enum class Direction { kUndo, kRedo };

// Takes the newest step of one stack off it (the caller replays it).
Step TakeStep(Direction direction);
// Puts what a replay did onto the other stack, what it did not do back
// onto the same one; empty steps are dropped.
void FinishReplay(Direction direction, Step done, Step left);
// Contacts made again have new handles: every step follows them.
void RemapContacts(const ContactMap& moved);
// The bytes the kept steps take.
size_t JournalBytes();
// Called on the main window's thread whenever steps come, go or move
// between the stacks (the history window refills); none to stop.
void SetJournalListener(void (*listener)());

// Forgets every step (the plug-in unloading, or a test starting afresh).
void ClearJournal();
