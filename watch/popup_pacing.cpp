#include "watch/popup_pacing.h"

#include <algorithm>
#include <tuple>

namespace {

// Once more settings than this are remembered, the quiet ones are forgotten:
// they behave as new.
const size_t kForgetAbove = 256;

void Prune(PopupPacing* pacing, uint64_t now) {
    while (!pacing->raised.empty() && pacing->raised.front() + kPopupSpacingMs <= now) pacing->raised.pop_front();
}

// Places of the last second each kind of pop-up may fill: the setting changed
// last, waiting, may take the last one; the summary the one before; a change
// raised at once and the other waiting settings leave both free.
const size_t kLastPlaces = kPopupsPerSecond;
const size_t kSummaryPlaces = kPopupsPerSecond - 1;
const size_t kOtherPlaces = kPopupsPerSecond - 2;

bool Quiet(const PopupPacing::Setting& setting, uint64_t now) {
    return !setting.shown || setting.lastShown + kPopupSpacingMs <= now;
}

void Raise(PopupPacing* pacing, PopupPacing::Setting* setting, uint64_t now) {
    setting->lastShown = now;
    setting->shown = true;
    setting->pending = 0;
    pacing->raised.push_back(now);
}

void ForgetQuiet(PopupPacing* pacing, uint64_t now) {
    for (auto it = pacing->settings.begin(); it != pacing->settings.end();) {
        if (it->second.pending == 0 && Quiet(it->second, now) && !(it->first == pacing->last)) {
            it = pacing->settings.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

bool PopupKey::operator<(const PopupKey& other) const {
    return std::tie(contact, module, setting) < std::tie(other.contact, other.module, other.setting);
}

bool PopupKey::operator==(const PopupKey& other) const {
    return contact == other.contact && module == other.module && setting == other.setting;
}

bool NotePopupChange(PopupPacing* pacing, const PopupKey& key, uint64_t now) {
    Prune(pacing, now);
    if (pacing->settings.size() > kForgetAbove) ForgetQuiet(pacing, now);
    pacing->last = key;
    pacing->anyChange = true;
    PopupPacing::Setting& setting = pacing->settings[key];
    if (setting.pending == 0 && Quiet(setting, now) && pacing->raised.size() < kOtherPlaces) {
        Raise(pacing, &setting, now);
        return true;
    }
    ++setting.pending;
    return false;
}

uint64_t TakeDuePopups(PopupPacing* pacing, uint64_t now, std::vector<PopupDue>* due, int* summary) {
    Prune(pacing, now);
    *summary = 0;
    // The setting changed last first: it is the one the user waits to see.
    auto last = pacing->anyChange ? pacing->settings.find(pacing->last) : pacing->settings.end();
    if (last != pacing->settings.end() && last->second.pending > 0 && Quiet(last->second, now) &&
        pacing->raised.size() < kLastPlaces) {
        due->push_back({last->first, last->second.pending});
        Raise(pacing, &last->second, now);
    }
    // Then the summary of what could not be shown, before other settings take the places.
    bool summaryQuiet = !pacing->summaryShown || pacing->lastSummary + kPopupSpacingMs <= now;
    if (pacing->summarised > 0 && summaryQuiet && pacing->raised.size() < kSummaryPlaces) {
        *summary = pacing->summarised;
        pacing->summarised = 0;
        pacing->lastSummary = now;
        pacing->summaryShown = true;
        pacing->raised.push_back(now);
    }
    for (auto& entry : pacing->settings) {
        PopupPacing::Setting& setting = entry.second;
        if (setting.pending == 0 || !Quiet(setting, now) || entry.first == pacing->last) continue;
        if (pacing->raised.size() < kOtherPlaces) {
            due->push_back({entry.first, setting.pending});
            Raise(pacing, &setting, now);
        } else {
            pacing->summarised += setting.pending;
            setting.pending = 0;
        }
    }
    return NextPopupDue(*pacing, now);
}

uint64_t NextPopupDue(const PopupPacing& pacing, uint64_t now) {
    // The next moment anything may change: a setting's second ends, or a
    // place of the last second frees.
    uint64_t next = 0;
    auto consider = [&](uint64_t at) {
        if (at <= now) at = now + 1;
        if (next == 0 || at < next) next = at;
    };
    uint64_t placeFrees = pacing.raised.empty() ? now : pacing.raised.front() + kPopupSpacingMs;
    for (const auto& entry : pacing.settings) {
        const PopupPacing::Setting& setting = entry.second;
        if (setting.pending == 0) continue;
        consider(std::max(setting.shown ? setting.lastShown + kPopupSpacingMs : now, placeFrees));
    }
    if (pacing.summarised > 0)
        consider(std::max(pacing.summaryShown ? pacing.lastSummary + kPopupSpacingMs : now, placeFrees));
    return next;
}
