/*
 * Plays a step back or forth through the host, and checks beforehand which settings no longer hold
 * the value the step would expect. A Replayer decodes the records one at a time, in the order the
 * direction asks for, maps their contacts to the handles made so far and applies them. What was
 * carried out is gathered in outcome_.done, what the host refused in outcome_.left. Contacts made
 * on the way extend the handle map, so a record must be resolved after those replayed before it.
 * Only at the end are the two halves remapped and sealed.
 */
#include "undo/replay.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "ops/contact_walk.h"
#include "plugin/host.h"

namespace {

// Module numbers are the step's own, so equal keys of one step name one setting.
struct KeyHash {
    size_t operator()(const SettingKey& key) const {
        // FNV-1a over the name, mixed with the contact and the module.
        size_t hash = 2166136261u;
        for (uint32_t i = 0; i < key.length; ++i) hash = (hash ^ static_cast<unsigned char>(key.name[i])) * 16777619u;
        return hash ^ (static_cast<size_t>(key.contact) * 2654435761u) ^ (static_cast<size_t>(key.module) * 40503u);
    }
};

// Names in records have no ending zero, so the length belongs to the key; it is compared before
// the bytes, which keeps memcmp inside both names.
struct SameKey {
    bool operator()(const SettingKey& a, const SettingKey& b) const {
        return a.contact == b.contact && a.module == b.module && a.length == b.length &&
               memcmp(a.name, b.name, a.length) == 0;
    }
};

// The contacts the step made: undoing it deletes them whole.
std::set<HostContact> AddedContacts(const Step& step) {
    std::set<HostContact> added;
    for (size_t i = 0; i < ChangeCount(step); ++i)
        if (ChangeKindAt(step, i) == ChangeKind::kContactAdded) added.insert(ChangeContactAt(step, i));
    return added;
}

// Both halves of an outcome start with the step's id, time and label, so each still stands for the
// same command.
Step Empty(const Step& like) {
    Step step;
    step.id = like.id;
    step.time = like.time;
    step.label = like.label;
    return step;
}

class Replayer {
public:
    Replayer(Step step, Direction direction, const std::vector<SettingChange>& skip)
        : step_(std::move(step)), direction_(direction) {
        for (const SettingChange& change : skip) skip_.insert(ChangeKey(change));
        outcome_.done = Empty(step_);
        outcome_.left = Empty(step_);
    }

    ReplayOutcome Run() {
        size_t count = ChangeCount(step_);
        if (direction_ == Direction::kUndo) {
            std::set<HostContact> added = AddedContacts(step_);
            // Newest first matters when a setting was changed twice: for A to B, then B to C, the
            // last value written must be A.
            for (size_t i = count; i-- > 0;) Undo(i, added);
        } else {
            for (size_t i = 0; i < count; ++i) Redo(i);
        }
        // Undo gathered its records newest first; the stacks keep them in the order of the command.
        if (direction_ == Direction::kUndo) {
            ReverseChanges(&outcome_.done);
            ReverseChanges(&outcome_.left);
        }
        FollowEverywhere();
        SealStep(&outcome_.done);
        SealStep(&outcome_.left);
        return std::move(outcome_);
    }

private:
    void Keep(Step* step, const Change& change) { AddChange(step, change); }

    void Fail(const Change& change, const SettingChange& setting) {
        Keep(&outcome_.left, change);
        outcome_.failed.push_back(setting);
    }

    bool Skipped(const SettingChange& setting) const { return !skip_.empty() && skip_.count(ChangeKey(setting)); }

    // Writes one side of the change. A skipped setting goes to neither half and so drops out of
    // the step.
    void Setting(Change& change, bool before) {
        const SettingChange& setting = change.setting;
        if (Skipped(setting)) return;
        // With one side absent the setting itself comes or goes, not just its value; the flag is
        // set even if the host then refuses.
        if (!setting.before.present() || !setting.after.present()) outcome_.treeChanged = true;
        const StoredValue& value = before ? setting.before : setting.after;
        if (WriteStored(setting.contact, setting.module.c_str(), setting.name.c_str(), value) == 0) {
            Keep(&outcome_.done, change);
        } else {
            Fail(change, setting);
        }
    }

    // A contact made again: the records still to come are read through the
    // map, everything else is brought up to date once, at the end.
    void Follow(HostContact from, HostContact to) { moved_[from] = to; }

    void Resolve(Change* change) const {
        if (moved_.empty()) return;
        auto resolve = [&](SettingChange* setting) {
            auto found = moved_.find(setting->contact);
            if (found != moved_.end()) setting->contact = found->second;
        };
        resolve(&change->setting);
        for (SettingChange& held : change->held) resolve(&held);
    }

    // The halves belong to this object and not to the journal's stacks, so they are remapped here,
    // and RemapContacts sees to the steps the journal keeps.
    void FollowEverywhere() {
        if (moved_.empty()) return;
        RemapStep(&outcome_.done, moved_);
        RemapStep(&outcome_.left, moved_);
        for (SettingChange& failed : outcome_.failed) {
            auto found = moved_.find(failed.contact);
            if (found != moved_.end()) failed.contact = found->second;
        }
        RemapContacts(moved_);
    }

