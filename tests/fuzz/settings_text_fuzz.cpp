// libFuzzer target of the settings text reader, built natively by clang with
// AddressSanitizer and UndefinedBehaviorSanitizer (./dev fuzz). Each input is
// imported into an empty database of our host's core, as a file's bytes would
// be (NULs, 1A bytes, byte-order marks and all); what that made is exported and imported again into an empty database,
// which must then hold the same settings. So the reader meets any bytes, the
// writer meets whatever names and values the reader lets in, and a text the
// writer cannot carry back (a header line hidden in a label, a name cut short)
// is a finding too. The reader for callers that take the settings themselves
// (VisitSettingsText, the compare window's file side) reads the same input
// and must agree with the import: every setting it hands over is the one the
// import left in that contact (the last line of a name wins in both), the
// import left nothing it did not hand over, and it names one block per
// contact the import added. BLOB lines are left out of the agreement (the
// visitor reads them whether or not the import does), and so are names
// longer than the database holds (the import's write fails). The seeds in
// tests/fuzz/corpus are exports written by ExportToFile (a module, a
// contact, the NULL contact's modules, an entire database with every type,
// long names and line breaks in strings, BLOB lines
// with and without their last space, malformed BLOB runs, a 1A byte and a NUL
// inside values, a UTF-8 mark, UTF-16 text); the agreement is checked only on
// text the zero-terminated visitor takes as the import does (no NUL, no mark);
// settings_text.dict holds the format's tokens.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "host/database.h"
#include "host/host_services.h"
#include "host/services.h"
#include "plugin/host.h"
#include "transfer/settings_text.h"

