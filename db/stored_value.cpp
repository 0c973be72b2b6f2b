/*
 * Converts between the host's value records and StoredValue, which owns its bytes. StoreValue
 * copies in, so the source record may be freed afterwards; ValueRecord borrows from the stored
 * value without copying. SameValue compares two stored values.
 */
#include "db/stored_value.h"

#include "db/read_value.h"

StoredValue StoreValue(const SettingValue& value) {
    StoredValue stored;
    stored.type = value.type;
    switch (value.type) {
        case kTypeByte: stored.number = value.byteValue; break;
        case kTypeWord: stored.number = value.wordValue; break;
        case kTypeDword: stored.number = value.dwordValue; break;
        case kTypeString:
            // A null text leaves bytes empty, so it compares equal to an empty STRING.
            if (value.text) stored.bytes = value.text;
            break;
        case kTypeBlob:
            if (value.blobBytes) stored.bytes.assign(reinterpret_cast<const char*>(value.blobBytes), value.blob.length);
            break;
        // Unknown type codes are stored as absent, so present() is false for them.
        default: stored.type = kTypeDeleted; break;
    }
    return stored;
}

SettingValue ValueRecord(const StoredValue& value) {
    SettingValue record = {};
    record.type = value.type;
    switch (value.type) {
        case kTypeString: record.text = const_cast<char*>(value.bytes.c_str()); break;
        case kTypeBlob:
            // Bytes that came from StoreValue fit, since their length was 16 bits there too.
            record.blob.length = static_cast<uint16_t>(value.bytes.size());
            record.blobBytes = reinterpret_cast<uint8_t*>(const_cast<char*>(value.bytes.data()));
            break;
        // Test present() first: an absent value would come out of NumberValue as a DWORD 0.
        default: record = NumberValue(value.type, value.number); break;
    }
    return record;
}

bool SameValue(const StoredValue& a, const StoredValue& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case kTypeByte:
        case kTypeWord:
        case kTypeDword: return a.number == b.number;
        case kTypeString:
        case kTypeBlob: return a.bytes == b.bytes;
        // Two absent values count as the same.
        default: return true;
    }
}
