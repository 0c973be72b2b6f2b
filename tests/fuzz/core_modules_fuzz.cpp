// libFuzzer target of the two readers of module-name lists in
// config/known_modules, built natively by clang with AddressSanitizer and
// UndefinedBehaviorSanitizer (./dev fuzz). Each input is read as the text of
// "CoreModules" (ParseCoreModules) and, stored as a STRING of the host module
// "KnownModules", as another plug-in's list (ReadKnownModulesLists). Beyond
// running clean, every name must be non-empty and hold no character the
// reader splits at; the text must be exactly its names with separators
// between them (nothing lost, cut or made up); and the names joined again,
// with their spaces escaped, must read back as the same list. The
// seeds in tests/fuzz/core_modules_corpus are lists as users and plug-ins
// write them; core_modules.dict holds the separators and the escape.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/known_modules.h"
#include "db/records.h"
#include "host/database.h"
#include "host/host_services.h"
#include "host/services.h"
#include "plugin/host.h"

namespace {

using Names = std::vector<std::string>;

void Fail(const char* what, const std::string& text) {
    fprintf(stderr, "%s\ninput: \"%s\"\n", what, text.c_str());
    abort();
}

void CollectName(const char* name, void* user) { static_cast<Names*>(user)->push_back(name); }

Names ParseCore(const std::string& text) {
    Names names;
    ParseCoreModules(text.c_str(), CollectName, &names);
    return names;
}

// "CoreModules" text that names exactly these names: spaces escaped, names
// joined by the separator.
std::string JoinCore(const Names& names, const char* separator) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += separator;
        for (char c : name) text += c == ' ' ? std::string("\\ ") : std::string(1, c);
    }
    return text;
}

// Non-empty, free of every character in `separators`, and no more characters
// in all than the input had.
void CheckNames(const Names& names, const char* separators, const std::string& text) {
    size_t total = 0;
    for (const std::string& name : names) {
        if (name.empty()) Fail("an empty name was handed over", text);
        if (name.find_first_of(separators) != std::string::npos) Fail("a name holds a separator", text);
        total += name.size();
    }
    if (total > text.size()) Fail("the names hold more characters than the text", text);
}

std::string EscapeSpaces(const std::string& name) { return JoinCore({name}, ""); }
std::string AsItIs(const std::string& name) { return name; }

// The text is exactly the names, each as `written` writes it, in order, with
// runs of separators around and at least one between them: no character was
// lost, cut or made up. When `whole` is false the names may stop early.
void CheckTextIsItsNames(const Names& names, std::string (*written)(const std::string&), const char* separators,
                         bool whole, const std::string& text) {
    size_t at = text.find_first_not_of(separators);
    for (const std::string& name : names) {
        std::string form = written(name);
        if (at == std::string::npos || text.compare(at, form.size(), form) != 0)
            Fail("a name is not the next word of the text", text);
        at += form.size();
        if (at < text.size() && !strchr(separators, text[at])) Fail("a name ends inside a word of the text", text);
        at = text.find_first_not_of(separators, at);
    }
    if (whole && at != std::string::npos) Fail("a word of the text was not handed over", text);
}

void CheckCoreModules(const std::string& text) {
    Names names = ParseCore(text);
    CheckNames(names, ",\r\n", text);
    CheckTextIsItsNames(names, EscapeSpaces, " ,\r\n", true, text);
    for (const char* separator : {",", "\r\n", ",,\n"}) {
        if (ParseCore(JoinCore(names, separator)) != names) Fail("the joined names read back differently", text);
    }
}

Names KnownModuleNames() {
    Names names;
    for (int i = 0; i < KnownModuleCount(); ++i) names.push_back(KnownModuleAt(i));
    return names;
}

Names ReadListSetting(const std::string& list) {
    host::DbClear();
    FreeKnownModules();
    SettingWrite write = {};
    write.module = "KnownModules";
    write.setting = "FuzzPlugin";
    write.value.type = kTypeString;
    write.value.text = const_cast<char*>(list.c_str());
    if (host::DbWriteSetting(0, write) != 0) abort();
    ReadKnownModulesLists();
    Names names = KnownModuleNames();
    FreeKnownModules();
    return names;
}

void CheckKnownModulesList(const std::string& text) {
    Names names = ReadListSetting(text);
    CheckNames(names, ", ", text);
    if (names.size() > static_cast<size_t>(kMaxKnownModules)) Fail("the table holds more than its size", text);
    bool full = names.size() == static_cast<size_t>(kMaxKnownModules);   // a full table drops the rest
    CheckTextIsItsNames(names, AsItIs, ", ", !full, text);
    if (full) return;
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    if (ReadListSetting(joined) != names) Fail("the joined list reads back differently", text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::ResetServices();
    host::RegisterDatabaseServices();
    SetHostLink(host::LinkRecord());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both lists are texts that end at their first zero byte.
    std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    CheckCoreModules(text);
    CheckKnownModulesList(text);
    return 0;
}
