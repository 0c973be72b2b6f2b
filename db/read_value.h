// Owns a value filled by "DB/Contact/GetSetting" and hands it to
// "DB/Contact/FreeVariant" exactly once, whether or not the get succeeded.
#pragma once

#include "db/records.h"

class ReadValue {
public:
    ReadValue(HostContact contact, const char* module, const char* setting);
    ~ReadValue();
    ReadValue(const ReadValue&) = delete;
    ReadValue& operator=(const ReadValue&) = delete;

    bool ok() const { return ok_; }                 // the get succeeded
    const SettingValue& value() const { return value_; }

private:
    SettingValue value_;
    bool ok_;
};

// A number setting as 32 bits, or the fallback when it is missing or not a number.
uint32_t ReadNumberSetting(HostContact contact, const char* module, const char* setting,
                           uint32_t fallback);
// Writes a value of any type as it stands; the host's result, 0 when stored.
HostResult WriteSettingValue(HostContact contact, const char* module, const char* setting, const SettingValue& value);
// Writes of the plain types; the host's result is not examined.
void WriteByteSetting(HostContact contact, const char* module, const char* setting, uint8_t value);
void WriteWordSetting(HostContact contact, const char* module, const char* setting, uint16_t value);
void WriteDwordSetting(HostContact contact, const char* module, const char* setting, uint32_t value);
void WriteStringSetting(HostContact contact, const char* module, const char* setting, const char* text);
// A BYTE or WORD value of the number's low bits for those types; a DWORD for any other.
SettingValue NumberValue(uint8_t type, uint32_t number);
// A STRING value that points at the text.
SettingValue StringValue(const char* text);
// A BYTE or WORD of the number's low bits for those types; a DWORD for any other.
void WriteNumberSetting(HostContact contact, const char* module, const char* setting, uint8_t type, uint32_t number);
void DeleteSetting(HostContact contact, const char* module, const char* setting);
