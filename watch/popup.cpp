// The pop-up of a changed watched setting: title from the contact, message
// from the value read now, colour and timeout from the plug-in's preferences.
// Runs on whichever thread wrote the setting; it touches no window itself.
#include "watch/popup.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "plugin/worker.h"
#include "res/resource.h"
#include "plugin/module_name.h"
#include "watch/popup_pacing.h"
#include "watch/watch_list.h"

namespace {

const uint32_t kDefaultColour = 0x000000FF;     // red
const uint32_t kDefaultDelay = 3;                // seconds

const char kByteFormat[] = "Database Setting Changed: \nModule: \"%s\" , Setting: \"%s\"\nNew Value: (BYTE) %d";
const char kWordFormat[] = "Database Setting Changed: \nModule: \"%s\" , Setting: \"%s\"\nNew Value: (WORD) %d";
const char kDwordFormat[] = "Database Setting Changed: \nModule: \"%s\" , Setting: \"%s\"\nNew Value: (DWORD) 0x%X";
const char kStringFormat[] = "Database Setting Changed: \nModule: \"%s\" , Setting: \"%s\"\nNew Value: \"%s\"";
const char kChangesFormat[] = " (%d changes)";
const char kSummaryFormat[] = "%d more changes to watched settings";

// The language pack's form of a message format, unless it asks for other
// arguments than the English one: such a format would read past them.
const char* TranslatedFormat(const char* format) { return CheckedFormat(Translate(format), format); }

// The text a host service answered, or none for 0 and a missing service.
const char* HostText(HostResult result) {
    if (result == 0 || result == kServiceNotFound) return nullptr;
    return reinterpret_cast<const char*>(result);
}

// "Settings" for the NULL contact; "name (protocol)" for a contact, or just
// the name when the host knows no protocol for it.
void FormatTitle(HostContact contact, char* title, size_t size) {
    if (contact == 0) {
        FormatText(title, size, "%s", Translate("Settings"));
        return;
    }
    // The display name may live in a buffer the next call reuses: copy it first.
    const char* shown = HostText(CallHostService("CList/GetContactDisplayName", contact, 0));
    FormatText(title, size, "%s", shown ? shown : "");
    const char* protocol = HostText(CallHostService("Proto/GetContactBaseProto", contact, 0));
    if (!protocol || !protocol[0]) return;
    char name[kPopupTextSize];
    FormatText(name, sizeof name, "%s", title);
    FormatText(title, size, "%s (%s)", name, protocol);
}

// False for a type without a message.
bool FormatChangeMessage(const SettingValue& value, const char* module, const char* setting, char* message,
                   size_t size) {
    switch (value.type) {
        case kTypeByte:
            FormatText(message, size, TranslatedFormat(kByteFormat), module, setting,
                       static_cast<int>(value.byteValue));
            return true;
        case kTypeWord:
            FormatText(message, size, TranslatedFormat(kWordFormat), module, setting,
                       static_cast<int>(value.wordValue));
            return true;
        case kTypeDword:
            FormatText(message, size, TranslatedFormat(kDwordFormat), module, setting,
                       static_cast<unsigned>(value.dwordValue));
            return true;
        case kTypeString:
            FormatText(message, size, TranslatedFormat(kStringFormat), module, setting,
                       value.text ? value.text : "");
            return true;
        default:
            return false;
    }
}

// Icon, colour and timeout as the preferences say; texts empty.
void StartRecord(HostContact contact, PopupRecord* record) {
    memset(record, 0, sizeof *record);
    record->contact = contact;
    record->icon = LoadIconA(gPlugin.instance, MAKEINTRESOURCEA(IDI_MAIN));
    record->background = ReadNumberSetting(0, kModuleName, "PopupColour", kDefaultColour);
    uint32_t delay = ReadNumberSetting(0, kModuleName, "PopupDelay", kDefaultDelay);
    record->timeout = delay == 0 ? kPopupStays : static_cast<int32_t>(delay);
}

void AppendChanges(char* title, size_t size, int changes) {
    size_t used = strlen(title);
    if (used + 1 >= size) return;
    FormatText(title + used, size - used, TranslatedFormat(kChangesFormat), changes);
}

void ShowSummaryPopup(int changes) {
    PopupRecord record;
    StartRecord(0, &record);
    FormatText(record.title, sizeof record.title, "%s", Translate("Korvane"));
    FormatText(record.message, sizeof record.message, TranslatedFormat(kSummaryFormat), changes);
    CallHostService("PopUp/AddPopUpEx", reinterpret_cast<HostWParam>(&record), 0);
}

// The pacer: its state, and the worker that raises the pop-ups that wait.
// The worker runs while any pop-up waits and ends when none does.
std::mutex gPacingLock;
std::condition_variable gPacingWake;
PopupPacing gPacing;            // guarded by gPacingLock
bool gPacerRunning = false;     // guarded by gPacingLock
bool gPacingStopped = true;     // guarded by gPacingLock
uint64_t gPacerWakesAt = 0;     // guarded by gPacingLock; 0 while it is awake

uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RaiseDue(const std::vector<PopupDue>& due, int summary) {
    if (due.empty() && summary == 0) return;
    if (!PopUpsOn()) return;
    for (const PopupDue& popup : due) {
        // A watch removed while its pop-up waited raises nothing.
        if (FindWatchOfChange(popup.key.contact, popup.key.module.c_str(), popup.key.setting.c_str()) == kNoWatch)
            continue;
        ShowChangePopup(popup.key.contact, popup.key.module.c_str(), popup.key.setting.c_str(), popup.changes);
    }
    if (summary > 0) ShowSummaryPopup(summary);
}

void PacePopups(uintptr_t) {
    std::unique_lock<std::mutex> lock(gPacingLock);
    while (!gPacingStopped) {
        std::vector<PopupDue> due;
        int summary = 0;
        uint64_t now = NowMs();
        uint64_t next = TakeDuePopups(&gPacing, now, &due, &summary);
        if (!due.empty() || summary > 0) {
            // The host is called without the lock: writers never wait for a pop-up.
            lock.unlock();
            RaiseDue(due, summary);
            lock.lock();
            continue;
        }
        if (next == 0) break;
        gPacerWakesAt = next;
        gPacingWake.wait_for(lock, std::chrono::milliseconds(next - now));
        gPacerWakesAt = 0;
    }
    gPacerRunning = false;
}

}  // namespace

