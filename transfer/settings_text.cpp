#include "transfer/settings_text.h"

#include <cstring>
#include <string>

#include "db/number_text.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "ops/contact_label.h"
#include "plugin/host.h"

namespace {

const char kLineEnd[] = "\r\n";
const size_t kDecimalTextSize = 16;         // "-2147483648" and its zero
const size_t kBlobChunkBytes = 256;         // BLOB bytes turned into text at a time
const size_t kBlobChunkTextSize = kBlobChunkBytes * 3 + 1;
const size_t kExportBufferSize = 64 * 1024;
const size_t kMaxBlobLength = 0xFFFF;       // a BLOB's length is 16 bits

// Where the writer's text goes: a file, or a text in memory.
struct Out {
    FILE* file;
    std::string* text;
};

void Put(Out& out, const char* bytes, size_t length) {
    if (out.file) {
        fwrite(bytes, 1, length, out.file);
    } else {
        out.text->append(bytes, length);
    }
}

void Put(Out& out, const char* text) { Put(out, text, strlen(text)); }

bool Failed(const Out& out) { return out.file && ferror(out.file); }

// ---- the value types: the text after the letter, both ways ----

void WriteByteText(const SettingValue& value, Out& file) {
    char text[kDecimalTextSize];
    FormatText(text, sizeof text, "%u", static_cast<unsigned>(value.byteValue));
    Put(file, text);
}

void WriteWordText(const SettingValue& value, Out& file) {
    char text[kDecimalTextSize];
    FormatText(text, sizeof text, "%u", static_cast<unsigned>(value.wordValue));
    Put(file, text);
}

void WriteDwordText(const SettingValue& value, Out& file) {
    char text[kDecimalTextSize];
    FormatText(text, sizeof text, "%d", static_cast<int>(static_cast<int32_t>(value.dwordValue)));
    Put(file, text);
}

// The text is the copy the host handed out, ours until it is released.
void WriteStringText(const SettingValue& value, Out& file) {
    if (!value.text) return;
    for (char* at = value.text; *at; ++at) {
        if (*at == '\r') *at = '\x02';
        if (*at == '\n') *at = '\x03';
    }
    Put(file, value.text);
}

// "%02X " per byte, through a fixed buffer, so a BLOB of any length needs no
// memory of its own.
void WriteBlobText(const SettingValue& value, Out& file) {
    static const char kDigits[] = "0123456789ABCDEF";
    char text[kBlobChunkTextSize];
    size_t length = value.blob.length;
    for (size_t start = 0; start < length; start += kBlobChunkBytes) {
        size_t at = 0;
        for (size_t i = start; i < length && i < start + kBlobChunkBytes; ++i) {
            text[at++] = kDigits[value.blobBytes[i] >> 4];
            text[at++] = kDigits[value.blobBytes[i] & 15];
            text[at++] = ' ';
        }
        Put(file, text, at);
    }
}

// "%d" as the runtime's conversion reads it: spaces, a sign, digits, the rest ignored.
bool ReadNumberText(const char* text, uint32_t* number) { return ReadDecimalNumber(text, number); }

bool ReadByteText(char* text, SettingValue* value) {
    uint32_t number = 0;
    if (!ReadNumberText(text, &number)) return false;
    value->byteValue = static_cast<uint8_t>(number);
    return true;
}

bool ReadWordText(char* text, SettingValue* value) {
    uint32_t number = 0;
    if (!ReadNumberText(text, &number)) return false;
    value->wordValue = static_cast<uint16_t>(number);
    return true;
}

bool ReadDwordText(char* text, SettingValue* value) {
    uint32_t number = 0;
    if (!ReadNumberText(text, &number)) return false;
    value->dwordValue = number;
    return true;
}

bool ReadStringText(char* text, SettingValue* value) {
    for (char* at = text; *at; ++at) {
        if (*at == '\x02') *at = '\r';
        if (*at == '\x03') *at = '\n';
    }
    value->text = text;
    return true;
}

struct ValueType {
    char letter;
    uint8_t type;
    void (*write)(const SettingValue& value, Out& file);
    bool (*read)(char* text, SettingValue* value);      // none: never imported
};

const ValueType kValueTypes[] = {
    {'b', kTypeByte, WriteByteText, ReadByteText},
    {'w', kTypeWord, WriteWordText, ReadWordText},
    {'d', kTypeDword, WriteDwordText, ReadDwordText},
    {'s', kTypeString, WriteStringText, ReadStringText},
    {'B', kTypeBlob, WriteBlobText, nullptr},
};

const ValueType* TypeByCode(uint8_t type) {
    for (const ValueType& row : kValueTypes)
        if (row.type == type) return &row;
    return nullptr;
}

const ValueType* TypeByLetter(char letter) {
    for (const ValueType& row : kValueTypes)
        if (row.letter == letter) return &row;
    return nullptr;
}

// ---- the writer ----

void WriteSettingLine(const char* name, const SettingValue& value, Out& file) {
    const ValueType* row = TypeByCode(value.type);
    if (!row) return;
    const char letter[] = {'=', row->letter, 0};
    Put(file, name);
    Put(file, letter);
    row->write(value, file);
    Put(file, kLineEnd);
}

// A label holding a line break would put lines of its own into the file,
// which an import would read as headers or settings.
void KeepOnOneLine(char* label) {
    for (char* at = label; *at; ++at)
        if (*at == '\r' || *at == '\n') *at = ' ';
}

void WriteContactHeader(HostContact contact, Out& file) {
    char label[kContactLabelSize] = "Settings";
    if (contact != 0) ContactLabel(contact, label, sizeof label);
    KeepOnOneLine(label);
    Put(file, "CONTACT: ");
    Put(file, label);
    Put(file, kLineEnd);
}

// The host's contact walk from the start (0) or after a contact; 0 at its
// end, and also when the host offers no walk.
HostContact ContactAfter(HostContact contact) {
    HostResult next = contact ? CallHostService("DB/Contact/FindNext", contact, 0)
                              : CallHostService("DB/Contact/FindFirst", 0, 0);
    return next == kServiceNotFound ? 0 : static_cast<HostContact>(next);
}

bool ModuleSection(HostContact contact, const char* module, Out& file) {
    if (ModuleIsEmpty(contact, module)) return true;
    NameList settings;
    bool listed = ListSettings(contact, module, &settings);
    Put(file, "[");
    Put(file, module);
    Put(file, "]");
    Put(file, kLineEnd);
    for (const NameNode* setting = settings.head; setting; setting = setting->next) {
        ReadValue read(contact, module, setting->text);
        if (read.ok()) WriteSettingLine(setting->text, read.value(), file);
    }
    Put(file, kLineEnd);
    FreeNameList(&settings);
    return listed;
}

// Every module of the list that the contact holds; false at the first
// failure, after which nothing more is written.
bool WriteSections(HostContact contact, const NameList& modules, Out& file) {
    for (const NameNode* module = modules.head; module; module = module->next) {
        if (!ModuleSection(contact, module->text, file) || Failed(file)) return false;
    }
    return true;
}

bool SettingsText(HostContact contact, const char* module, const NameList& modules, Out& file) {
    bool complete = true;
    if (contact == kWholeDatabase) {
        Put(file, "Settings");
        Put(file, kLineEnd);
        complete = WriteSections(0, modules, file);
        Put(file, kLineEnd);
        for (HostContact c = ContactAfter(0); c && complete && !Failed(file); c = ContactAfter(c)) {
            WriteContactHeader(c, file);
            complete = WriteSections(c, modules, file);
            Put(file, kLineEnd);
        }
    } else {
        WriteContactHeader(contact, file);
        complete = module ? ModuleSection(contact, module, file) : WriteSections(contact, modules, file);
        Put(file, kLineEnd);
    }
    return complete && !Failed(file);
}

}  // namespace

