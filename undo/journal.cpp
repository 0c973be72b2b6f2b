#include "undo/journal.h"

#include <atomic>
#include <unordered_set>
#include <thread>
#include <utility>

#include "db/names.h"
#include "db/read_value.h"
#include "plugin/host.h"
#include "plugin/module_name.h"

namespace {

const size_t kMebibyte = 1024 * 1024;

struct Journal {
    std::vector<Step> undo;
    std::vector<Step> redo;
    size_t bytes = 0;           // of both stacks
    Step open;
    size_t openBound = 0;       // the bound taken when the open step began
    // Contacts the open step made: what they held before is known to be nothing.
    std::unordered_set<HostContact> openAdded;
    HostContact lastAdded = 0;  // the one made last: an import writes its settings next
    int depth = 0;
    uint64_t nextId = 1;
};

Journal gJournal;
void (*gListener)() = nullptr;

void Tell() {
    if (gListener) gListener();
}
// Read by writers on any thread to tell whether they are inside the open step.
std::atomic<bool> gOpen{false};
std::atomic<std::thread::id> gOwner{std::thread::id()};

size_t StackBytes(const std::vector<Step>& steps) {
    size_t bytes = 0;
    for (const Step& step : steps) bytes += step.bytes;
    return bytes;
}

void Recount() { gJournal.bytes = StackBytes(gJournal.undo) + StackBytes(gJournal.redo); }

// Steps that go beyond the bound are forgotten oldest first: the oldest
// redo steps (farthest from now) before the oldest undo steps.
void KeepWithinBound(size_t bound) {
    Recount();
    while (gJournal.bytes > bound && !gJournal.redo.empty()) {
        gJournal.bytes -= gJournal.redo.front().bytes;
        gJournal.redo.erase(gJournal.redo.begin());
    }
    while (gJournal.bytes > bound && !gJournal.undo.empty()) {
        gJournal.bytes -= gJournal.undo.front().bytes;
        gJournal.undo.erase(gJournal.undo.begin());
    }
}

// A step that grows beyond the bound while it records cannot be undone truly
// when kept in part: its records are dropped, and it stays as a mark only.
void KeepOpenWithinBound() {
    Step& open = gJournal.open;
    if (open.bytes <= gJournal.openBound) return;
    open.tooLarge = true;
    DropChanges(&open);
}

void Add(const Change& change) {
    if (gJournal.open.tooLarge) return;
    AddChange(&gJournal.open, change);
    KeepOpenWithinBound();
}

void CloseOpenStep() {
    Step step = std::move(gJournal.open);
    gJournal.open = Step();
    gJournal.openAdded.clear();
    gJournal.lastAdded = 0;
    if (!step.tooLarge && !HasChanges(step)) return;
    step.id = gJournal.nextId++;
    if (step.tooLarge) step.label += " (" + std::string(Translate("cannot be undone (too large)")) + ")";
    step.time = time(nullptr);
    SealStep(&step);
    gJournal.redo.clear();
    // Nothing older than a step that cannot be undone can be undone either.
    if (step.tooLarge) gJournal.undo.clear();
    gJournal.undo.push_back(std::move(step));
    KeepWithinBound(gJournal.openBound);
    Tell();
}

bool MadeByOpenStep(HostContact contact) {
    if (contact == 0) return false;
    return contact == gJournal.lastAdded || gJournal.openAdded.count(contact) != 0;
}

void RemapStack(std::vector<Step>* steps, const ContactMap& moved) {
    for (Step& step : *steps) RemapStep(&step, moved);
}

}  // namespace

uint32_t ClampUndoMemoryMiB(uint32_t mebibytes) {
    if (mebibytes < kMinUndoMemoryMiB) return kMinUndoMemoryMiB;
    if (mebibytes > kMaxUndoMemoryMiB) return kMaxUndoMemoryMiB;
    return mebibytes;
}

size_t UndoMemoryBound() {
    uint32_t mebibytes = ReadNumberSetting(0, kModuleName, kUndoMemorySetting, kDefaultUndoMemoryMiB);
    return static_cast<size_t>(ClampUndoMemoryMiB(mebibytes)) * kMebibyte;
}

UndoStep::UndoStep(const std::string& label) : outermost_(gJournal.depth == 0) {
    if (outermost_) {
        gJournal.open = Step();
        gJournal.open.label = label;
        gJournal.openBound = UndoMemoryBound();
        gOwner.store(std::this_thread::get_id());
        gOpen.store(true);
    }
    ++gJournal.depth;
}

