#include "undo/step_text.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "transfer/settings_text.h"

namespace {

const char kLineEnd[] = "\r\n";

// The before-values of one contact, by module in the order first met.
struct ContactValues {
    std::vector<std::string> modules;
    std::map<std::string, std::vector<const SettingChange*>> settings;
};

void Take(std::map<HostContact, ContactValues>* byContact, std::vector<HostContact>* order,
          const SettingChange& change, std::set<std::string>* seen) {
    // Only a setting's first change in the step tells what it was before:
    // one absent then is left out, whatever later changes in the step say.
    if (!seen->insert(ChangeKey(change)).second || !change.before.present()) return;
    if (!byContact->count(change.contact)) order->push_back(change.contact);
    ContactValues& values = (*byContact)[change.contact];
    if (!values.settings.count(change.module)) values.modules.push_back(change.module);
    values.settings[change.module].push_back(&change);
}

}  // namespace

bool WriteStepBeforeValues(const Step& step, FILE* file) {
    std::map<HostContact, ContactValues> byContact;
    std::vector<HostContact> order;
    std::set<std::string> seen;
    // The records are copied out once: the lists below point into the copies.
    std::vector<Change> changes(ChangeCount(step));
    for (size_t i = 0; i < changes.size(); ++i) changes[i] = ChangeAt(step, i);
    for (const Change& change : changes) {
        if (change.kind == ChangeKind::kSetting) Take(&byContact, &order, change.setting, &seen);
        for (const SettingChange& held : change.held) Take(&byContact, &order, held, &seen);
    }
    for (HostContact contact : order) {
        if (contact == 0) {
            fputs("Settings", file);
            fputs(kLineEnd, file);
        } else {
            WriteContactHeader(contact, file);
        }
        const ContactValues& values = byContact[contact];
        for (const std::string& module : values.modules) {
            fputs("[", file);
            fputs(module.c_str(), file);
            fputs("]", file);
            fputs(kLineEnd, file);
            for (const SettingChange* setting : values.settings.at(module))
                WriteSettingLine(setting->name.c_str(), ValueRecord(setting->before), file);
            fputs(kLineEnd, file);
        }
        fputs(kLineEnd, file);
    }
    return !ferror(file);
}