bool ExportModuleSection(HostContact contact, const char* module, FILE* file) {
    Out out = {file, nullptr};
    return ModuleSection(contact, module, out);
}

bool WriteSettingsText(HostContact contact, const char* module, const NameList& modules, FILE* file) {
    Out out = {file, nullptr};
    return SettingsText(contact, module, modules, out);
}

std::string SettingsTextOf(HostContact contact, const char* module, const NameList& modules) {
    std::string text;
    Out out = {nullptr, &text};
    SettingsText(contact, module, modules, out);
    return text;
}

std::string SettingLinesOf(HostContact contact, const char* module, const std::vector<std::string>& settings) {
    std::string text;
    Out out = {nullptr, &text};
    Put(out, "[");
    Put(out, module);
    Put(out, "]");
    Put(out, kLineEnd);
    for (const std::string& setting : settings) {
        ReadValue read(contact, module, setting.c_str());
        if (read.ok()) WriteSettingLine(setting.c_str(), read.value(), out);
    }
    Put(out, kLineEnd);
    return text;
}

ExportResult ExportToFile(const char* path, HostContact contact, const char* module, const NameList& modules) {
    FILE* file = fopen(path, "wb");
    if (!file) return kExportCannotOpen;
    setvbuf(file, nullptr, _IOFBF, kExportBufferSize);
    bool complete = WriteSettingsText(contact, module, modules, file);
    // The last buffered bytes reach the disk only now, so a full disk may show
    // up here. Flushed on its own: Wine's fclose does not report a failed flush.
    if (fflush(file) != 0) complete = false;
    if (fclose(file) != 0) complete = false;
    return complete ? kExportWritten : kExportIncomplete;
}

