#include "ops/copy_module.h"

#include "db/names.h"
#include "db/read_value.h"
#include "plugin/host.h"

namespace {

bool Copied(uint8_t type) {
    return type == kTypeByte || type == kTypeWord || type == kTypeDword || type == kTypeString ||
           type == kTypeBlob;
}

void CopySetting(const char* module, const char* setting, HostContact source, HostContact target) {
    ReadValue read(source, module, setting);
    if (!read.ok() || !Copied(read.value().type)) return;
    WriteSettingValue(target, module, setting, read.value());
}

}  // namespace

void CopyModule(const char* module, HostContact source, HostContact target) {
    // The names are taken before the first write, so a copy onto the source
    // itself visits each of its settings once.
    NameList settings;
    if (ListSettings(source, module, &settings))
        for (const NameNode* node = settings.head; node; node = node->next)
            CopySetting(module, node->text, source, target);
    FreeNameList(&settings);
}
