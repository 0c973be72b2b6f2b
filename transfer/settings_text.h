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
//   ""                    ends a section and a block
#pragma once

#include <cstdio>

#include "db/names.h"
#include "db/records.h"
#include "plugin/host_api.h"

// The contact argument that exports the entire database.
const HostContact kWholeDatabase = static_cast<HostContact>(-1);

// One "name=<letter>value" line; nothing for a type the format has no letter for.
void WriteSettingLine(const char* name, const SettingValue& value, FILE* file);
// "CONTACT: label", the label kept on one line.
void WriteContactHeader(HostContact contact, FILE* file);

// Writes the contact's section of the module, or nothing when the contact
// holds no setting in it. Settings that cannot be read are left out. False
// when the module's settings could not all be listed (memory ran out).
bool ExportModuleSection(HostContact contact, const char* module, FILE* file);

// Writes the layout of one scope: a module of a contact (module given), all
// modules of a contact (module none), the entire database (kWholeDatabase,
// module none). True when every byte reached the stream; the writing stops at
// the first error.
bool WriteSettingsText(HostContact contact, const char* module, const NameList& modules, FILE* file);

enum ExportResult {
    kExportWritten,
    kExportCannotOpen,
    kExportIncomplete,      // a write failed (disk full, a device error): the file lacks data
};

// Creates or empties the file, writes the scope and closes the file. An
// incomplete file is left as it is, and the result says so.
ExportResult ExportToFile(const char* path, HostContact contact, const char* module, const NameList& modules);

// Parses zero-terminated text in the format, splitting it in place, and
// writes the settings it names through "DB/Contact/WriteSetting"; contact
// headers create contacts through "DB/Contact/Add". Setting lines before the
// first header go to the given contact. Names are taken whole, however long.
void ImportSettingsText(HostContact contact, char* text);
