#include "transfer/settings_text.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "db/number_text.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "ops/contact_label.h"
#include "ops/contact_walk.h"
#include "plugin/host.h"
#include "undo/journal.h"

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

// Each byte's value as a hexadecimal digit, -1 for the bytes that are none.
struct HexDigits {
    int8_t value[256];
};

constexpr HexDigits MakeHexDigits() {
    HexDigits digits{};
    for (int i = 0; i < 256; ++i) digits.value[i] = -1;
    for (int i = 0; i < 10; ++i) digits.value['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        digits.value['A' + i] = static_cast<int8_t>(10 + i);
        digits.value['a' + i] = static_cast<int8_t>(10 + i);
    }
    return digits;
}

constexpr HexDigits kHexDigits = MakeHexDigits();

int HexDigit(char c) { return kHexDigits.value[static_cast<unsigned char>(c)]; }

// Hexadecimal pairs, each followed by one space, the last space optional; no
// text at all is an empty BLOB. The bytes replace the text in place: each
// byte is written where its pair began or before.
bool ReadBlobText(char* text, SettingValue* value) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(text);
    size_t count = 0;
    for (const char* at = text; *at; at += at[2] ? 3 : 2) {
        int high = HexDigit(at[0]);
        int low = high < 0 ? -1 : HexDigit(at[1]);
        if (low < 0 || (at[2] != ' ' && at[2] != 0) || count == kMaxBlobLength) return false;
        bytes[count++] = static_cast<uint8_t>(high * 16 + low);
    }
    value->blob.length = static_cast<uint16_t>(count);
    value->blobBytes = bytes;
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
    {'B', kTypeBlob, WriteBlobText, ReadBlobText},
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

void WriteModuleHeader(const char* module, Out& file) {
    Put(file, "[");
    Put(file, module);
    Put(file, "]");
    Put(file, kLineEnd);
}

// The setting's line as it is now; nothing when it cannot be read.
void WriteCurrentSetting(HostContact contact, const char* module, const char* setting, Out& file) {
    ReadValue read(contact, module, setting);
    if (read.ok()) WriteSettingLine(setting, read.value(), file);
}

