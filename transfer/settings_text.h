// The settings text format: the writer behind the exports and the reader
// behind the imports. No window here: the host is reached through
// plugin/host.h only, so this builds natively too (tests and the fuzzer).
//
// A file is a run of lines, each ended by 0D 0A:
//   "Settings"            the NULL contact's block follows
//   "CONTACT: label"      a contact's block follows (the label is informative)
//   "[module]"            the setting lines that follow belong to it
//   "name=<letter>value"  b BYTE, w WORD, d DWORD (decimal), s STRING with
//                         0D and 0A as 02 and 03, B BLOB as "%02X " per byte
//                         (the last space optional when read)
//   ""                    ends a section and a block
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "db/names.h"
#include "db/records.h"
#include "plugin/host_api.h"

// The contact argument that exports the entire database.
const HostContact kWholeDatabase = static_cast<HostContact>(-1);

// One "name=<letter>value" line; nothing for a type the format has no letter for.
void WriteSettingLine(const char* name, const SettingValue& value, FILE* file);
// "CONTACT: label", the label kept on one line.
void WriteContactHeader(HostContact contact, FILE* file);

// Writes the layout of one scope: a module of a contact (module given), all
// modules of a contact (module none), the entire database (kWholeDatabase,
// module none). True when every byte reached the stream; the writing stops at
// the first error.
bool WriteSettingsText(HostContact contact, const char* module, const NameList& modules, FILE* file);

// The same texts in memory: the scope as WriteSettingsText writes it, and
// the "[module]" header with the lines of these settings of it, as an export
// of the module writes them, then the empty line that ends the section.
std::string SettingsTextOf(HostContact contact, const char* module, const NameList& modules);
std::string SettingLinesOf(HostContact contact, const char* module, const std::vector<std::string>& settings);

enum ExportResult {
    kExportWritten,
    kExportCannotOpen,
    kExportIncomplete,      // a write failed (disk full, a device error): the file lacks data
};

// Creates or empties the file, writes the scope and closes the file. An
// incomplete file is left as it is, and the result says so.
ExportResult ExportToFile(const char* path, HostContact contact, const char* module, const NameList& modules);


// A source of bytes: fills at most size bytes of the buffer and gives the
// count, 0 at the end, or a negative number when the bytes cannot be read.
typedef long (*ReadBytesFn)(void* source, char* buffer, size_t size);

// What a caller that takes the settings itself is told, line by line, by
// VisitSettingsText (the compare window's file side). Headers name their
// block: "Settings" for the global one, the text after "CONTACT:" (one
// leading space dropped) for a contact's. BLOB lines are read too. A line
// the import would skip is handed to `skipped` (a bad BLOB line may come
// partly converted: it is for counting and showing, not for reading).
struct SettingsTextVisitor {
    void* context;
    void (*block)(void* context, const char* label);
    void (*setting)(void* context, const char* module, const char* name, const SettingValue& value);
    void (*skipped)(void* context, const char* line);
};

// Reads the format as the import reads it (the same bytes, line ends,
// byte-order marks, comments and headers) and hands each setting over;
// names and values handed over last only while the visitor runs. False for
// UTF-16 text (nothing handed over) or a source that could not be read whole.
bool VisitSettingsStream(ReadBytesFn read, void* source, const SettingsTextVisitor& visitor);
bool VisitSettingsFile(FILE* file, const SettingsTextVisitor& visitor);
// The same over zero-terminated text (its first NUL ends it).
void VisitSettingsText(char* text, const SettingsTextVisitor& visitor);


// What an import did, for the message that reports its skipped lines.
struct ImportReport {
    uint32_t written;           // settings the host stored
    uint32_t skipped;           // lines that fit no form, or whose value was refused
    uint32_t firstSkippedLine;  // the first of them, counted from 1; 0 when none
    bool wideText;              // UTF-16 text: refused whole, nothing written
    bool readFailed;            // the bytes could not all be read, or a line did not fit in memory
    size_t largestBuffer;       // the most bytes the reader held at once
};

// The reader takes its bytes in pieces of this size; its buffer grows past
// it only for a longer line, and then stays under twice that line.
const size_t kImportPieceSize = 64 * 1024;


// Reads text in the format from the source, line by line as it arrives, and
// writes the settings it names through "DB/Contact/WriteSetting" as it goes;
// contact headers create contacts through "DB/Contact/Add". Setting lines
// before the first header go to the given contact. The bytes are taken as
// they are: lines end at CR LF, LF or CR, a NUL cuts its line there, a UTF-8
// byte-order mark at the start is passed over, and UTF-16 text (a byte-order
// mark FF FE or FE FF) is refused before anything is written. Names are taken
// whole, however long.
ImportReport ImportSettingsStream(HostContact contact, ReadBytesFn read, void* source);
// The same over bytes in memory, and over a file opened in binary mode.
ImportReport ImportSettingsBytes(HostContact contact, const char* bytes, size_t size);
ImportReport ImportSettingsFile(HostContact contact, FILE* file);
// The same over zero-terminated text.
ImportReport ImportSettingsText(HostContact contact, const char* text);
