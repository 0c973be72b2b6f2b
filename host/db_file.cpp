// Reading and writing the database file. A save never leaves a half-written
// database behind: it writes a new file beside the old one and renames it
// over, so a crash at any point leaves the old file or the new one, whole; a
// new file a crash left behind is never read and the next save replaces it.
#include <cstdio>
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

bool ReadWholeFile(const std::string& path, std::string* bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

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
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

SaveStepWatcher gSaveStepWatcher = nullptr;

void Reached(SaveStep step) {
    if (gSaveStepWatcher) gSaveStepWatcher(step);
}

// Two halves, so that a watcher sees the file half written.
bool WriteImage(FILE* file, const std::string& bytes) {
    size_t half = bytes.size() / 2;
    bool written = fwrite(bytes.data(), 1, half, file) == half;
    Reached(SaveStep::kHalfWritten);
    size_t rest = bytes.size() - half;
    return fwrite(bytes.data() + half, 1, rest, file) == rest && written;
}

}  // namespace

void SetSaveStepWatcher(SaveStepWatcher watcher) { gSaveStepWatcher = watcher; }

bool DbLoadFile(const std::string& path, std::string* error) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) {
        *error = "cannot read " + path;
        return false;
    }
    std::string why;
    if (!DbDeserialize(bytes, &why)) {
        *error = "cannot use " + path + ": " + why;
        return false;
    }
    return true;
}

bool DbSaveFile(const std::string& path, std::string* error) {
    std::string bytes = DbSerialize();
    std::string temporary = path + ".new";
    Reached(SaveStep::kBeforeOpen);
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + temporary;
        return false;
    }
    bool written = WriteImage(file, bytes);
    Reached(SaveStep::kWritten);
    written = fflush(file) == 0 && SyncFile(file) && written;
    written = fclose(file) == 0 && written;
    if (written) Reached(SaveStep::kFlushed);
    if (!written || !RenameOver(temporary, path)) {
        std::remove(temporary.c_str());
        *error = "cannot write " + path;
        return false;
    }
    Reached(SaveStep::kRenamed);
    return true;
}

}  // namespace host
