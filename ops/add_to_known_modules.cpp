/*
 * Extends a stored list by reading it, appending one escaped name and writing the whole string
 * back, then tells the running program.
 */
#include "ops/add_to_known_modules.h"

#include "config/known_modules.h"
#include "db/read_value.h"
#include "plugin/module_name.h"
#include "undo/journal.h"
#include "undo/label.h"

namespace {

const char kCoreModules[] = "CoreModules";

}  // namespace

std::string EscapeModuleName(const char* module) {
    std::string escaped;
    for (const char* c = module; *c; ++c) {
        if (*c == ' ') escaped += '\\';
        escaped += *c;
    }
    return escaped;
}

void AddToKnownModules(const char* module) {
    UndoStep step(UndoLabel("Add \"%s\" to known modules", module));
    std::string escaped = EscapeModuleName(module);
    std::string list;
    {
        ReadValue old(0, kModuleName, kCoreModules);
        if (old.ok() && old.value().type == kTypeString && old.value().text)
            list = std::string(old.value().text) + ", " + escaped;
        else
            list = escaped;
    }
    WriteStringSetting(0, kModuleName, kCoreModules, list.c_str());
    AddKnownModule(module);
}
