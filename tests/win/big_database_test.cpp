// A profile of over 1 GiB in our host program: the host loads it and saves
// the same bytes at its end, or, when the memory is not there, ends with a
// message saying so and exit code 2; either way the file is the same. The
// file is made by korvane-make-huge-db and deleted afterwards.
#include <windows.h>

#include <cstdint>
#include <string>

#include "tests/support/win_host.h"

namespace {

const uint64_t kGiB = 1ull << 30;
const unsigned kMakeTimeoutMs = 120000;
const unsigned kHostTimeoutMs = 180000;

// Its size and its last bytes (the checksum of all before them).
struct FileMark {
    uint64_t size = 0;
    std::string tail;
    bool operator==(const FileMark& other) const { return size == other.size && tail == other.tail; }
};

FileMark MarkOf(const std::string& path) {
    FileMark mark;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return mark;
    mark.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return mark;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(mark.size) - 4;
    char tail[4];
    DWORD read = 0;
    if (mark.size >= 4 && SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, tail, 4, &read, nullptr))
        mark.tail.assign(tail, read);
    CloseHandle(file);
    return mark;
}

// A program beside the tests, run to its end; its exit code, or -1.
int RunBesideTests(const std::string& program, const std::string& arguments, unsigned milliseconds) {
    std::string line = "\"" + BesideTests(program) + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, milliseconds);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// Deletes the big file whichever way the test ends.
struct DeletedAfterwards {
    explicit DeletedAfterwards(const std::string& p) : path(p) {}
    ~DeletedAfterwards() {
        DeleteFileA(path.c_str());
        DeleteFileA((path + ".new").c_str());
    }
    std::string path;
};

}  // namespace

TEST(BigDatabaseTest, HostLoadsAGigabyteProfileOrEndsWithAClearMessage) {
    std::string path = ScratchFolder("huge") + "\\huge.kvdb";
    DeletedAfterwards cleanup(path);
    ASSERT_EQ(0, RunBesideTests("korvane-make-huge-db.exe", "\"" + path + "\"", kMakeTimeoutMs));
    const FileMark made = MarkOf(path);
    ASSERT_GT(made.size, kGiB);

    std::string errors;
    int code = RunHostProgramCapturing("--db \"" + path + "\" --exit-after 1", kHostTimeoutMs, &errors);
    if (code == 0) {
        EXPECT_EQ("", errors) << "loaded and saved without a word";
    } else {
        EXPECT_EQ(2, code) << errors;
        EXPECT_NE(std::string::npos, errors.find("not enough memory")) << errors;
        EXPECT_NE(std::string::npos, errors.find(path)) << errors;
    }
    EXPECT_TRUE(made == MarkOf(path)) << "the file holds the same database";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".new").c_str()));
}
