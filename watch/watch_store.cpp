/*
 * Turns the watch list into text and back, and keeps the stored text in step with the list.
 * Storing copies the used entries under the list's lock, formats the copy and writes it to the
 * NULL contact. Loading parses the text, checks each contact against the host's walk and adds the
 * watches through AddWatch, storing again only if one could not be added. The toggle and the
 * removal of all watches change the list first and store it afterwards.
 */
#include "watch/watch_store.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "db/number_text.h"
#include "db/read_value.h"
#include "ops/contact_walk.h"
#include "plugin/host.h"
#include "watch/watch_list.h"
#include "plugin/module_name.h"

namespace {

const char kSetting[] = "Watches";
const char kVersion[] = "W1";

// The parameter is unsigned so that bytes from 0x80 on compare as large values, not negative ones.
// The percent sign is escaped too, or a name holding "%41" would be read back as "A".
bool Escaped(unsigned char c) { return c == '%' || c < 0x20 || c >= 0x7F; }

void AppendEscaped(std::string* text, const std::string& name) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (unsigned char c : name) {
        // Byte 0xE9 splits into 14 and 9 and is written "%E9".
        if (Escaped(c)) {
            *text += '%';
            *text += kDigits[c >> 4];
            *text += kDigits[c & 15];
        } else {
            *text += static_cast<char>(c);
        }
    }
}

// False for a broken escape or a zero byte, which no name holds.
bool ReadName(const std::string& field, std::string* name) {
    name->clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            *name += field[i];
            continue;
        }
        // A digit past the end of the field counts as -1, so a name ending in "%4" is refused
        // rather than read beyond its end.
        int high = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
        int low = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
        *name += static_cast<char>(high * 16 + low);
        // Steps onto the second digit; the loop's own increment then moves past it.
        i += 2;
    }
    return true;
}

// Empty fields are kept: a line ending in a tab yields an empty last field, which the reader of
// the line then refuses as a name.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool ReadContact(const std::string& field, HostContact* contact) {
    // strtoull would accept blanks and a sign, so only digits get through. Ten digits hold the
    // largest 32-bit value, 4294967295; the check below refuses 4294967296 and above.
    if (field.empty() || field.size() > 10 || field.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long long value = strtoull(field.c_str(), nullptr, 10);
    if (value > 0xFFFFFFFFull) return false;
    *contact = static_cast<HostContact>(value);
    return true;
}

// The field count must fit the kind exactly, so an M line with a fourth field is refused. On false
// the watch may be partly filled and must not be used.
bool ReadWatchLine(const std::string& line, StoredWatch* watch) {
    std::vector<std::string> fields = Fields(line);
    if (fields.size() < 3 || !ReadContact(fields[0], &watch->contact)) return false;
    if (fields[1] == "M" && fields.size() == 3) {
        watch->wholeModule = true;
        watch->setting.clear();
    } else if (fields[1] == "S" && fields.size() == 4) {
        watch->wholeModule = false;
        if (!ReadName(fields[3], &watch->setting) || watch->setting.empty()) return false;
    } else {
        return false;
    }
    return ReadName(fields[2], &watch->module) && !watch->module.empty();
}

// The contacts the host's walk meets, walked once and only when a stored
// watch names one: the NULL contact always exists.
std::unordered_set<HostContact> ExistingContacts(const std::vector<StoredWatch>& watches) {
    std::unordered_set<HostContact> contacts;
    bool named = false;
    for (const StoredWatch& watch : watches) named = named || watch.contact != 0;
    // The empty set is enough here, since the loader accepts contact 0 without looking it up.
    if (!named) return contacts;
    for (HostContact contact = FirstContact(); contact; contact = NextContact(contact)) contacts.insert(contact);
    return contacts;
}

// Returns copies, so the lock is released before the text is formatted and written.
std::vector<StoredWatch> CurrentWatches() {
    std::vector<StoredWatch> watches;
    std::lock_guard<std::recursive_mutex> guard(WatchListLock());
    const WatchList& list = Watches();
    for (int i = 0; i < list.count; ++i) {
        const WatchEntry& entry = list.entries[i];
        // Blanked slots are left out, so indexes after a reload can differ from those before.
        if (!entry.module) continue;
        watches.push_back({entry.contact, entry.module, entry.setting ? entry.setting : "", entry.wholeModule != 0});
    }
    return watches;
}

}  // namespace

std::string FormatWatches(const std::vector<StoredWatch>& watches) {
    std::string text = std::string(kVersion) + "\n";
    for (const StoredWatch& watch : watches) {
        text += std::to_string(static_cast<unsigned long>(watch.contact));
        text += watch.wholeModule ? "\tM\t" : "\tS\t";
        AppendEscaped(&text, watch.module);
        if (!watch.wholeModule) {
            text += '\t';
            AppendEscaped(&text, watch.setting);
        }
        text += '\n';
    }
    return text;
}

std::vector<StoredWatch> ParseWatches(const char* text) {
    std::vector<StoredWatch> watches;
    if (!text) return watches;
    std::string all = text;
    size_t end = all.find('\n');
    // A version line without its line feed counts as unreadable, while the last watch line may
    // lack one.
    if (all.substr(0, end) != kVersion || end == std::string::npos) return watches;
    for (size_t start = end + 1; start < all.size();) {
        end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        StoredWatch watch;
        if (ReadWatchLine(line, &watch)) watches.push_back(watch);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return watches;
}

void StoreWatches() { WriteStringSetting(0, kModuleName, kSetting, FormatWatches(CurrentWatches()).c_str()); }

// When an index is given it alone decides what is removed; contact, module and setting are used
// only for adding.
void ToggleStoredWatch(HostContact contact, const char* module, const char* setting, int found) {
    if (found != kNoWatch) {
        RemoveWatch(found);
    } else {
        AddWatch(contact, module, setting);
    }
    StoreWatches();
}

void RemoveAllStoredWatches() {
    RemoveAllWatches();
    // The stored text is then the version line alone, so the next load adds nothing.
    StoreWatches();
}

void LoadStoredWatches() {
    std::vector<StoredWatch> stored;
    {
        // The text is parsed into strings of its own while the read value is still in scope, so
        // nothing refers to it afterwards.
        ReadValue read(0, kModuleName, kSetting);
        if (!read.ok() || read.value().type != kTypeString || !read.value().text) return;
        stored = ParseWatches(read.value().text);
    }
    std::unordered_set<HostContact> existing = ExistingContacts(stored);
    bool dropped = false;
    for (const StoredWatch& watch : stored) {
        // Contact 0 is tested first because the walk never puts it in the set. AddWatch also fails
        // for a setting that cannot be read, so such a watch is dropped even though its contact
        // exists.
        bool added = (watch.contact == 0 || existing.count(watch.contact)) &&
                     AddWatch(watch.contact, watch.module.c_str(), watch.wholeModule ? nullptr : watch.setting.c_str());
        if (!added) dropped = true;
    }
    // Lines the parser skipped do not count as dropped: they stay in the stored text until
    // something else stores the list.
    if (dropped) StoreWatches();
}