bool ModuleSection(HostContact contact, const char* module, Out& file) {
    if (ModuleIsEmpty(contact, module)) return true;
    NameList settings;
    bool listed = ListSettings(contact, module, &settings);
    WriteModuleHeader(module, file);
    for (const NameNode* setting = settings.head; setting; setting = setting->next)
        WriteCurrentSetting(contact, module, setting->text, file);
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
        for (HostContact c = FirstContact(); c && complete && !Failed(file); c = NextContact(c)) {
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
    WriteModuleHeader(module, out);
    for (const std::string& setting : settings) WriteCurrentSetting(contact, module, setting.c_str(), out);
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
    std::string module;         // empty before the first module header
};

// What became of one line.
enum LineOutcome {
    kLineNoted,                 // a header or a blank line
    kLineWritten,
    kLineSkipped,
};

// Every line passes these tests, most of them failing at the first byte:
// they look at the bytes themselves rather than call the runtime for it.
bool StartsWith(const char* line, const char* prefix) {
    for (; *prefix; ++line, ++prefix)
        if (*line != *prefix) return false;
    return true;
}

bool IsBlank(const char* line) {
    while (*line == ' ' || *line == '\t') ++line;
    return *line == 0;
}
bool IsGlobalHeader(const char* line) { return StartsWith(line, "Settings"); }
bool IsContactHeader(const char* line) { return StartsWith(line, "CONTACT:"); }
// The first "=" of the text, or none.
char* FindEquals(char* text) {
    for (; *text; ++text)
        if (*text == '=') return text;
    return nullptr;
}
const char* FindEquals(const char* text) { return FindEquals(const_cast<char*>(text)); }

bool IsModuleHeader(const char* line) { return line[0] == '[' && !FindEquals(line + 1); }
bool IsSettingLine(const char* line) { return FindEquals(line) != nullptr; }
// A note for the reader of the file (the compare window writes deletions so):
// it starts with ';' and holds no '=', so it could never be a setting.
bool IsComment(const char* line) { return line[0] == ';' && !FindEquals(line); }
bool IsAnyLine(const char*) { return true; }

LineOutcome OnBlank(ImportState*, char*) { return kLineNoted; }

LineOutcome OnGlobalHeader(ImportState* state, char*) {
    state->contact = 0;
    return kLineNoted;
}

// A contact that cannot be added leaves the settings going to the one before.
LineOutcome OnContactHeader(ImportState* state, char*) {
    if (HostContact added = AddHostContact()) {
        state->contact = added;
        JournalContactAdded(state->contact);
    }
    return kLineNoted;
}

LineOutcome OnModuleHeader(ImportState* state, char* line) {
    const char* name = line + 1;
    state->module.assign(name, strcspn(name, "]"));
    return kLineNoted;
}

// "name=<letter>value": the name ends at the first "=" after the line's first
// character; a line whose only "=" is its first character names nothing. The
// value is read (a BLOB's bytes in place of their text), then the name is cut
// at its "="; false for a line the import skips.
bool ReadSettingLine(char* line, SettingValue* value) {
    char* equals = FindEquals(line + 1);
    if (!equals) return false;
    const ValueType* row = TypeByLetter(equals[1]);
    if (!row) return false;
    *value = SettingValue{};
    value->type = row->type;
    if (!row->read(equals + 2, value)) return false;
    *equals = 0;
    return true;
}

LineOutcome OnSettingLine(ImportState* state, char* line) {
    if (state->module.empty()) return kLineSkipped;
    SettingValue value;
    if (!ReadSettingLine(line, &value)) return kLineSkipped;
    HostResult stored = WriteSettingValue(state->contact, state->module.c_str(), line, value);
    return stored == 0 ? kLineWritten : kLineSkipped;
}

LineOutcome OnOtherLine(ImportState*, char*) { return kLineSkipped; }

struct LineKind {
    bool (*matches)(const char* line);
    LineOutcome (*handle)(ImportState* state, char* line);
};

// The first row that matches decides.
const LineKind kLineKinds[] = {
    {IsBlank, OnBlank},
    {IsComment, OnBlank},
    {IsGlobalHeader, OnGlobalHeader},
    {IsContactHeader, OnContactHeader},
    {IsModuleHeader, OnModuleHeader},
    {IsSettingLine, OnSettingLine},
    {IsAnyLine, OnOtherLine},
};

void Count(ImportReport* report, LineOutcome outcome, uint32_t lineNumber) {
    if (outcome == kLineWritten) ++report->written;
    if (outcome != kLineSkipped) return;
    if (report->skipped++ == 0) report->firstSkippedLine = lineNumber;
}

// Every form but the setting line starts with one of these bytes (a blank
// line may also be empty, cut short by a NUL): a line that starts with any
// other can only be a setting line, which also skips a line without "=".
bool MayBeOtherThanSetting(char first) {
    return first == 0 || first == ' ' || first == '\t' || first == ';' || first == 'S' || first == 'C' || first == '[';
}

// The line is zero-terminated where it ended, so a NUL inside it ends it sooner.
void ImportLine(ImportState* state, char* line, uint32_t lineNumber, ImportReport* report) {
    if (!MayBeOtherThanSetting(line[0])) {
        Count(report, OnSettingLine(state, line), lineNumber);
        return;
    }
    for (const LineKind& kind : kLineKinds) {
        if (kind.matches(line)) {
            Count(report, kind.handle(state, line), lineNumber);
            return;
        }
    }
}

// The bytes not yet taken, [start, end) of the buffer, with room for a zero
// after them. The buffer holds one piece, and grows (doubling) only while a
// single line fills it, so it stays under twice the longest line.
struct LineReader {
    ReadBytesFn read;
    void* source;
    std::vector<char> buffer;
    size_t start;
    size_t end;
    bool atEnd;
    bool failed;
};

// Moves the bytes not yet taken to the front and reads more after them; false
// at the end of the bytes, after a failed read, and when memory runs out.
bool ReadMore(LineReader* reader) {
    if (reader->atEnd) return false;
    char* bytes = reader->buffer.data();
    memmove(bytes, bytes + reader->start, reader->end - reader->start);
    reader->end -= reader->start;
    reader->start = 0;
    if (reader->end + 1 >= reader->buffer.size()) {
        try {
            reader->buffer.resize(reader->buffer.size() * 2);
        } catch (const std::bad_alloc&) {
            reader->failed = reader->atEnd = true;
            return false;
        }
    }
    long got = reader->read(reader->source, reader->buffer.data() + reader->end,
                            reader->buffer.size() - 1 - reader->end);
    if (got <= 0) {
        reader->atEnd = true;
        reader->failed = got < 0;
        return false;
    }
    reader->end += static_cast<size_t>(got);
    return true;
}

bool StartsWithBytes(const LineReader& reader, const char* bytes, size_t count) {
    return reader.end - reader.start >= count && memcmp(reader.buffer.data() + reader.start, bytes, count) == 0;
}

// The first bytes tell the text's encoding: a UTF-8 mark is passed over; a
// UTF-16 mark (either byte order) means text this reader cannot take. True
// when the text can be read.
bool TakeByteOrderMark(LineReader* reader) {
    while (reader->end - reader->start < 3 && ReadMore(reader)) {
    }
    if (StartsWithBytes(*reader, "\xFF\xFE", 2) || StartsWithBytes(*reader, "\xFE\xFF", 2)) return false;
    if (StartsWithBytes(*reader, "\xEF\xBB\xBF", 3)) reader->start += 3;
    return true;
}

// Most bytes are above both line ends: one comparison tells.
bool IsLineBreak(char c) { return static_cast<unsigned char>(c) <= '\r' && (c == '\r' || c == '\n'); }

struct MemoryBytes {
    const char* at;
    size_t left;
};

long ReadFromMemory(void* source, char* buffer, size_t size) {
    MemoryBytes* bytes = static_cast<MemoryBytes*>(source);
    size_t count = size < bytes->left ? size : bytes->left;
    memcpy(buffer, bytes->at, count);
    bytes->at += count;
    bytes->left -= count;
    return static_cast<long>(count);
}

long ReadFromFile(void* source, char* buffer, size_t size) {
    FILE* file = static_cast<FILE*>(source);
    size_t count = fread(buffer, 1, size, file);
    return count == 0 && ferror(file) ? -1 : static_cast<long>(count);
}


// What the line reader tells of the bytes as a whole.
struct LinesRead {
    bool wideText;
    bool readFailed;
    size_t largestBuffer;
};

// Hands each line of the source to onLine, zero-terminated where it ended
// (so a NUL inside it ends it sooner). Lines end at CR, at LF, and at CR LF
// (one end, also when a piece boundary falls between the two); empty lines
// are passed over but counted, so a line's number is the one an editor shows.
// A line that could not be read whole is handed to onUnread instead.
template <typename OnLine, typename OnUnread>
LinesRead ReadLines(ReadBytesFn read, void* source, OnLine onLine, OnUnread onUnread) {
    LinesRead result = {};
    LineReader reader = {read, source, std::vector<char>(kImportPieceSize), 0, 0, false, false};
    result.largestBuffer = reader.buffer.size();
    if (!TakeByteOrderMark(&reader)) {
        result.wideText = true;
        return result;
    }
    uint32_t lineNumber = 1;
    bool afterCarriageReturn = false;
    size_t scan = reader.start;     // bytes before it hold no line end
    for (;;) {
        char* bytes = reader.buffer.data();
        size_t at = scan;
        // A line end just past the bytes stops the scan there (the buffer
        // always keeps room for one byte after them).
        bytes[reader.end] = '\n';
        while (!IsLineBreak(bytes[at])) ++at;
        if (at == reader.end) {
            size_t scanned = at - reader.start;
            bool more = ReadMore(&reader);
            if (reader.buffer.size() > result.largestBuffer) result.largestBuffer = reader.buffer.size();
            if (more) {
                scan = reader.start + scanned;
                continue;
            }
            if (reader.failed) {
                onUnread(lineNumber);
                result.readFailed = true;
            } else if (reader.end > reader.start) {
                reader.buffer[reader.end] = 0;
                onLine(reader.buffer.data() + reader.start, lineNumber);
            }
            return result;
        }
        char lineEnd = bytes[at];
        if (!(lineEnd == '\n' && afterCarriageReturn && at == reader.start)) {
            bytes[at] = 0;
            if (at > reader.start) onLine(bytes + reader.start, lineNumber);
            ++lineNumber;
        }
        afterCarriageReturn = lineEnd == '\r';
        reader.start = scan = at + 1;
    }
}

}  // namespace