UndoStep::~UndoStep() {
    if (--gJournal.depth > 0) return;
    gOpen.store(false);
    gOwner.store(std::thread::id());
    CloseOpenStep();
}

void UndoStep::Relabel(const std::string& label) {
    if (outermost_) gJournal.open.label = label;
}

size_t UndoStep::Settings() const { return SettingCount(gJournal.open); }

void UndoStep::Expect(size_t changes) {
    // Never more than the bound could hold anyway.
    size_t most = gJournal.openBound / kSmallestRecordBytes;
    if (outermost_) ExpectChanges(&gJournal.open, changes < most ? changes : most);
}

bool JournalRecording() { return gOpen.load() && gOwner.load() == std::this_thread::get_id(); }

JournalEntry::JournalEntry(HostContact contact, const char* module, const char* setting)
    : recording_(JournalRecording() && !gJournal.open.tooLarge), contact_(contact), module_(module),
      setting_(setting) {
    // A contact the step made held nothing before it: no read is needed.
    if (recording_ && !MadeByOpenStep(contact)) before_ = ReadStored(contact, module, setting);
}

void JournalEntry::Done(const SettingValue* after) {
    if (!recording_) return;
    // Deleting what was not there changes nothing.
    if (!after && !before_.present()) return;
    if (gJournal.open.tooLarge) return;
    AddSettingWrite(&gJournal.open, contact_, module_, setting_, before_, after);
    KeepOpenWithinBound();
}

void JournalContactAdded(HostContact contact) {
    if (!JournalRecording()) return;
    Change change;
    change.kind = ChangeKind::kContactAdded;
    change.setting.contact = contact;
    gJournal.openAdded.insert(contact);
    gJournal.lastAdded = contact;
    Add(change);
}

std::vector<SettingChange> ReadContactSettings(HostContact contact) {
    std::vector<SettingChange> held;
    NameList modules;
    if (ListModules(&modules)) {
        for (const NameNode* module = modules.head; module; module = module->next) {
            NameList settings;
            if (ListSettings(contact, module->text, &settings))
                for (const NameNode* node = settings.head; node; node = node->next) {
                    SettingChange setting;
                    setting.contact = contact;
                    setting.module = module->text;
                    setting.name = node->text;
                    setting.before = ReadStored(contact, module->text, node->text);
                    if (setting.before.present()) held.push_back(std::move(setting));
                }
            FreeNameList(&settings);
        }
    }
    FreeNameList(&modules);
    return held;
}

void JournalContactDeleted(HostContact contact, std::vector<SettingChange> held) {
    if (!JournalRecording()) return;
    Change change;
    change.kind = ChangeKind::kContactDeleted;
    change.setting.contact = contact;
    change.held = std::move(held);
    Add(change);
}

const std::vector<Step>& UndoSteps() { return gJournal.undo; }
const std::vector<Step>& RedoSteps() { return gJournal.redo; }

bool CanUndo() { return !gJournal.undo.empty() && !gJournal.undo.back().tooLarge; }
bool CanRedo() { return !gJournal.redo.empty(); }

Step TakeStep(Direction direction) {
    std::vector<Step>& stack = direction == Direction::kUndo ? gJournal.undo : gJournal.redo;
    Step step = std::move(stack.back());
    stack.pop_back();
    Recount();
    return step;
}

void FinishReplay(Direction direction, Step done, Step left) {
    std::vector<Step>& same = direction == Direction::kUndo ? gJournal.undo : gJournal.redo;
    std::vector<Step>& other = direction == Direction::kUndo ? gJournal.redo : gJournal.undo;
    if (HasChanges(left)) same.push_back(std::move(left));
    if (HasChanges(done)) other.push_back(std::move(done));
    KeepWithinBound(UndoMemoryBound());
    Tell();
}

void RemapContacts(const ContactMap& moved) {
    if (moved.empty()) return;
    RemapStack(&gJournal.undo, moved);
    RemapStack(&gJournal.redo, moved);
}

size_t JournalBytes() { return gJournal.bytes; }

void SetJournalListener(void (*listener)()) { gListener = listener; }

void ClearJournal() {
    gJournal.undo.clear();
    gJournal.redo.clear();
    gJournal.bytes = 0;
    Tell();
}
