/*
 * Rewrites string settings that contain a given text, going through contacts, then modules, then
 * settings. The module names are listed once and tried on each contact, while setting names are
 * listed anew for each pair of contact and module. BuildReplacedText makes the new value in a
 * single allocation. Counts of rewritten settings add up on the way out; a negative code stops the
 * walk and takes the place of the count.
 */
#include "search/replace.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "db/names.h"
#include "db/read_value.h"
#include "search/search_walk.h"
#include "ops/contact_walk.h"

namespace {

size_t CountOccurrences(const char* value, const char* find, size_t findLength) {
    size_t count = 0;
    // Steps past the whole match, so occurrences never overlap: "aa" is counted once in "aaa". An
    // empty find would never advance, so the caller does not count for it.
    for (const char* p = strstr(value, find); p; p = strstr(p + findLength, find)) ++count;
    return count;
}

// 1 when the setting was rewritten, 0 when it holds no such string or the host
// did not store the new text, or kReplaceOutOfMemory.
int ReplaceInSetting(HostContact contact, const char* module, const char* setting, const char* find,
                     const char* replacement) {
    ReadValue read(contact, module, setting);
    if (!read.ok() || read.value().type != kTypeString || !read.value().text) return 0;
    if (!strstr(read.value().text, find)) return 0;
    char* text = BuildReplacedText(read.value().text, find, replacement);
    if (!text) return kReplaceOutOfMemory;
    // Only a value the host stored counts: the report tells what was rewritten.
    bool stored = WriteSettingValue(contact, module, setting, StringValue(text)) == 0;
    free(text);
    return stored ? 1 : 0;
}

// The number of values rewritten in one module of a contact, or kReplaceOutOfMemory.
int ReplaceInModule(HostContact contact, const char* module, const char* find, const char* replacement) {
    NameList settings;
    int count = 0;
    // A module the contact does not hold lists nothing and is passed over.
    if (ListSettings(contact, module, &settings)) {
        for (const NameNode* node = settings.head; node; node = node->next) {
            int result = ReplaceInSetting(contact, module, node->text, find, replacement);
            if (result < 0) {
                count = kReplaceOutOfMemory;
                break;
            }
            count += result;
        }
    }
    FreeNameList(&settings);
    return count;
}

}  // namespace

char* BuildReplacedText(const char* value, const char* find, const char* replacement) {
    size_t findLength = strlen(find);
    size_t valueLength = strlen(value);
    size_t replacementLength = strlen(replacement);
    size_t count = findLength ? CountOccurrences(value, find, findLength) : 0;
    size_t length = valueLength;
    if (replacementLength > findLength) {
        size_t growth = replacementLength - findLength;
        // Keeps valueLength + count * growth + 1 within size_t; a result too long for that is
        // reported like a failed allocation.
        if (count > (SIZE_MAX - valueLength - 1) / growth) return nullptr;
        length += count * growth;
    } else {
        // Cannot go below zero, because the counted occurrences do not overlap and all lie within
        // value.
        length -= count * (findLength - replacementLength);
    }
    char* text = static_cast<char*>(malloc(length + 1));
    if (!text) return nullptr;
    char* out = text;
    const char* rest = value;
    // Repeats the scan of CountOccurrences, so strstr finds a match on each pass. Replacing "-"
    // with "--" in "a-b-c" gives count 2 and length 5 + 2 * 1 = 7.
    for (size_t i = 0; i < count; ++i) {
        const char* occurrence = strstr(rest, find);
        memcpy(out, rest, static_cast<size_t>(occurrence - rest));
        out += occurrence - rest;
        memcpy(out, replacement, replacementLength);
        out += replacementLength;
        rest = occurrence + findLength;
    }
    memcpy(out, rest, strlen(rest) + 1);
    return text;
}

int ReplaceInStringValues(const char* find, const char* replacement) {
    NameList modules;
    if (!ListModules(&modules)) {
        FreeNameList(&modules);
        return kReplaceNoModuleList;
    }
    int count = 0;
    if (find[0]) {
        for (HostContact contact = FirstContact();; contact = NextContact(contact)) {
            for (const NameNode* module = modules.head; module && count >= 0; module = module->next) {
                int result = ReplaceInModule(contact, module->text, find, replacement);
                // Values rewritten before a failure stay rewritten, though their count is lost.
                count = result < 0 ? result : count + result;
            }
            // Contact 0 ends the walk, but is tested only after its modules are done, so it gets
            // its pass too.
            if (count < 0 || contact == 0) break;
        }
    }
    FreeNameList(&modules);
    return count;
}