ImportReport ImportSettingsStream(HostContact contact, ReadBytesFn read, void* source) {
    ImportReport report = {};
    ImportState state = {contact, std::string()};
    LinesRead lines = ReadLines(
        read, source, [&](char* line, uint32_t number) { ImportLine(&state, line, number, &report); },
        // The line that could not be read whole is not imported.
        [&](uint32_t number) { Count(&report, kLineSkipped, number); });
    report.wideText = lines.wideText;
    report.readFailed = lines.readFailed;
    report.largestBuffer = lines.largestBuffer;
    return report;
}

// ---- the reader for callers that take the settings themselves ----

namespace {

// The value of a setting line, read as the import reads it (BLOBs too);
// false for a line the import skips.
bool VisitSettingLine(const std::string& module, char* line, const SettingsTextVisitor& visitor) {
    SettingValue value;
    if (module.empty() || !ReadSettingLine(line, &value)) return false;
    visitor.setting(visitor.context, module.c_str(), line, value);
    return true;
}

void VisitLine(std::string* module, char* line, const SettingsTextVisitor& visitor) {
    if (IsBlank(line) || IsComment(line)) return;
    if (IsGlobalHeader(line)) {
        visitor.block(visitor.context, "Settings");
    } else if (IsContactHeader(line)) {
        const char* label = line + strlen("CONTACT:");
        visitor.block(visitor.context, *label == ' ' ? label + 1 : label);
    } else if (IsModuleHeader(line)) {
        const char* name = line + 1;
        module->assign(name, strcspn(name, "]"));
    } else if (!IsSettingLine(line) || !VisitSettingLine(*module, line, visitor)) {
        visitor.skipped(visitor.context, line);
    }
}

}  // namespace

