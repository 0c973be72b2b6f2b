// Reading and writing the database file. A save never leaves a half-written
// database behind: it writes a new file beside the old one and renames it
// over, so a crash at any point leaves the old file or the new one, whole; a
// new file a crash left behind is never read and the next save replaces it.
// Both directions move the image a piece at a time, and a lack of memory ends
// them with a message instead of an exception: the database and the disk stay
// as they were.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "host/database.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace host {
namespace {

const double kMiB = 1024.0 * 1024.0;

// Pushes the file's bytes to the disk before the rename makes them current.
bool SyncFile(FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

bool RenameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// The system's reason for the last failed C library call.
std::string LibraryReason() {
    int error = errno;
    return error ? strerror(error) : "unknown reason";
}

// The system's reason for the last failed rename.
std::string RenameReason() {
#ifdef _WIN32
    char text[256] = "";
    DWORD error = GetLastError();
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.'))
        text[--length] = 0;
    return length ? text : "system error " + std::to_string(error);
#else
    return LibraryReason();
#endif
}

bool FileSize(FILE* file, uint64_t* size) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0) return false;
    long long end = _ftelli64(file);
    if (end < 0 || _fseeki64(file, 0, SEEK_SET) != 0) return false;
#else
    if (fseeko(file, 0, SEEK_END) != 0) return false;
    off_t end = ftello(file);
    if (end < 0 || fseeko(file, 0, SEEK_SET) != 0) return false;
#endif
    *size = static_cast<uint64_t>(end);
    return true;
}

std::string Megabytes(uint64_t bytes) {
    char text[32];
    snprintf(text, sizeof text, "%.0f MiB", static_cast<double>(bytes) / kMiB);
    return text;
}

SaveStepWatcher gSaveStepWatcher = nullptr;
bool gFailSaveWrites = false;
std::string gFullDiskMarker;        // while this file exists, saves fail as on a full disk

bool DiskIsFull() {
    if (gFailSaveWrites) return true;
    if (gFullDiskMarker.empty()) return false;
    FILE* marker = fopen(gFullDiskMarker.c_str(), "rb");
    if (marker) fclose(marker);
    return marker != nullptr;
}

void Reached(SaveStep step) {
    if (gSaveStepWatcher) gSaveStepWatcher(step);
}

void ReachedHalfway() { Reached(SaveStep::kHalfWritten); }

// Writes the image to the open new file; false with the reason.
bool WriteNewFile(FILE* file, const std::string& temporary, std::string* error) {
    std::string why;
    bool written;
    try {
        written = DbWriteImage(file, gSaveStepWatcher ? ReachedHalfway : nullptr, &why);
    } catch (const std::bad_alloc&) {
        *error = "not enough memory to write " + temporary;
        return false;
    }
    if (written && DiskIsFull()) {
        errno = ENOSPC;
        written = false;
    }
    Reached(SaveStep::kWritten);
    if (written && fflush(file) == 0 && SyncFile(file)) return true;
    *error = "cannot write " + temporary + ": " + LibraryReason();
    return false;
}

}  // namespace

void SetSaveStepWatcher(SaveStepWatcher watcher) { gSaveStepWatcher = watcher; }

void DbFailSaveWrites(bool fail) {
    gFailSaveWrites = fail;
    gFullDiskMarker.clear();
}

void DbFailSaveWritesWhileFileExists(const std::string& marker) { gFullDiskMarker = marker; }

bool DbLoadFile(const std::string& path, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    uint64_t size = 0;
    if (!file || !FileSize(file, &size)) {
        *error = "cannot read " + path + ": " + LibraryReason();
        if (file) fclose(file);
        return false;
    }
    std::string why;
    bool loaded = false;
    try {
        loaded = DbReadImage(file, size, &why);
    } catch (const std::bad_alloc&) {
        why = "there is not enough memory for its " + Megabytes(size);
    }
    fclose(file);
    if (!loaded) *error = "cannot use " + path + ": " + why;
    return loaded;
}

bool DbSaveFile(const std::string& path, std::string* error) {
    std::string temporary = path + ".new";
    Reached(SaveStep::kBeforeOpen);
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + temporary + ": " + LibraryReason();
        return false;
    }
    bool written = WriteNewFile(file, temporary, error);
    if (fclose(file) != 0 && written) {
        *error = "cannot write " + temporary + ": " + LibraryReason();
        written = false;
    }
    if (written) {
        Reached(SaveStep::kFlushed);
        if (RenameOver(temporary, path)) {
            Reached(SaveStep::kRenamed);
            return true;
        }
        *error = "cannot rename " + temporary + " to " + path + ": " + RenameReason();
    }
    std::remove(temporary.c_str());
    return false;
}

}  // namespace host
