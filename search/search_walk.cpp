/*
 * Tests module names, setting names and values against one pattern and passes each match to the
 * sink's callbacks as it is found. The calls nest by contact, module and setting, and share one
 * Walk that carries the running count. A stop or a failure travels back up as a return value, so
 * each name list is freed by the function that had it filled.
 */
#include "search/search_walk.h"

#include "db/names.h"
#include "db/read_value.h"
#include "ops/contact_walk.h"
#include "plugin/host.h"

namespace {

enum ContactEnd { kContactDone, kContactAbandoned, kContactFailed };

struct Walk {
    const SearchPattern& pattern;
    const SearchSink& sink;
    int found;
};

void Hit(Walk* walk, HostContact contact, const char* module, const char* setting, int32_t kind) {
    ++walk->found;
    walk->sink.found(walk->sink.user, contact, module, setting, kind);
}

void SearchSettings(Walk* walk, HostContact contact, const char* module, const NameList& settings) {
    uint32_t options = walk->pattern.options;
    for (const NameNode* node = settings.head; node; node = node->next) {
        if ((options & kSearchSettingNames) && MatchesText(walk->pattern, node->text))
            Hit(walk, contact, module, node->text, kFoundSettingName);
        // Name and value are tested apart: a setting that matches in both gives two hits and adds
        // 2 to the count.
        if (!(options & kSearchSettingValues)) continue;
        ReadValue read(contact, module, node->text);
        if (read.ok() && MatchesValue(walk->pattern, read.value()))
            Hit(walk, contact, module, node->text, kFoundSettingValue);
    }
}

// False when the settings could not be listed. A module that the contact no
// longer holds (emptied since it was tested) is passed over, not an error.
bool SearchModule(Walk* walk, HostContact contact, const char* module) {
    uint32_t options = walk->pattern.options;
    if ((options & kSearchModuleNames) && MatchesText(walk->pattern, module))
        Hit(walk, contact, module, "", kFoundModule);
    // A search for module names alone ends here and never lists settings.
    if (!(options & (kSearchSettingNames | kSearchSettingValues))) return true;
    NameList settings;
    bool listed = ListSettings(contact, module, &settings);
    if (listed) SearchSettings(walk, contact, module, settings);
    // Only a failed listing that yielded no names can pass as emptied; one that broke off after
    // some names is an error.
    bool emptied = !listed && !settings.head && ModuleIsEmpty(contact, module);
    FreeNameList(&settings);
    return listed || emptied;
}

ContactEnd SearchContact(Walk* walk, HostContact contact, const NameList& modules) {
    for (const NameNode* module = modules.head; module; module = module->next) {
        if (walk->sink.abandoned(walk->sink.user)) return kContactAbandoned;
        // The module list serves all contacts, so without this test a module name would be
        // reported for contacts that don't hold it.
        if (ModuleIsEmpty(contact, module->text)) continue;
        if (!SearchModule(walk, contact, module->text)) return kContactFailed;
    }
    walk->sink.contactDone(walk->sink.user, contact);
    return kContactDone;
}

}  // namespace

SearchOutcome SearchDatabase(const SearchPattern& pattern, const SearchSink& sink, int* found) {
    Walk walk{pattern, sink, 0};
    NameList modules;
    SearchOutcome outcome = kSearchEnded;
    if (!ListModules(&modules)) {
        outcome = kSearchNoModuleList;
    } else {
        for (HostContact contact = FirstContact();; contact = NextContact(contact)) {
            if (!sink.keepSearching(sink.user)) break;
            ContactEnd end = SearchContact(&walk, contact, modules);
            if (end == kContactFailed) outcome = kSearchNoSettingList;
            // Handle 0 is the NULL contact and also ends the loop, so it is tested only after that
            // contact was searched. An abandoned walk leaves the outcome at kSearchEnded.
            if (end != kContactDone || contact == 0) break;
        }
    }
    FreeNameList(&modules);
    *found = walk.found;
    return outcome;
}
