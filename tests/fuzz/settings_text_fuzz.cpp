// libFuzzer target of the settings text reader, built natively by clang with
// AddressSanitizer and UndefinedBehaviorSanitizer (./dev fuzz). Each input is
// imported into an empty database of our host's core, as a file's bytes would
// be (NULs, 1A bytes, byte-order marks and all); what that made is exported and imported again into an empty database,
// which must then hold the same settings. So the reader meets any bytes, the
// writer meets whatever names and values the reader lets in, and a text the
// writer cannot carry back (a header line hidden in a label, a name cut short)
// is a finding too. The seeds in tests/fuzz/corpus are exports written by
// ExportToFile (a module, a contact, the NULL contact's modules, an entire
// database with every type, long names and line breaks in strings, BLOB lines
// with and without their last space, malformed BLOB runs, a 1A byte and a NUL
// inside values, a UTF-8 mark, UTF-16 text);
// settings_text.dict holds the format's tokens.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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
