// The value and request records exchanged with the host's database services,
// in the host's 32-bit layout. Our host includes this same declaration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/host_api.h"

// Type codes of a value.
enum : uint8_t {
    kTypeDeleted = 0,   // no value; in the setting-changed event: deleted
    kTypeByte = 1,
    kTypeWord = 2,
    kTypeDword = 4,
    kTypeBlob = 254,
    kTypeString = 255,
};

inline bool IsNumberType(uint8_t type) { return type == kTypeByte || type == kTypeWord || type == kTypeDword; }

const uint32_t kMaxBlobLength = 65535;

// A typed value. After a get, STRING text and BLOB bytes belong to the host and
// go back through "DB/Contact/FreeVariant".
struct SettingValue {
    uint8_t type;
    uint8_t padding[3];
    union {
        uint8_t byteValue;
        uint16_t wordValue;
        uint32_t dwordValue;
        char* text;
        struct {
            uint16_t length;
            uint16_t padding;
        } blob;
    };
    uint8_t* blobBytes;     // BLOB only
};

// The get request; the delete request is the same record without a value.
struct SettingQuery {
    const char* module;
    const char* setting;
    SettingValue* value;
};

// The write request, and the payload of "DB/Contact/SettingChanged".
struct SettingWrite {
    const char* module;
    const char* setting;
    SettingValue value;
};

// Callback of "DB/Contact/EnumSettings": 0 continues, anything else stops.
typedef int (*SettingEnumFn)(const char* setting, HostLParam user);
// Callback of "DB/Modules/Enum": 0 continues, anything else stops.
typedef int (*ModuleEnumFn)(const char* module, uint32_t ignored, HostLParam user);

// The request of "DB/Contact/EnumSettings".
struct SettingEnum {
    SettingEnumFn callback;
    HostLParam user;
    const char* module;
    uint32_t hostWord;      // the host's own; callers leave it unset
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SettingValue) == 12, "SettingValue layout");
static_assert(sizeof(SettingQuery) == 12, "SettingQuery layout");
static_assert(sizeof(SettingWrite) == 20, "SettingWrite layout");
static_assert(sizeof(SettingEnum) == 16, "SettingEnum layout");
static_assert(offsetof(SettingValue, dwordValue) == 4, "value at offset 4");
static_assert(offsetof(SettingValue, blobBytes) == 8, "blob bytes at offset 8");
static_assert(offsetof(SettingWrite, value) == 8, "written value inline at offset 8");
#endif