bool PopUpsOn() { return ReadNumberSetting(0, kModuleName, "UsePopUps", 0) != 0; }

void ShowChangePopup(HostContact contact, const char* module, const char* setting, int changes) {
    if (!module || !setting) return;
    PopupRecord record;
    StartRecord(contact, &record);
    FormatTitle(contact, record.title, sizeof record.title);
    if (changes > 1) AppendChanges(record.title, sizeof record.title, changes);
    {
        ReadValue read(contact, module, setting);
        if (!read.ok() || !FormatChangeMessage(read.value(), module, setting, record.message, sizeof record.message))
            return;
    }
    CallHostService("PopUp/AddPopUpEx", reinterpret_cast<HostWParam>(&record), 0);
}

void RaiseChangePopup(HostContact contact, const char* module, const char* setting) {
    if (!module || !setting) return;
    PopupKey key = {contact, module, setting};
    bool now = false;
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(gPacingLock);
        if (gPacingStopped) return;
        uint64_t at = NowMs();
        now = NotePopupChange(&gPacing, key, at);
        if (!now) {
            start = !gPacerRunning;
            gPacerRunning = true;
            // A sleeping pacer is woken only when this change falls due before it would wake.
            if (!start && gPacerWakesAt != 0 && NextPopupDue(gPacing, at) < gPacerWakesAt) gPacingWake.notify_all();
        }
    }
    if (now) {
        ShowChangePopup(contact, module, setting);
        return;
    }
    if (start && StartWorker(PacePopups, 0, 0) == static_cast<uintptr_t>(-1)) {
        std::lock_guard<std::mutex> guard(gPacingLock);
        gPacerRunning = false;
    }
}

void StartPopupPacing() {
    std::lock_guard<std::mutex> guard(gPacingLock);
    gPacing = PopupPacing();
    gPacingStopped = false;
}

void StopPopupPacing() {
    std::lock_guard<std::mutex> guard(gPacingLock);
    gPacingStopped = true;
    gPacing = PopupPacing();
    gPacingWake.notify_all();
}
