#include "transfer/settings_text.h"

#include <cstring>

#include "db/number_text.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "ops/contact_label.h"
#include "plugin/host.h"
#include "undo/journal.h"

namespace {

const char kLineEnd[] = "\r\n";
const size_t kDecimalTextSize = 16;         // "-2147483648" and its zero
const size_t kBlobChunkBytes = 256;         // BLOB bytes turned into text at a time
const size_t kBlobChunkTextSize = kBlobChunkBytes * 3 + 1;
const size_t kExportBufferSize = 64 * 1024;

// ---- the value types: the text after the letter, both ways ----

void WriteByteText(const SettingValue& value, FILE* file) {
    char text[kDecimalTextSize];
    FormatText(text, sizeof text, "%u", static_cast<unsigned>(value.byteValue));
    fputs(text, file);
}

void WriteWordText(const SettingValue& value, FILE* file) {
    char text[kDecimalTextSize];
    FormatText(text, sizeof text, "%u", static_cast<unsigned>(value.wordValue));
    fputs(text, file);
}

void WriteDwordText(const SettingValue& value, FILE* file) {
    char text[kDecimalTextSize];
    FormatText(text, sizeof text, "%d", static_cast<int>(static_cast<int32_t>(value.dwordValue)));
    fputs(text, file);
}

// The text is the copy the host handed out, ours until it is released.
void WriteStringText(const SettingValue& value, FILE* file) {
    if (!value.text) return;
    for (char* at = value.text; *at; ++at) {
        if (*at == '\r') *at = '\x02';
        if (*at == '\n') *at = '\x03';
    }
    fputs(value.text, file);
}

// "%02X " per byte, through a fixed buffer, so a BLOB of any length needs no
// memory of its own.
void WriteBlobText(const SettingValue& value, FILE* file) {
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
        fwrite(text, 1, at, file);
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
    void (*write)(const SettingValue& value, FILE* file);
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

}  // namespace

void WriteSettingLine(const char* name, const SettingValue& value, FILE* file) {
    const ValueType* row = TypeByCode(value.type);
    if (!row) return;
    const char letter[] = {'=', row->letter, 0};
    fputs(name, file);
    fputs(letter, file);
    row->write(value, file);
    fputs(kLineEnd, file);
}

namespace {

// A label holding a line break would put lines of its own into the file,
// which an import would read as headers or settings.
void KeepOnOneLine(char* label) {
    for (char* at = label; *at; ++at)
        if (*at == '\r' || *at == '\n') *at = ' ';
}

}  // namespace

void WriteContactHeader(HostContact contact, FILE* file) {
    char label[kContactLabelSize] = "Settings";
    if (contact != 0) ContactLabel(contact, label, sizeof label);
    KeepOnOneLine(label);
    fputs("CONTACT: ", file);
    fputs(label, file);
    fputs(kLineEnd, file);
}

namespace {

// The host's contact walk from the start (0) or after a contact; 0 at its
// end, and also when the host offers no walk.
HostContact ContactAfter(HostContact contact) {
    HostResult next = contact ? CallHostService("DB/Contact/FindNext", contact, 0)
                              : CallHostService("DB/Contact/FindFirst", 0, 0);
    return next == kServiceNotFound ? 0 : static_cast<HostContact>(next);
}

// Every module of the list that the contact holds; false at the first
// failure, after which nothing more is written.
bool WriteSections(HostContact contact, const NameList& modules, FILE* file) {
    for (const NameNode* module = modules.head; module; module = module->next) {
        if (!ExportModuleSection(contact, module->text, file) || ferror(file)) return false;
    }
    return true;
}

}  // namespace

bool ExportModuleSection(HostContact contact, const char* module, FILE* file) {
    if (ModuleIsEmpty(contact, module)) return true;
    NameList settings;
    bool listed = ListSettings(contact, module, &settings);
    fputs("[", file);
    fputs(module, file);
    fputs("]", file);
    fputs(kLineEnd, file);
    for (const NameNode* setting = settings.head; setting; setting = setting->next) {
        ReadValue read(contact, module, setting->text);
        if (read.ok()) WriteSettingLine(setting->text, read.value(), file);
    }
    fputs(kLineEnd, file);
    FreeNameList(&settings);
    return listed;
}

bool WriteSettingsText(HostContact contact, const char* module, const NameList& modules, FILE* file) {
    bool complete = true;
    if (contact == kWholeDatabase) {
        fputs("Settings", file);
        fputs(kLineEnd, file);
        complete = WriteSections(0, modules, file);
        fputs(kLineEnd, file);
        for (HostContact c = ContactAfter(0); c && complete && !ferror(file); c = ContactAfter(c)) {
            WriteContactHeader(c, file);
            complete = WriteSections(c, modules, file);
            fputs(kLineEnd, file);
        }
    } else {
        WriteContactHeader(contact, file);
        complete = module ? ExportModuleSection(contact, module, file) : WriteSections(contact, modules, file);
        fputs(kLineEnd, file);
    }
    return complete && !ferror(file);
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
};

bool StartsWith(const char* line, const char* prefix) { return strncmp(line, prefix, strlen(prefix)) == 0; }

bool IsGlobalHeader(const char* line) { return StartsWith(line, "Settings"); }
bool IsContactHeader(const char* line) { return StartsWith(line, "CONTACT:"); }
bool IsModuleHeader(const char* line) { return line[0] == '[' && !strchr(line + 1, '='); }
bool IsSettingLine(const char* line) { return strchr(line, '=') != nullptr; }

void OnGlobalHeader(ImportState* state, char*) { state->contact = 0; }

// A contact that cannot be added leaves the settings going to the one before.
void OnContactHeader(ImportState* state, char*) {
    HostResult added = CallHostService("DB/Contact/Add", 0, 0);
    if (added == 0 || added == kServiceNotFound) return;
    state->contact = static_cast<HostContact>(added);
    JournalContactAdded(state->contact);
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
    if (!row || !row->read) return;
    *equals = 0;
    SettingValue value{};
    value.type = row->type;
    if (!row->read(equals + 2, &value)) return;
    WriteSettingValue(state->contact, state->module, line, value);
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

// A run of carriage returns and line feeds is one separator, so no line is empty.
void ImportSettingsText(HostContact contact, char* text) {
    ImportState state = {contact, nullptr};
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
