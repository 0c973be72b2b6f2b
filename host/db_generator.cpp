/*
 * Fills the host's database through a caller's function and saves it to the file named on the
 * command line. PutNumber, PutText and PutBlob wrap their argument in a SettingValue and go
 * through Put to the database. They return nothing: a refused write is counted in gRefused, and
 * GenerateDatabase reads that count after the fill to decide whether to save.
 */
#include "host/db_generator.h"

#include <cstdio>
#include <new>

#include "host/database.h"

namespace generator {
namespace {

const size_t kMaxBlobLength = 0xFFFF;   // a blob's length is 16 bits wide

const char* gProgram = "";
long gRefused = 0;

void Refused(const char* module, const char* setting) {
    fprintf(stderr, "%s: cannot write %s/%s\n", gProgram, module, setting);
    ++gRefused;
}

void Put(HostContact contact, const char* module, const char* setting, const SettingValue& value) {
    SettingWrite write;
    write.module = module;
    write.setting = setting;
    write.value = value;
    if (host::DbWriteSetting(contact, write) != 0) Refused(module, setting);
}

}  // namespace

void PutNumber(HostContact contact, const char* module, const char* setting, uint8_t type, uint32_t number) {
    SettingValue value{};
    value.type = type;
    // The casts keep the low bits without a refusal: 300 as a byte is stored as 44. A type other
    // than these three goes out with its number left at zero.
    if (type == kTypeByte) value.byteValue = static_cast<uint8_t>(number);
    if (type == kTypeWord) value.wordValue = static_cast<uint16_t>(number);
    if (type == kTypeDword) value.dwordValue = number;
    Put(contact, module, setting, value);
}

void PutText(HostContact contact, const char* module, const char* setting, const std::string& text) {
    SettingValue value{};
    value.type = kTypeString;
    // The value points into the caller's string; the cast is there only because the field is not
    // const.
    value.text = const_cast<char*>(text.c_str());
    Put(contact, module, setting, value);
}

void PutBlob(HostContact contact, const char* module, const char* setting, const std::string& bytes) {
    // Checked before the cast below, which would turn a length of 65536 into 0.
    if (bytes.size() > kMaxBlobLength) {
        Refused(module, setting);
        return;
    }
    SettingValue value{};
    value.type = kTypeBlob;
    value.blob.length = static_cast<uint16_t>(bytes.size());
    value.blobBytes = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
    Put(contact, module, setting, value);
}

int GenerateDatabase(int argc, char** argv, const char* program, void (*fill)()) {
    gProgram = program;
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", program);
        return 2;
    }
    host::DbClear();
    // The count outlives a run, so it restarts together with the emptied database.
    gRefused = 0;
    try {
        fill();
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "%s: not enough memory for the database; the file is left alone\n", program);
        return 1;
    }
    if (gRefused > 0) {
        fprintf(stderr, "%s: %ld settings were not written; the file is left alone\n", program, gRefused);
        return 1;
    }
    std::string error;
    if (!host::DbSaveFile(argv[1], &error)) {
        fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace generator
