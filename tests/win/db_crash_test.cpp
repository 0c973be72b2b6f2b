// Our host program killed while it saves its database file: at every point of
// the save the last sound database is on disk and loads, and what the crash
// left beside it is never taken for it and never stops the next start.
#include <windows.h>

#include <ostream>
#include <string>

#include "host/database.h"
#include "tests/support/host_fixture.h"
#include "tests/support/win_host.h"

namespace {

const char kStopVariable[] = "KORVANE_HOST_STOP_IN_SAVE";
const int kStoppedInSave = 3;              // the host program's exit code there
const DWORD kProgramTimeoutMs = 30000;

// The test plug-in writes this list at its Load, so every run of the program
// has a change to save.
const char kPluginList[] = "ListModX ListModY,ListModZ";
const char kListBefore[] = "written before the crash";

// Enough settings that the image spans many of the runtime's buffers.
const int kBulkSettings = 64;
const size_t kBulkBytes = 4000;

enum class NewFile { kAbsent, kPartial, kWhole, kPresent };

struct KillPoint {
    const char* name;       // what KORVANE_HOST_STOP_IN_SAVE names
    NewFile newFile;        // what is left at FILE.new
    bool saved;             // FILE holds the new database
};

const KillPoint kKillPoints[] = {
    {"before-open", NewFile::kAbsent, false},
    {"half-written", NewFile::kPartial, false},
    {"written", NewFile::kPresent, false},     // bytes still buffered are lost, or not
    {"flushed", NewFile::kWhole, false},
    {"renamed", NewFile::kAbsent, true},
};

// Names the point in the test's name and in its failures.
void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.name; }

std::string BulkBytes(int index) {
    std::string bytes(kBulkBytes, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + index) & 0xFF);
    return bytes;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Sets a variable of this process's environment, which the programs it starts
// inherit, for as long as it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) { SetEnvironmentVariableA(name, value); }
    ~ScopedVariable() { SetEnvironmentVariableA(name_, nullptr); }

private:
    const char* name_;
};

// Runs the host program on the database with Korvane, and with the test
// plug-in when asked, stopping in the save at `stopAt` (none: a whole run).
// Returns its exit code, -1 when it did not end in time, -2 when it did not start.
int RunHost(const std::string& database, const char* stopAt, bool withTestPlugin) {
    ScopedVariable stop(kStopVariable, stopAt);
    std::string arguments = "--db \"" + database + "\" --exit-after 1 \"" + KorvaneDllPath() + "\"";
    if (withTestPlugin) arguments += " \"" + TestPluginDllPath() + "\"";
    return RunHostProgram(arguments, kProgramTimeoutMs);
}

class DbCrashTest : public WinHostTest, public ::testing::WithParamInterface<KillPoint> {
protected:
    void SetUp() override { StartWith({}); }   // a database in memory only, to build and read files

    // The database file the crashed program started from.
    std::string WriteStartingFile(const std::string& path) {
        host::DbClear();
        for (int i = 0; i < kBulkSettings; ++i)
            hostcall::WriteBlob(0, "Bulk", ("s" + std::to_string(i)).c_str(), BulkBytes(i));
        hostcall::WriteString(0, "KnownModules", "TestPlugin", kListBefore);
        std::string image = host::DbSerialize();
        WriteFileBytes(path, image);
        return image;
    }

    // Loads the file as our host's start does and checks what it holds.
    void ExpectLoads(const std::string& path, const char* list) {
        std::string error;
        host::DbClear();
        ASSERT_TRUE(host::DbLoadFile(path, &error)) << error;
        EXPECT_EQ(list, hostcall::Get(0, "KnownModules", "TestPlugin").bytes);
        EXPECT_EQ(static_cast<size_t>(kBulkSettings), host::DbSettingCount(0, "Bulk"));
        for (int i : {0, kBulkSettings / 2, kBulkSettings - 1}) {
            SCOPED_TRACE("bulk setting " + std::to_string(i));
            EXPECT_TRUE(BulkBytes(i) == hostcall::Get(0, "Bulk", ("s" + std::to_string(i)).c_str()).bytes);
        }
    }

    // What was left at FILE.new, against the image a finished save writes.
    void ExpectNewFile(const std::string& newPath, NewFile expected) {
        if (expected == NewFile::kAbsent) {
            EXPECT_FALSE(FileExists(newPath));
            return;
        }
        ASSERT_TRUE(FileExists(newPath));
        if (expected == NewFile::kPresent) return;
        std::string left = ReadFileBytes(newPath);
        std::string error;
        host::DbClear();
        bool sound = host::DbDeserialize(left, &error);
        EXPECT_EQ(expected == NewFile::kWhole, sound) << left.size() << " bytes; " << error;
        if (sound) {
            EXPECT_EQ(kPluginList, hostcall::Get(0, "KnownModules", "TestPlugin").bytes);
        }
    }
};

class DbFirstSaveCrashTest : public WinHostTest {};

}  // namespace

TEST_P(DbCrashTest, LastSoundDatabaseSurvivesAKillAndTheNextStartIsClean) {
    const KillPoint& point = GetParam();
    std::string path = ScratchFolder(std::string("crash-") + point.name) + "\\profile.kvdb";
    DeleteFileA((path + ".new").c_str());
    std::string before = WriteStartingFile(path);

    ASSERT_EQ(kStoppedInSave, RunHost(path, point.name, true)) << "the program did not stop at " << point.name;
    ExpectNewFile(path + ".new", point.newFile);
    const char* list = point.saved ? kPluginList : kListBefore;
    if (!point.saved) {
        EXPECT_TRUE(before == ReadFileBytes(path)) << "the old file is not whole";
    }
    ExpectLoads(path, list);

    // The next start, without the plug-in that changes the list, takes the
    // file and not what the crash left, and its save replaces that.
    EXPECT_EQ(0, RunHost(path, nullptr, false));
    EXPECT_FALSE(FileExists(path + ".new"));
    ExpectLoads(path, list);
}

INSTANTIATE_TEST_SUITE_P(KillPoints, DbCrashTest, ::testing::ValuesIn(kKillPoints),
                         [](const ::testing::TestParamInfo<KillPoint>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A crash in the very first save leaves no database at all; the new file it
// left, half or wholly written, is not taken for one, and the next start
// begins empty and saves.
TEST_F(DbFirstSaveCrashTest, KillInTheFirstSaveLeavesNoDatabaseAndTheNextStartSaves) {
    StartWith({});
    std::string path = ScratchFolder("crash-first") + "\\profile.kvdb";
    DeleteFileA(path.c_str());
    DeleteFileA((path + ".new").c_str());

    for (const char* point : {"half-written", "flushed"}) {
        SCOPED_TRACE(point);
        DeleteFileA(path.c_str());
        ASSERT_EQ(kStoppedInSave, RunHost(path, point, true));
        EXPECT_FALSE(FileExists(path));
        EXPECT_TRUE(FileExists(path + ".new"));

        EXPECT_EQ(0, RunHost(path, nullptr, false));
        EXPECT_FALSE(FileExists(path + ".new"));
        std::string error;
        host::DbClear();
        ASSERT_TRUE(host::DbLoadFile(path, &error)) << error;
        EXPECT_NE(0, hostcall::Get(0, "KnownModules", "TestPlugin").result) << "the new file was taken";
    }
}
