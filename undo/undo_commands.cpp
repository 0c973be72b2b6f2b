/*
 * Takes the newest step off the journal, replays it backwards or forwards, and hands the outcome
 * back to the journal. The menu texts, the keys and the history all rest on one routine,
 * UndoOrRedo, with the direction choosing the list, the wording and the key. Conflicts are looked
 * for and asked about while the step is still in the journal, so cancelling leaves it as it was.
 * Only then is the step taken, replayed and finished, and failures are reported last. The
 * remaining helpers turn settings and labels into text for message boxes and menu items.
 */
#include "undo/undo_commands.h"

#include <string>
#include <vector>

#include "db/value_text.h"
#include "ops/contact_label.h"
#include "plugin/host.h"
#include "res/resource.h"
#include "ui/main/main_messages.h"
#include "undo/label.h"
#include "undo/replay.h"

namespace {

// Ctrl with a letter types that letter's place in the alphabet as a control character: Z is the
// 26th, Y the 25th.
const WPARAM kCtrlZ = 26;
const WPARAM kCtrlY = 25;
// How many settings a question or a report names before it only counts.
const size_t kNamedSettings = 5;
const size_t kMessageSize = 4096;

// The count is a %s because GroupedCount supplies it as text; the arguments are the count first,
// then the names.
const char kUndoConflictFormat[] = "%s settings were changed by someone else after this step:\r\n%s\r\nYes: undo the step except those settings.\r\nNo: undo all of it.\r\nCancel: undo nothing.";
const char kRedoConflictFormat[] = "%s settings were changed by someone else after this step was undone:\r\n%s\r\nYes: redo the step except those settings.\r\nNo: redo all of it.\r\nCancel: redo nothing.";
const char kUndoFailedFormat[] = "These settings were not restored; they stay to be undone:\r\n%s";
const char kRedoFailedFormat[] = "These settings were not written again; they stay to be redone:\r\n%s";

// The settings named one a line, the rest counted.
std::string NameSome(const std::vector<SettingChange>& settings) {
    std::string names;
    // With seven settings, five get a line each and the last line counts the other 2; with exactly
    // five there is no counting line.
    for (size_t i = 0; i < settings.size() && i < kNamedSettings; ++i) names += DescribeSetting(settings[i]) + "\r\n";
    if (settings.size() > kNamedSettings)
        names += UndoLabel("and %s more", GroupedCount(settings.size() - kNamedSettings).c_str()) + "\r\n";
    return names;
}

enum class Answer { kExceptThose, kAll, kCancel };

Answer AskAboutConflicts(HWND owner, const std::vector<SettingChange>& conflicts, Direction direction) {
    const char* original = direction == Direction::kUndo ? kUndoConflictFormat : kRedoConflictFormat;
    char question[kMessageSize];
    FormatText(question, sizeof question, CheckedFormat(Translate(original), original),
               GroupedCount(conflicts.size()).c_str(), NameSome(conflicts).c_str());
    const char* title = direction == Direction::kUndo ? Translate("Undo") : Translate("Redo");
    switch (MessageBoxA(owner, question, title, MB_YESNOCANCEL | MB_ICONWARNING)) {
        case IDYES: return Answer::kExceptThose;
        case IDNO: return Answer::kAll;
        // Closing the box, or a box that could not be shown (result 0), counts as Cancel, so
        // nothing is replayed without a clear answer.
        default: return Answer::kCancel;
    }
}

void ReportFailures(HWND owner, const std::vector<SettingChange>& failed, Direction direction) {
    const char* original = direction == Direction::kUndo ? kUndoFailedFormat : kRedoFailedFormat;
    char report[kMessageSize];
    FormatText(report, sizeof report, CheckedFormat(Translate(original), original), NameSome(failed).c_str());
    MessageBoxA(owner, report, direction == Direction::kUndo ? Translate("Undo") : Translate("Redo"),
                MB_OK | MB_ICONERROR);
}

// Null when that list is empty. The newest step is at the back, and the pointer is meant for use
// before the journal changes.
const Step* Newest(Direction direction) {
    const std::vector<Step>& steps = direction == Direction::kUndo ? UndoSteps() : RedoSteps();
    return steps.empty() ? nullptr : &steps.back();
}

// A label in a menu item: "&" would underline the next letter.
std::string MenuText(const std::string& label) {
    std::string text;
    for (char c : label) {
        // Doubled, the sign is shown as itself: "A&B" becomes "A&&B" and appears as "A&B".
        if (c == '&') text += '&';
        text += c;
    }
    return text;
}

void SetItem(HMENU popup, UINT command, const std::string& text, bool enabled) {
    MENUITEMINFOA item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING | MIIM_STATE;
    item.dwTypeData = const_cast<char*>(text.c_str());
    item.fState = enabled ? MFS_ENABLED : MFS_GRAYED;
    // FALSE means the item is found by its command identifier, not its position.
    SetMenuItemInfoA(popup, command, FALSE, &item);
}

}  // namespace