namespace {

struct DumpState {
    std::vector<std::string>* lines;
    HostContact contact;
    size_t index;
    const char* module;
};

int DumpSetting(const char* setting, HostLParam user) {
    DumpState* state = reinterpret_cast<DumpState*>(user);
    SettingValue value{};
    if (host::DbGetSetting(state->contact, state->module, setting, &value) != 0) return 0;
    std::string line = std::to_string(state->index) + "/" + state->module + "/" + setting + "=" +
                       std::to_string(value.type) + ":";
    switch (value.type) {
        case kTypeByte: line += std::to_string(value.byteValue); break;
        case kTypeWord: line += std::to_string(value.wordValue); break;
        case kTypeDword: line += std::to_string(value.dwordValue); break;
        case kTypeString: line += value.text; break;
        case kTypeBlob: line += std::string(reinterpret_cast<char*>(value.blobBytes), value.blob.length); break;
    }
    host::DbFreeValue(&value);
    state->lines->push_back(line);
    return 0;
}

int DumpModule(const char* module, uint32_t, HostLParam user) {
    DumpState* state = reinterpret_cast<DumpState*>(user);
    state->module = module;
    SettingEnum request = {};
    request.callback = DumpSetting;
    request.user = user;
    request.module = module;
    host::DbEnumSettings(state->contact, request);
    return 0;
}

// Every setting, by contact position (0 the NULL contact), sorted.
std::vector<std::string> Dump() {
    std::vector<std::string> lines;
    DumpState state = {&lines, 0, 0, nullptr};
    for (;;) {
        host::DbEnumModules(DumpModule, reinterpret_cast<HostLParam>(&state));
        lines.push_back("contact " + std::to_string(state.index));
        state.contact = state.index == 0 ? host::DbFirstContact() : host::DbNextContact(state.contact);
        if (!state.contact) break;
        ++state.index;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string ExportDatabase() {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&bytes, &size);
    if (!file) abort();
    NameList modules;
    if (!ListModules(&modules)) abort();
    if (!WriteSettingsText(kWholeDatabase, nullptr, modules, file)) abort();
    FreeNameList(&modules);
    fclose(file);
    std::string text(bytes, size);
    free(bytes);
    return text;
}

// A setting by contact position (0 the NULL contact), module and name.
typedef std::tuple<size_t, std::string, std::string> SettingKey;

// Type and bytes; a BLOB's bytes are left out, since only its key is compared.
typedef std::map<SettingKey, std::pair<int, std::string>> SettingMap;

std::pair<int, std::string> Contents(const SettingValue& value) {
    switch (value.type) {
        case kTypeByte: return {value.type, std::to_string(value.byteValue)};
        case kTypeWord: return {value.type, std::to_string(value.wordValue)};
        case kTypeDword: return {value.type, std::to_string(value.dwordValue)};
        case kTypeString: return {value.type, value.text ? value.text : ""};
    }
    return {value.type, std::string()};
}

struct MapState {
    SettingMap* settings;
    HostContact contact;
    size_t index;
    const char* module;
};

int MapSetting(const char* setting, HostLParam user) {
    MapState* state = reinterpret_cast<MapState*>(user);
    SettingValue value{};
    if (host::DbGetSetting(state->contact, state->module, setting, &value) != 0) return 0;
    (*state->settings)[SettingKey{state->index, state->module, setting}] = Contents(value);
    host::DbFreeValue(&value);
    return 0;
}

int MapModule(const char* module, uint32_t, HostLParam user) {
    MapState* state = reinterpret_cast<MapState*>(user);
    state->module = module;
    SettingEnum request = {};
    request.callback = MapSetting;
    request.user = user;
    request.module = module;
    host::DbEnumSettings(state->contact, request);
    return 0;
}

// Every setting of the database; `contacts` is how many contacts it holds.
SettingMap MapDatabase(size_t* contacts) {
    SettingMap settings;
    MapState state = {&settings, 0, 0, nullptr};
    for (;;) {
        host::DbEnumModules(MapModule, reinterpret_cast<HostLParam>(&state));
        state.contact = state.index == 0 ? host::DbFirstContact() : host::DbNextContact(state.contact);
        if (!state.contact) break;
        ++state.index;
    }
    *contacts = state.index;
    return settings;
}

// The headers of the text, in order: true for a contact's, false for the
// global one. Lines end at runs of line breaks, the text at its first zero.
std::vector<bool> Headers(const std::string& text) {
    std::vector<bool> headers;
    size_t at = 0;
    while (at < text.size() && text[at]) {
        size_t end = text.find_first_of(std::string("\r\n\0", 3), at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.compare(0, 8, "Settings") == 0) headers.push_back(false);
        else if (line.compare(0, 8, "CONTACT:") == 0) headers.push_back(true);
        if (end < text.size() && text[end] == 0) break;
        at = end;
        while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
    }
    return headers;
}

// What the visitor handed over, placed as the import places it: lines before
// any header and after a global header in the NULL contact, after the n-th
// contact header in the n-th contact. The label alone cannot tell the two
// headers apart ("CONTACT: Settings"), so the headers come from the text.
struct Visited {
    SettingMap settings;
    std::vector<bool> headers;
    size_t blocks = 0;
    size_t contacts = 0;
    size_t current = 0;
};

void OnBlock(void* context, const char*) {
    Visited* visited = static_cast<Visited*>(context);
    bool contact = visited->blocks < visited->headers.size() && visited->headers[visited->blocks];
    ++visited->blocks;
    visited->current = contact ? ++visited->contacts : 0;
}

// The database holds no name longer than its limit: the import's write of
// one fails, so what the visitor hands over with one is left out.
void OnSetting(void* context, const char* module, const char* name, const SettingValue& value) {
    Visited* visited = static_cast<Visited*>(context);
    if (strlen(module) > host::kMaxNameLength || strlen(name) > host::kMaxNameLength) return;
    SettingKey key{visited->current, module, name};
    visited->settings[key] = Contents(value);
}

void OnSkipped(void*, const char*) {}

// The first setting of one map the other lacks or holds otherwise.
void PrintDifference(const char* name, const SettingMap& one, const SettingMap& other) {
    for (const auto& entry : one) {
        auto at = other.find(entry.first);
        if (at != other.end() && at->second == entry.second) continue;
        fprintf(stderr, "%s only: contact %zu, [%s] %s = type %d \"%s\"\n", name, std::get<0>(entry.first),
                std::get<1>(entry.first).c_str(), std::get<2>(entry.first).c_str(), entry.second.first,
                entry.second.second.c_str());
        return;
    }
}

// The visitor against the import of the same text, now in the database.
void ExpectVisitorAgreesWithImport(const std::string& text) {
    std::string copy = text;
    Visited visited;
    visited.headers = Headers(text);
    SettingsTextVisitor visitor = {&visited, OnBlock, OnSetting, OnSkipped};
    VisitSettingsText(&copy[0], visitor);
    size_t contacts = 0;
    SettingMap imported = MapDatabase(&contacts);
    for (auto it = visited.settings.begin(); it != visited.settings.end();) {
        if (it->second.first == kTypeBlob) {
            imported.erase(it->first);
            it = visited.settings.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = imported.begin(); it != imported.end();)
        it = it->second.first == kTypeBlob ? imported.erase(it) : std::next(it);
    const char* fault = nullptr;
    if (visited.blocks != visited.headers.size()) fault = "the visitor named another number of blocks than the text holds";
    if (visited.contacts != contacts) fault = "the visitor named another number of contacts than the import added";
    if (visited.settings != imported) fault = "the visitor handed over other settings than the import wrote";
    if (fault) {
        fprintf(stderr, "%s\n", fault);
        PrintDifference("visited", visited.settings, imported);
        PrintDifference("imported", imported, visited.settings);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::ResetServices();
    host::RegisterDatabaseServices();
    host::RegisterContactServices();
    host::RegisterLanguageServices();
    host::LoadProtocol("ICQ");      // so that some labels name a loaded protocol
    SetHostLink(host::LinkRecord());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::DbClear();
    ImportSettingsBytes(0, reinterpret_cast<const char*>(data), size);
    std::string text(reinterpret_cast<const char*>(data), size);
    bool marked = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF) ||
                                (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF));
    if (text.find('\0') == std::string::npos && !marked) ExpectVisitorAgreesWithImport(text);
    std::vector<std::string> imported = Dump();
    std::string exported = ExportDatabase();
    host::DbClear();
    ImportSettingsBytes(0, exported.data(), exported.size());
    if (Dump() != imported) {
        fprintf(stderr, "the export of an import did not import back the same settings:\n%s\n", exported.c_str());
        abort();
    }
    return 0;
}
