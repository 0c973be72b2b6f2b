/*
 * Reads, writes and deletes single settings through the host's services. The typed writers build a
 * record with NumberValue or StringValue and all end in WriteSettingValue. Writes and deletes open
 * a JournalEntry before the host call and report Done only when the host answers 0, so code that
 * changes settings by another route leaves the journal uninformed.
 */
#include "db/read_value.h"

#include "plugin/host.h"
#include "undo/journal.h"

ReadValue::ReadValue(HostContact contact, const char* module, const char* setting) : value_(), ok_(false) {
    // Set before the get, so the destructor hands over a record with a defined type even when the
    // get fails.
    value_.type = kTypeDeleted;
    SettingQuery query;
    query.module = module;
    query.setting = setting;
    query.value = &value_;
    ok_ = CallHostService("DB/Contact/GetSetting", contact, reinterpret_cast<HostLParam>(&query)) == 0;
}

ReadValue::~ReadValue() {
    CallHostService("DB/Contact/FreeVariant", 0, reinterpret_cast<HostLParam>(&value_));
}

uint32_t ReadNumberSetting(HostContact contact, const char* module, const char* setting,
                           uint32_t fallback) {
    ReadValue read(contact, module, setting);
    if (!read.ok()) return fallback;
    switch (read.value().type) {
        case kTypeByte: return read.value().byteValue;
        case kTypeWord: return read.value().wordValue;
        case kTypeDword: return read.value().dwordValue;
        // STRING and BLOB values are not converted; they give the fallback like a missing setting.
        default: return fallback;
    }
}

HostResult WriteSettingValue(HostContact contact, const char* module, const char* setting, const SettingValue& value) {
    JournalEntry journal(contact, module, setting);
    SettingWrite write;
    write.module = module;
    write.setting = setting;
    // The record is copied, but its text or blob pointer still refers to the caller's memory,
    // which must last through the call.
    write.value = value;
    HostResult result = CallHostService("DB/Contact/WriteSetting", contact, reinterpret_cast<HostLParam>(&write));
    if (result == 0) journal.Done(&value);
    return result;
}

namespace {

SettingValue Typed(uint8_t type) {
    SettingValue value{};
    value.type = type;
    return value;
}

}  // namespace

void WriteByteSetting(HostContact contact, const char* module, const char* setting, uint8_t number) {
    WriteSettingValue(contact, module, setting, NumberValue(kTypeByte, number));
}

void WriteWordSetting(HostContact contact, const char* module, const char* setting, uint16_t number) {
    WriteSettingValue(contact, module, setting, NumberValue(kTypeWord, number));
}

void WriteDwordSetting(HostContact contact, const char* module, const char* setting, uint32_t number) {
    WriteSettingValue(contact, module, setting, NumberValue(kTypeDword, number));
}

void WriteStringSetting(HostContact contact, const char* module, const char* setting, const char* text) {
    WriteSettingValue(contact, module, setting, StringValue(text));
}

SettingValue NumberValue(uint8_t type, uint32_t number) {
    switch (type) {
        case kTypeByte: {
            SettingValue value = Typed(kTypeByte);
            // Only the low 8 bits stay: 0x1FF becomes 0xFF.
            value.byteValue = static_cast<uint8_t>(number);
            return value;
        }
        case kTypeWord: {
            SettingValue value = Typed(kTypeWord);
            // Only the low 16 bits stay: 0x12345 becomes 0x2345.
            value.wordValue = static_cast<uint16_t>(number);
            return value;
        }
        default: {
            // The record's type becomes DWORD too, whatever other code was passed in.
            SettingValue value = Typed(kTypeDword);
            value.dwordValue = number;
            return value;
        }
    }
}

SettingValue StringValue(const char* text) {
    SettingValue value = Typed(kTypeString);
    // The cast only fits the record's field type. No copy is made, so the text must outlive the
    // record.
    value.text = const_cast<char*>(text);
    return value;
}

void WriteNumberSetting(HostContact contact, const char* module, const char* setting, uint8_t type, uint32_t number) {
    WriteSettingValue(contact, module, setting, NumberValue(type, number));
}

void DeleteSetting(HostContact contact, const char* module, const char* setting) {
    SettingQuery query;
    query.module = module;
    query.setting = setting;
    query.value = nullptr;
    // Opened before the delete, as for a write; the null later given to Done means there is no new
    // value.
    JournalEntry journal(contact, module, setting);
    if (CallHostService("DB/Contact/DeleteSetting", contact, reinterpret_cast<HostLParam>(&query)) == 0)
        journal.Done(nullptr);
}