    void Undo(size_t i, const std::set<HostContact>& added) {
        Change change = ChangeAt(step_, i);
        Resolve(&change);
        switch (change.kind) {
            case ChangeKind::kSetting:
                // A setting the step wrote into a contact it made goes with the contact.
                if (!change.setting.before.present() && added.count(change.setting.contact) &&
                    !Skipped(change.setting)) {
                    // No host call is made here. The record still counts as done, so a redo can
                    // write the value into the contact it makes again.
                    CopyChange(step_, i, &outcome_.done);
                    return;
                }
                Setting(change, true);
                return;
            case ChangeKind::kContactAdded:
                outcome_.treeChanged = true;
                if (DeleteHostContact(change.setting.contact)) {
                    Keep(&outcome_.done, change);
                } else {
                    Fail(change, change.setting);
                }
                return;
            case ChangeKind::kContactDeleted:
                outcome_.treeChanged = true;
                MakeAgain(change);
                return;
        }
    }

    void MakeAgain(const Change& change) {
        HostContact contact = AddHostContact();
        if (!contact) {
            // Without a contact nothing can be written: the record stays whole for another try,
            // and each setting it held is named as failed.
            Keep(&outcome_.left, change);
            for (const SettingChange& held : change.held) outcome_.failed.push_back(held);
            return;
        }
        HostContact old = change.setting.contact;
        // Records older than the delete still name the old handle; from here on Resolve leads them
        // to the new one.
        Follow(old, contact);
        Change made = change;
        made.setting.contact = contact;
        // Only settings the host stores are listed again. With five held and two refused, the done
        // record holds three and the left half gains two records.
        made.held.clear();
        for (SettingChange held : change.held) {
            held.contact = contact;
            if (WriteStored(contact, held.module.c_str(), held.name.c_str(), held.before) == 0) {
                made.held.push_back(held);
            } else {
                // What did not come back stays to be undone as a setting of its own.
                Change missing;
                missing.setting = held;
                Keep(&outcome_.left, missing);
                outcome_.failed.push_back(held);
            }
        }
        Keep(&outcome_.done, made);
    }

    void Redo(size_t i) {
        Change change = ChangeAt(step_, i);
        Resolve(&change);
        switch (change.kind) {
            case ChangeKind::kSetting:
                Setting(change, false);
                return;
            case ChangeKind::kContactAdded: {
                outcome_.treeChanged = true;
                HostContact contact = AddHostContact();
                if (!contact) {
                    Fail(change, change.setting);
                    return;
                }
                // The step's later records name this contact by its old handle, so the map must
                // know the new one before they are replayed.
                Follow(change.setting.contact, contact);
                Change made = change;
                made.setting.contact = contact;
                Keep(&outcome_.done, made);
                return;
            }
            case ChangeKind::kContactDeleted: {
                outcome_.treeChanged = true;
                Change deleted = change;
                // Read afresh and before the delete: the contact may hold other values now than
                // when the step first ran, and the next undo must bring back these.
                deleted.held = ReadContactSettings(change.setting.contact);
                if (DeleteHostContact(change.setting.contact)) {
                    Keep(&outcome_.done, deleted);
                } else {
                    Fail(change, change.setting);
                }
                return;
            }
        }
    }

    Step step_;
    Direction direction_;
    ContactMap moved_;
    std::set<std::string> skip_;
    ReplayOutcome outcome_;
};

}  // namespace

std::vector<SettingChange> FindConflicts(const Step& step, Direction direction) {
    // Undo compares with what the step left last; redo with what it found first.
    size_t count = ChangeCount(step);
    // One entry for each setting, with the index of the record that decides. If record 0 changes A
    // to B and record 4 changes B to C, undo expects C from record 4 and redo expects A from
    // record 0. The keys point into the step's own bytes, so the step must stay unchanged
    // meanwhile.
    std::unordered_map<SettingKey, size_t, KeyHash, SameKey> deciding;
    deciding.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (ChangeKindAt(step, i) != ChangeKind::kSetting) continue;
        SettingKey key = SettingKeyAt(step, i);
        if (direction == Direction::kUndo) {
            // Assignment overwrites, so the last record wins; emplace below keeps the first.
            deciding[key] = i;
        } else {
            deciding.emplace(key, i);
        }
    }
    // The settings are compared in the order the step changed them.
    std::vector<size_t> order;
    order.reserve(deciding.size());
    for (const auto& entry : deciding) order.push_back(entry.second);
    std::sort(order.begin(), order.end());
    std::vector<SettingChange> conflicts;
    for (size_t i : order) {
        Change change = ChangeAt(step, i);
        const SettingChange& setting = change.setting;
        const StoredValue& expected = direction == Direction::kUndo ? setting.after : setting.before;
        StoredValue now = ReadStored(setting.contact, setting.module.c_str(), setting.name.c_str());
        if (!SameValue(now, expected)) conflicts.push_back(setting);
    }
    return conflicts;
}

ReplayOutcome Replay(Step step, Direction direction, const std::vector<SettingChange>& skip) {
    return Replayer(std::move(step), direction, skip).Run();
}