bool VisitSettingsStream(ReadBytesFn read, void* source, const SettingsTextVisitor& visitor) {
    std::string module;     // the one named last; none before the first header
    LinesRead lines = ReadLines(
        read, source, [&](char* line, uint32_t) { VisitLine(&module, line, visitor); },
        [&](uint32_t) { visitor.skipped(visitor.context, ""); });
    return !lines.wideText && !lines.readFailed;
}

bool VisitSettingsFile(FILE* file, const SettingsTextVisitor& visitor) {
    return VisitSettingsStream(ReadFromFile, file, visitor);
}

void VisitSettingsText(char* text, const SettingsTextVisitor& visitor) {
    MemoryBytes source = {text, strlen(text)};
    VisitSettingsStream(ReadFromMemory, &source, visitor);
}


ImportReport ImportSettingsBytes(HostContact contact, const char* bytes, size_t size) {
    MemoryBytes source = {bytes, size};
    return ImportSettingsStream(contact, ReadFromMemory, &source);
}

ImportReport ImportSettingsFile(HostContact contact, FILE* file) {
    return ImportSettingsStream(contact, ReadFromFile, file);
}

ImportReport ImportSettingsText(HostContact contact, const char* text) {
    return ImportSettingsBytes(contact, text, strlen(text));
}

void WriteSettingLine(const char* name, const SettingValue& value, FILE* file) {
    Out out = {file, nullptr};
    WriteSettingLine(name, value, out);
}

void WriteContactHeader(HostContact contact, FILE* file) {
    Out out = {file, nullptr};
    WriteContactHeader(contact, out);
}