// ---- the reader ----

namespace {

struct ImportState {
    HostContact contact;
    const char* module;         // points into the text; none before the first module header
    bool blobs;                 // BLOB lines are read too (a paste from the clipboard)
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "%02X " per byte, as the writer puts it; the bytes are decoded in place,
// over the text they came from. Anything else makes the line unreadable.
bool ReadBlobText(char* text, SettingValue* value) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(text);
    size_t length = 0;
    for (char* at = text; *at;) {
        if (*at == ' ') {
            ++at;
            continue;
        }
        int high = HexValue(at[0]);
        int low = high < 0 ? -1 : HexValue(at[1]);
        if (low < 0 || length == kMaxBlobLength) return false;
        bytes[length++] = static_cast<uint8_t>(high * 16 + low);
        at += 2;
    }
    value->blob.length = static_cast<uint16_t>(length);
    value->blobBytes = bytes;
    return true;
}

bool StartsWith(const char* line, const char* prefix) { return strncmp(line, prefix, strlen(prefix)) == 0; }

bool IsGlobalHeader(const char* line) { return StartsWith(line, "Settings"); }
bool IsContactHeader(const char* line) { return StartsWith(line, "CONTACT:"); }
bool IsModuleHeader(const char* line) { return line[0] == '[' && !strchr(line + 1, '='); }
bool IsSettingLine(const char* line) { return strchr(line, '=') != nullptr; }

void OnGlobalHeader(ImportState* state, char*) { state->contact = 0; }

// A contact that cannot be added leaves the settings going to the one before.
void OnContactHeader(ImportState* state, char*) {
    HostResult added = CallHostService("DB/Contact/Add", 0, 0);
    if (added != 0 && added != kServiceNotFound) state->contact = static_cast<HostContact>(added);
}

void OnModuleHeader(ImportState* state, char* line) {
    char* name = line + 1;
    char* end = strchr(name, ']');
    if (end) *end = 0;
    state->module = name;
}

// "name=<letter>value": the name ends at the first "=" after the line's first
// character; a line whose only "=" is its first character names nothing.
void OnSettingLine(ImportState* state, char* line) {
    if (!state->module || !state->module[0]) return;
    char* equals = strchr(line + 1, '=');
    if (!equals) return;
    const ValueType* row = TypeByLetter(equals[1]);
    if (!row) return;
    bool (*read)(char* text, SettingValue* value) = row->read;
    if (!read && row->type == kTypeBlob && state->blobs) read = ReadBlobText;
    if (!read) return;
    *equals = 0;
    SettingWrite write;
    write.module = state->module;
    write.setting = line;
    write.value = SettingValue{};
    write.value.type = row->type;
    if (!read(equals + 2, &write.value)) return;
    CallHostService("DB/Contact/WriteSetting", state->contact, reinterpret_cast<HostLParam>(&write));
}

struct LineKind {
    bool (*matches)(const char* line);
    void (*handle)(ImportState* state, char* line);
};

// The first row that matches decides; a line no row matches is ignored.
const LineKind kLineKinds[] = {
    {IsGlobalHeader, OnGlobalHeader},
    {IsContactHeader, OnContactHeader},
    {IsModuleHeader, OnModuleHeader},
    {IsSettingLine, OnSettingLine},
};

void ImportLine(ImportState* state, char* line) {
    for (const LineKind& kind : kLineKinds) {
        if (kind.matches(line)) {
            kind.handle(state, line);
            return;
        }
    }
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

namespace {

// A run of carriage returns and line feeds is one separator, so no line is empty.
void ImportText(HostContact contact, char* text, bool blobs) {
    ImportState state = {contact, nullptr, blobs};
    char* at = text;
    for (;;) {
        while (IsLineBreak(*at)) ++at;
        if (!*at) return;
        char* line = at;
        at += strcspn(at, "\r\n");
        bool last = *at == 0;
        *at = 0;
        ImportLine(&state, line);
        if (last) return;
        ++at;
    }
}

}  // namespace

void ImportSettingsText(HostContact contact, char* text) { ImportText(contact, text, false); }

void PasteSettingsText(HostContact contact, char* text) { ImportText(contact, text, true); }
