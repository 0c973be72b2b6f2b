// The host's settings database: contacts, modules and typed settings, kept in
// memory behind one lock and saved to a file. Nothing here raises events; the
// service layer does that once the lock is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "db/records.h"

namespace host {

const size_t kMaxNameLength = 255;   // module and setting names, in bytes

void DbClear();                      // only the NULL contact is left, with nothing in it

HostContact DbAddContact();          // a new nonzero handle
bool DbDeleteContact(HostContact contact);   // the NULL contact cannot be deleted
bool DbContactExists(HostContact contact);
HostContact DbFirstContact();        // 0 when there is none
HostContact DbNextContact(HostContact contact);  // 0 after the last
size_t DbContactCount();             // not counting the NULL contact

// 0 and a filled value when the setting exists; the STRING text and BLOB bytes
// are the caller's to hand to DbFreeValue.
int DbGetSetting(HostContact contact, const char* module, const char* setting,
                 SettingValue* value);
void DbFreeValue(SettingValue* value);
// How many STRING and BLOB values DbGetSetting handed out that were not freed yet.
long DbUnreleasedValues();
// Fault switch for tests: DbGetSetting's copy of a STRING or BLOB fails as if
// memory had run out (the get fails, the value keeps type 0), from the
// firstCopy-th copy after this call on, or at that copy only.
void DbFailValueCopies(long firstCopy = 1, bool onlyThatCopy = false);
long DbValueCopyFailures();          // copies failed since the switch was set
void DbClearFaults();
// 0 when stored; 1 for a missing contact, a bad name or an unknown type.
int DbWriteSetting(HostContact contact, const SettingWrite& write);
// 0 when a setting was deleted; 1 when there was none.
int DbDeleteSetting(HostContact contact, const char* module, const char* setting);

// 0 when every module name was passed; otherwise the callback's value.
int DbEnumModules(ModuleEnumFn callback, HostLParam user);
// Negative when the contact holds no setting in the module; 0 when every name
// was passed; otherwise the callback's value. Callbacks run without the lock.
int DbEnumSettings(HostContact contact, const SettingEnum& request);
size_t DbSettingCount(HostContact contact, const char* module);

// Whole-file storage. Load replaces the contents only when the file is sound;
// save writes a new file and renames it over the old one. A failure, a lack
// of memory included, gives the reason with the system's own words.
bool DbLoadFile(const std::string& path, std::string* error);
bool DbSaveFile(const std::string& path, std::string* error);
// The points a save passes, in order. A watcher set here is told of each one
// as the save reaches it (our host program stops itself at one of them when
// asked to, to show that a crash there loses nothing). Set it before saving.
// It is told of the half-written point with the database's lock held, so it
// must not use the database.
enum class SaveStep { kBeforeOpen, kHalfWritten, kWritten, kFlushed, kRenamed };
typedef void (*SaveStepWatcher)(SaveStep step);
void SetSaveStepWatcher(SaveStepWatcher watcher);   // nullptr: none
// Fault switch: every save's writes fail as on a full disk (errno ENOSPC),
// leaving the old file, the database and the memory as they were. The
// second form fails them only while the marker file exists, so that another
// program can make room again; DbFailSaveWrites(false) ends both.
void DbFailSaveWrites(bool fail);
void DbFailSaveWritesWhileFileExists(const std::string& marker);
// The same formats in memory, for the tests.
std::string DbSerialize();
bool DbDeserialize(const std::string& bytes, std::string* error);
// The image streamed to or from an open file a piece at a time, for the file
// functions. Write tells atHalfway (when set) once half of the image is in
// the file; false when a write failed, with errno or the system's last error
// left as the failing write set it. Read takes an image of size bytes, its
// checksum included, and replaces the contents only when the image is sound.
// Either may throw std::bad_alloc; a read that does leaves the contents as
// they were.
bool DbWriteImage(FILE* file, void (*atHalfway)(), std::string* error);
bool DbReadImage(FILE* file, uint64_t size, std::string* error);

}  // namespace host
