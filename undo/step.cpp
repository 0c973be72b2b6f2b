#include "undo/step.h"

#include "db/read_value.h"
#include "plugin/host.h"

namespace {

// What a record costs beside its texts: the record itself and its heap blocks' heads.
const size_t kHeapOverhead = 32;

size_t SettingBytes(const SettingChange& change) {
    return sizeof(Change) + kHeapOverhead + change.module.size() + change.name.size() + change.before.bytes.size() +
           change.after.bytes.size();
}

}  // namespace

StoredValue ReadStored(HostContact contact, const char* module, const char* setting) {
    ReadValue read(contact, module, setting);
    if (!read.ok()) return StoredValue();
    return StoreValue(read.value());
}

HostResult WriteStored(HostContact contact, const char* module, const char* setting, const StoredValue& value) {
    if (!value.present()) {
        SettingQuery query;
        query.module = module;
        query.setting = setting;
        query.value = nullptr;
        return CallHostService("DB/Contact/DeleteSetting", contact, reinterpret_cast<HostLParam>(&query));
    }
    SettingWrite write;
    write.module = module;
    write.setting = setting;
    write.value = SettingValue{};
    write.value.type = value.type;
    switch (value.type) {
        case kTypeByte: write.value.byteValue = static_cast<uint8_t>(value.number); break;
        case kTypeWord: write.value.wordValue = static_cast<uint16_t>(value.number); break;
        case kTypeDword: write.value.dwordValue = value.number; break;
        case kTypeString: write.value.text = const_cast<char*>(value.bytes.c_str()); break;
        case kTypeBlob:
            write.value.blob.length = static_cast<uint16_t>(value.bytes.size());
            write.value.blobBytes = reinterpret_cast<uint8_t*>(const_cast<char*>(value.bytes.data()));
            break;
    }
    return CallHostService("DB/Contact/WriteSetting", contact, reinterpret_cast<HostLParam>(&write));
}

size_t SettingCount(const Step& step) {
    size_t count = 0;
    for (const Change& change : step.changes) count += change.kind == ChangeKind::kSetting ? 1 : change.held.size();
    return count;
}

size_t ChangeBytes(const Change& change) {
    size_t bytes = SettingBytes(change.setting);
    for (const SettingChange& held : change.held) bytes += SettingBytes(held);
    return bytes;
}

namespace {

void Remap(SettingChange* change, const ContactMap& moved) {
    auto found = moved.find(change->contact);
    if (found != moved.end()) change->contact = found->second;
}

}  // namespace

void RemapStep(Step* step, const ContactMap& moved) {
    if (moved.empty()) return;
    for (Change& change : step->changes) {
        Remap(&change.setting, moved);
        for (SettingChange& held : change.held) Remap(&held, moved);
    }
}
