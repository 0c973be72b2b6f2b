#include "undo/journal.h"

#include <atomic>
#include <unordered_set>
#include <thread>
#include <utility>

#include "db/names.h"
#include "db/read_value.h"
#include "plugin/host.h"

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

void Add(Change change) {
    Step& open = gJournal.open;
    if (open.tooLarge) return;
    open.bytes += ChangeBytes(change);
    open.changes.push_back(std::move(change));
    if (open.bytes > gJournal.openBound) {
        // Kept in part, the step could not be undone truly: it is kept as a mark only.
        open.tooLarge = true;
        open.changes.clear();
        open.changes.shrink_to_fit();
        open.bytes = 0;
    }
}

void CloseOpenStep() {
    Step step = std::move(gJournal.open);
    gJournal.open = Step();
    gJournal.openAdded.clear();
    if (!step.tooLarge && step.changes.empty()) return;
    step.id = gJournal.nextId++;
    if (step.tooLarge) step.label += " (" + std::string(Translate("cannot be undone (too large)")) + ")";
    step.time = time(nullptr);
    gJournal.redo.clear();
    // Nothing older than a step that cannot be undone can be undone either.
    if (step.tooLarge) gJournal.undo.clear();
    gJournal.undo.push_back(std::move(step));
    KeepWithinBound(gJournal.openBound);
    Tell();
}

void RemapStack(std::vector<Step>* steps, const ContactMap& moved) {
    for (Step& step : *steps) RemapStep(&step, moved);
}

}  // namespace

size_t UndoMemoryBound() {
    uint32_t mebibytes = ReadNumberSetting(0, kUndoModule, kUndoMemorySetting, kDefaultUndoMemoryMiB);
    if (mebibytes < kMinUndoMemoryMiB) mebibytes = kMinUndoMemoryMiB;
    if (mebibytes > kMaxUndoMemoryMiB) mebibytes = kMaxUndoMemoryMiB;
    return static_cast<size_t>(mebibytes) * kMebibyte;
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
    size_t most = gJournal.openBound / sizeof(Change);
    if (outermost_) gJournal.open.changes.reserve(changes < most ? changes : most);
}

bool JournalRecording() { return gOpen.load() && gOwner.load() == std::this_thread::get_id(); }

JournalEntry::JournalEntry(HostContact contact, const char* module, const char* setting)
    : recording_(JournalRecording() && !gJournal.open.tooLarge), contact_(contact), module_(module),
      setting_(setting) {
    // A contact the step made held nothing before it: no read is needed.
    if (recording_ && !(contact != 0 && gJournal.openAdded.count(contact)))
        before_ = ReadStored(contact, module, setting);
}

void JournalEntry::Done(const SettingValue* after) {
    if (!recording_) return;
    // Deleting what was not there changes nothing.
    if (!after && !before_.present()) return;
    Change change;
    change.setting.contact = contact_;
    change.setting.module = module_ ? module_ : "";
    change.setting.name = setting_ ? setting_ : "";
    change.setting.before = std::move(before_);
    if (after) change.setting.after = StoreValue(*after);
    Add(std::move(change));
}

void JournalContactAdded(HostContact contact) {
    if (!JournalRecording()) return;
    Change change;
    change.kind = ChangeKind::kContactAdded;
    change.setting.contact = contact;
    gJournal.openAdded.insert(contact);
    Add(std::move(change));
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
    Add(std::move(change));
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
    if (!left.changes.empty()) same.push_back(std::move(left));
    if (!done.changes.empty()) other.push_back(std::move(done));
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
