// A save that cannot be written: onto a small file system that is full when
// ctest could mount one for the test (KORVANE_FULL_DISK_FOLDER), otherwise
// with the host's full-disk switch. The user is told why, the session's data
// stays, the old file stays whole, and a save after space was made works. The
// host program ends with exit code 1 when its last save failed.
#include <windows.h>

#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>

#include "host/app.h"
#include "host/database.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/win_host.h"

namespace {

const unsigned kBoxWaitMs = 10000;
const ULONGLONG kSmallDiskLimit = 64ull << 20;     // a folder this small is the mounted one
const char kNoSpace[] = "No space left on device";

// The folder ctest mounted a small file system on, as a Windows path, or
// empty when there is none.
std::string SmallDiskFolder() {
    const char* unixPath = getenv("KORVANE_FULL_DISK_FOLDER");
    if (!unixPath || !*unixPath) return "";
    std::string folder = std::string("Z:") + unixPath;
    for (char& c : folder)
        if (c == '/') c = '\\';
    ULARGE_INTEGER total = {};
    if (!GetDiskFreeSpaceExA(folder.c_str(), nullptr, &total, nullptr) || total.QuadPart > kSmallDiskLimit)
        return "";
    return folder;
}

// Makes the disk under the database full and empty again, as the user
// would: a real one is filled with a file of its own, which is deleted to
// make room; without one the host's switch stands in, in this program and,
// through KORVANE_HOST_FULL_DISK, in the host programs it starts: saves fail
// while a marker file exists.
class FullDisk {
public:
    FullDisk(const std::string& smallFolder, const std::string& scratch)
        : folder_(smallFolder), marker_(scratch + "\\disk-is-full") {}
    ~FullDisk() { MakeRoom(); }
    bool real() const { return !folder_.empty(); }
    // What KORVANE_HOST_FULL_DISK is set to for a host program: none on a real disk.
    const char* variable() const { return real() ? nullptr : marker_.c_str(); }
    void Fill() {
        if (!real()) {
            WriteFileBytes(marker_, "full");
            host::DbFailSaveWritesWhileFileExists(marker_);
            return;
        }
        filler_ = folder_ + "\\filler.bin";
        FILE* file = fopen(filler_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::string chunk(4096, 'f');
        // Until the disk refuses; bounded by the disk's own small size.
        for (int i = 0; i < 65536 && fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size(); ++i) {
        }
        fflush(file);
        fclose(file);
    }
    void MakeRoom() {
        DeleteFileA(marker_.c_str());
        if (!filler_.empty()) DeleteFileA(filler_.c_str());
        filler_.clear();
    }

private:
    std::string folder_;
    std::string marker_;
    std::string filler_;
};

class SaveFailureTest : public WinHostTest {
protected:
    void SetUp() override {
        std::string small = SmallDiskFolder();
        folder_ = small.empty() ? ScratchFolder("full-disk") : small;
        path_ = folder_ + "\\profile.kvdb";
        DeleteFileA(path_.c_str());
        DeleteFileA((path_ + ".new").c_str());
        disk_.reset(new FullDisk(small, ScratchFolder("full-disk-switch")));
    }
    void TearDown() override {
        WinHostTest::TearDown();
        disk_.reset();
        host::DbFailSaveWrites(false);
        DeleteFileA(path_.c_str());
        DeleteFileA((path_ + ".new").c_str());
    }
    // The session: a contact and settings the user changed since the last save.
    void ChangeTheSession() {
        contact_ = hostcall::AddContact();
        hostcall::WriteString(contact_, "Nick", "name", "Ann");
        hostcall::WriteBlob(0, "Notes", "pad", std::string(8000, 'n'));
    }
    std::string folder_;
    std::string path_;
    std::unique_ptr<FullDisk> disk_;
    HostContact contact_ = 0;
};

// The message box a window of another process shows, found by its caption.
struct BoxSearch {
    DWORD process;
    HWND box;
};

BOOL CALLBACK FindBoxOf(HWND window, LPARAM lParam) {
    BoxSearch* search = reinterpret_cast<BoxSearch*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char caption[128] = "", className[16] = "";
    GetWindowTextA(window, caption, sizeof caption);
    GetClassNameA(window, className, sizeof className);
    if (process == search->process && IsWindowVisible(window) && std::string(className) == "#32770" &&
        std::string(caption) == host::kSaveFailedCaption) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindHostWindowOf(HWND window, LPARAM lParam) {
    BoxSearch* search = reinterpret_cast<BoxSearch*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (process == search->process && std::string(className) == "KorvaneHostWindow") {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

// Waits for a top-level window of the process that the finder picks.
HWND WaitForWindowOf(DWORD process, WNDENUMPROC finder, unsigned milliseconds) {
    BoxSearch search = {process, nullptr};
    host::PumpUntil(
        [&] {
            EnumWindows(finder, reinterpret_cast<LPARAM>(&search));
            return search.box != nullptr;
        },
        milliseconds);
    return search.box;
}

std::string BoxText(HWND box) {
    char text[2048] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}

// File > Save database, as the menu sends it to the host window.
void ChooseSaveDatabase() {
    HMENU file = GetSubMenu(GetMenu(host::HostWindow()), 0);
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < GetMenuItemCount(file); ++i) {
        char text[64] = "";
        GetMenuStringA(file, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (std::string(text) == "&Save database") {
            PostMessageA(host::HostWindow(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(file, i), 0), 0);
            return;
        }
    }
    FAIL() << "no item \"&Save database\" in the host's File menu";
}

FILETIME LastWrite(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST_F(SaveFailureTest, SaveOntoAFullDiskSaysWhyKeepsTheDataAndSavesOnceThereIsRoom) {
    SCOPED_TRACE(disk_->real() ? "a small file system, filled" : "the full-disk switch");
    StartWith({}, path_);
    hostcall::WriteString(0, "Korvane", "Title", "saved before");
    std::string error;
    ASSERT_TRUE(host::SaveDatabase(&error)) << error;
    const std::string old = ReadFileBytes(path_);
    ChangeTheSession();
    const std::string session = host::DbSerialize();

    disk_->Fill();
    ModalAnswerer answerer(IDOK);
    ChooseSaveDatabase();
    ASSERT_TRUE(PumpAnswering(answerer, [&] { return !answerer.boxes().empty(); }, kBoxWaitMs))
        << "no message box for the failed save";
    host::PumpPending();
    ASSERT_EQ(1u, answerer.boxes().size());
    const SeenBox& box = answerer.boxes()[0];
    EXPECT_EQ(host::kSaveFailedCaption, box.caption);
    EXPECT_NE(std::string::npos, box.text.find(kNoSpace)) << box.text;
    EXPECT_NE(std::string::npos, box.text.find(path_)) << "the box names the file: " << box.text;
    EXPECT_NE(std::string::npos, box.text.find("File > Save database")) << box.text;
    EXPECT_TRUE(host::LastSaveFailed());
    EXPECT_EQ(session, host::DbSerialize()) << "the session's data is all still there";
    EXPECT_EQ(old, ReadFileBytes(path_)) << "the old file stays whole";
    EXPECT_FALSE(FileExists(path_ + ".new"));
    EXPECT_TRUE(IsWindow(host::HostWindow())) << "the host goes on";

    // The user makes room and saves again.
    disk_->MakeRoom();
    answerer.Clear();
    ChooseSaveDatabase();
    ASSERT_TRUE(host::PumpUntil([&] { return ReadFileBytes(path_) == session; }, kBoxWaitMs))
        << "the second save did not write the session";
    host::PumpPending();
    EXPECT_TRUE(answerer.boxes().empty());
    EXPECT_FALSE(host::LastSaveFailed());
    EXPECT_EQ(session, host::DbSerialize());
    EXPECT_EQ(hostcall::Get(contact_, "Nick", "name").bytes, "Ann");
}

// The host program: a failed save at the end makes the exit code 1, says why
// on standard error, and leaves the old file whole; with room again it is 0.
TEST_F(SaveFailureTest, HostProgramEndsWithOneWhenItsLastSaveFailed) {
    StartWith({}, path_);
    ChangeTheSession();
    host::StopHost();
    started_ = false;
    const std::string saved = ReadFileBytes(path_);
    ASSERT_FALSE(saved.empty());

    struct Case {
        const char* label;
        bool full;
        int exitCode;
    } cases[] = {{"full disk", true, 1}, {"room again", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.full) disk_->Fill();
        if (!c.full) disk_->MakeRoom();
        SetEnvironmentVariableA("KORVANE_HOST_FULL_DISK", disk_->variable());
        std::string errors;
        int code = RunHostProgramCapturing("--db \"" + path_ + "\" --exit-after 1", 30000, &errors);
        SetEnvironmentVariableA("KORVANE_HOST_FULL_DISK", nullptr);
        EXPECT_EQ(c.exitCode, code) << errors;
        EXPECT_EQ(c.full, errors.find(kNoSpace) != std::string::npos) << errors;
        EXPECT_EQ(saved, ReadFileBytes(path_)) << "the file holds the same database either way";
        EXPECT_FALSE(FileExists(path_ + ".new"));
    }
}

// The host program closed by its user: a failed save at the end asks whether
// to try again; Cancel ends it with exit code 1 and the old file whole, Retry
// once there is room saves the session and ends it with 0.
TEST_F(SaveFailureTest, HostProgramClosedByItsUserAsksAgainWhenItsLastSaveFails) {
    StartWith({}, path_);
    hostcall::WriteString(0, "Korvane", "Title", "the session");
    host::StopHost();
    started_ = false;
    const std::string saved = ReadFileBytes(path_);
    ASSERT_FALSE(saved.empty());

    struct Case {
        const char* label;
        int button;
        bool roomBeforeTheAnswer;
        int exitCode;
        bool rewritten;
    } cases[] = {{"cancel", IDCANCEL, false, 1, false}, {"retry once there is room", IDRETRY, true, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        disk_->Fill();
        const FILETIME before = LastWrite(path_);
        SetEnvironmentVariableA("KORVANE_HOST_FULL_DISK", disk_->variable());
        std::string line = "\"" + BesideTests("korvane-host.exe") + "\" --db \"" + path_ + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
        SetEnvironmentVariableA("KORVANE_HOST_FULL_DISK", nullptr);
        ASSERT_TRUE(started);
        HWND hostWindow = WaitForWindowOf(process.dwProcessId, FindHostWindowOf, kBoxWaitMs);
        ASSERT_NE(hostWindow, nullptr) << "the host program shows no window";
        PostMessageA(hostWindow, WM_SYSCOMMAND, SC_CLOSE, 0);     // its close button
        HWND box = WaitForWindowOf(process.dwProcessId, FindBoxOf, kBoxWaitMs);
        EXPECT_NE(box, nullptr) << "no message box for the failed save at the end";
        if (box) {
            std::string text = BoxText(box);
            EXPECT_NE(std::string::npos, text.find(kNoSpace)) << text;
            EXPECT_NE(std::string::npos, text.find(path_)) << text;
            EXPECT_EQ(saved, ReadFileBytes(path_)) << "the old file stays whole while the user decides";
            if (c.roomBeforeTheAnswer) disk_->MakeRoom();
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
        }
        DWORD exitCode = 99;
        if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &exitCode);
        } else {
            TerminateProcess(process.hProcess, 99);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(static_cast<DWORD>(c.exitCode), exitCode);
        EXPECT_EQ(saved, ReadFileBytes(path_)) << "the same database either way";
        FILETIME after = LastWrite(path_);
        EXPECT_EQ(c.rewritten, CompareFileTime(&before, &after) != 0) << "saved again only on Retry";
        EXPECT_FALSE(FileExists(path_ + ".new"));
        disk_->MakeRoom();
    }
}
