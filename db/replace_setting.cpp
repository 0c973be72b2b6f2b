/*
 * Swaps old settings for one new value and undoes the deletes when the write fails. Keep copies
 * each setting before DeleteSetting removes it, and PutBack writes from those copies. The deletes
 * and the restoring writes use the same journaled helpers as ordinary edits.
 */
#include "db/replace_setting.h"

#include <string>
#include <vector>

#include "db/read_value.h"

namespace {

// A setting as it was read before its delete, with copies of its text or bytes.
struct Kept {
    std::string name;
    SettingValue value;
    // Owns the text or bytes, because the pointers inside value are no longer valid once Keep's
    // ReadValue is destroyed; PutBack points them here.
    std::string bytes;
};

bool Keep(HostContact contact, const char* module, const char* name, Kept* kept) {
    ReadValue read(contact, module, name);
    if (!read.ok()) return false;
    kept->name = name;
    kept->value = read.value();
    if (kept->value.type == kTypeString) {
        kept->bytes = kept->value.text ? kept->value.text : "";
    } else if (kept->value.type == kTypeBlob) {
        const uint8_t* bytes = kept->value.blobBytes;
        // The explicit length keeps zero bytes inside a BLOB; a null pointer gives no bytes.
        kept->bytes.assign(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? kept->value.blob.length : 0);
    }
    return true;
}

bool PutBack(HostContact contact, const char* module, Kept& kept) {
    SettingValue value = kept.value;
    if (value.type == kTypeString) value.text = &kept.bytes[0];
    if (value.type == kTypeBlob) value.blobBytes = reinterpret_cast<uint8_t*>(&kept.bytes[0]);
    return WriteSettingValue(contact, module, kept.name.c_str(), value) == 0;
}

}  // namespace

Replaced DeleteThenWrite(HostContact contact, const char* module, std::initializer_list<const char*> deletes,
                         const char* setting, const SettingValue& value) {
    std::vector<Kept> deleted;
    for (const char* name : deletes) {
        if (!name || !name[0]) continue;
        Kept kept;
        // A setting that cannot be read is neither deleted nor restored later.
        if (!Keep(contact, module, name, &kept)) continue;
        DeleteSetting(contact, module, name);
        deleted.push_back(kept);
    }
    if (WriteSettingValue(contact, module, setting, value) == 0) return Replaced::kStored;
    bool back = true;
    // PutBack stands before the && so that one failure does not keep the remaining settings from
    // being restored.
    for (Kept& kept : deleted) back = PutBack(contact, module, kept) && back;
    return back ? Replaced::kKeptOld : Replaced::kLost;
}