std::string ContactText(HostContact contact) {
    if (contact == 0) return Translate("Settings");
    char label[kContactLabelSize];
    ContactLabel(contact, label, sizeof label);
    return label;
}

std::string DescribeSetting(const SettingChange& setting) {
    return ContactText(setting.contact) + " / " + setting.module + " / " + setting.name;
}

bool UndoOrRedo(HWND owner, Direction direction) {
    if (!(direction == Direction::kUndo ? CanUndo() : CanRedo())) return false;
    std::vector<SettingChange> skip = FindConflicts(*Newest(direction), direction);
    if (!skip.empty()) {
        Answer answer = AskAboutConflicts(owner, skip, direction);
        if (answer == Answer::kCancel) return false;
        // An empty skip list makes the replay cover the conflicting settings too.
        if (answer == Answer::kAll) skip.clear();
    }
    ReplayOutcome outcome = Replay(TakeStep(direction), direction, skip);
    std::vector<SettingChange> failed = std::move(outcome.failed);
    bool treeChanged = outcome.treeChanged;
    FinishReplay(direction, std::move(outcome.done), std::move(outcome.left));
    // The journal's listener has refilled the history window.
    if (treeChanged) ReportTreeRebuild();
    // The box waits for the user, so it comes after the journal and the tree are up to date.
    if (!failed.empty()) ReportFailures(owner, failed, direction);
    return failed.empty();
}

void UndoToStep(HWND owner, uint64_t id) {
    while (CanUndo()) {
        // Compared before the undo, which takes this step off the list. With steps 3, 5 and 8 and
        // id 5, step 8 is undone, then 5, and 3 stays.
        bool chosen = UndoSteps().back().id == id;
        if (!UndoOrRedo(owner, Direction::kUndo) || chosen) return;
    }
}

namespace {

// "&Undo <label>", or "&Undo" with no step, and the key after a tab.
std::string ItemText(Direction direction) {
    const Step* step = Newest(direction);
    bool undo = direction == Direction::kUndo;
    std::string text;
    if (step) {
        std::string label = MenuText(step->label);
        text = undo ? UndoLabel("&Undo %s", label.c_str()) : UndoLabel("&Redo %s", label.c_str());
    } else {
        text = undo ? Translate("&Undo") : Translate("&Redo");
    }
    // The tab puts the key's name in the menu's right-hand column; it is only text, the key itself
    // being handled in HandleUndoKey.
    return text + (undo ? "\tCtrl+Z" : "\tCtrl+Y");
}

}  // namespace

void UpdateEditMenu(HMENU popup) {
    SetItem(popup, ID_EDIT_UNDO, ItemText(Direction::kUndo), CanUndo());
    SetItem(popup, ID_EDIT_REDO, ItemText(Direction::kRedo), CanRedo());
}

bool HandleUndoKey(HWND mainWindow, UINT message, WPARAM character) {
    if (message != WM_CHAR || (character != kCtrlZ && character != kCtrlY)) return false;
    // The result is ignored: the character counts as handled even when there was nothing to undo
    // or the user cancelled.
    UndoOrRedo(mainWindow, character == kCtrlZ ? Direction::kUndo : Direction::kRedo);
    return true;
}
