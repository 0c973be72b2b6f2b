// Our host as a program: its database file across starts, its refusal of a
// file it cannot read, and its main menu.
#include <windows.h>

#include "host/database.h"
#include "host/services.h"
#include "tests/support/host_fixture.h"
#include "tests/support/win_host.h"

namespace {

// Runs the host mostly inside the test process: StartWith starts it, hostcall and host functions
// act on it, and StopHost ends it, which is when the database file is written. A test that stops
// the host itself also clears started_, the fixture's mark of a running host, before it starts
// another or finishes. The refusal tests keep the file's bytes and compare them afterwards, and
// one of them runs the separate host program to see its exit code. The last two tests need no
// particular database and watch a menu choice and a database event reach their receivers.
class HostAppTest : public WinHostTest {};

// Any attributes at all count as existing, so a folder of that name would too.
bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Keeps no count itself; the tests read the number of calls from the host's ServiceCallCount.
HostResult CountingService(HostWParam, HostLParam) { return 0; }

}  // namespace

TEST_F(HostAppTest, DatabaseIsSavedAtExitAndLoadedAtTheNextStart) {
    std::string path = ScratchFolder("restart") + "\\profile.kvdb";
    // A file left by an earlier run would be loaded at the start and its contacts would spoil the
    // comparison below. If there is none, the call fails harmlessly.
    DeleteFileA(path.c_str());
    StartWith({}, path);
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "Nick", "name", "Ann");
    hostcall::WriteDword(0, "Korvane", "width", 640);
    host::StopHost();
    started_ = false;
    ASSERT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(path + ".new"));

    StartWith({}, path);
    // The same handle must come back, not just an equal number of contacts, because the settings
    // are looked up by it.
    EXPECT_EQ(hostcall::Contacts(), std::vector<HostContact>{contact});
    EXPECT_EQ(hostcall::Get(contact, "Nick", "name").bytes, "Ann");
    EXPECT_EQ(hostcall::Get(0, "Korvane", "width").number, 640u);
}

TEST_F(HostAppTest, SaveOnDemandWritesTheFileWhileRunning) {
    std::string path = ScratchFolder("ondemand") + "\\profile.kvdb";
    DeleteFileA(path.c_str());
    StartWith({}, path);
    hostcall::WriteByte(0, "M", "b", 7);
    std::string error;
    ASSERT_TRUE(host::SaveDatabase(&error)) << error;
    std::string saved = ReadFileBytes(path);
    // With the memory emptied, the 7 read at the end can only come from the saved bytes.
    host::DbClear();
    ASSERT_TRUE(host::DbDeserialize(saved, &error)) << error;
    EXPECT_EQ(hostcall::Get(0, "M", "b").number, 7u);
}

TEST_F(HostAppTest, UnreadableFileStopsTheStartAndIsLeftAlone) {
    std::string path = ScratchFolder("corrupt") + "\\profile.kvdb";
    const std::string garbage = "KVDB this is not a database at all";
    WriteFileBytes(path, garbage);
    // StartHost is called directly because this start must fail and its error text is wanted.
    host::HostOptions options;
    options.databasePath = path;
    options.showWindow = false;
    std::string error;
    EXPECT_FALSE(host::StartHost(options, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // Stopping normally saves the database, so stopping after a failed start must not put an empty
    // one over the user's file.
    host::StopHost();
    EXPECT_EQ(ReadFileBytes(path), garbage);
    EXPECT_FALSE(FileExists(path + ".new"));
}

TEST_F(HostAppTest, HostProgramRefusesADamagedFileWithAnErrorExit) {
    std::string path = ScratchFolder("program") + "\\profile.kvdb";
    StartWith({}, path);
    hostcall::WriteString(0, "M", "s", "kept");
    host::StopHost();
    started_ = false;
    std::string good = ReadFileBytes(path);
    ASSERT_FALSE(good.empty());
    std::string damaged = good;
    // Flipping one bit always changes the byte and keeps the file's length, so the refusal cannot
    // rest on size alone.
    damaged[damaged.size() / 2] ^= 0x40;
    WriteFileBytes(path, damaged);

    EXPECT_EQ(RunHostProgram("--db \"" + path + "\" --exit-after 1", 20000), 2);
    EXPECT_EQ(ReadFileBytes(path), damaged);

    // The undamaged bytes must give exit code 0 where the damaged ones gave 2, so the one bit was
    // the cause. The last start then shows that the program's own run and exit kept the value.
    WriteFileBytes(path, good);
    EXPECT_EQ(RunHostProgram("--db \"" + path + "\" --exit-after 1", 20000), 0);
    StartWith({}, path);
    EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, "kept");
}

TEST_F(HostAppTest, MainMenuKeepsItemsInPositionOrderAndCallsTheirServices) {
    StartWith({});
    host::MakeService("Test/Second", CountingService);
    host::MakeService("Test/First", CountingService);
    // Added in the reverse of their positions, 200 before 100, so finding "First" at index 0
    // proves sorting by position.
    MainMenuItem second = {sizeof(MainMenuItem), "Second", 0, 200, nullptr, "Test/Second", {}};
    MainMenuItem first = {sizeof(MainMenuItem), "First", 0, 100, nullptr, "Test/First", {}};
    host::CallService("CList/AddMainMenuItem", 0, reinterpret_cast<HostLParam>(&second));
    host::CallService("CList/AddMainMenuItem", 0, reinterpret_cast<HostLParam>(&first));
    ASSERT_EQ(host::MainMenuItemCount(), 2);
    EXPECT_EQ(host::MainMenuItemText(0), "First");
    EXPECT_EQ(host::MainMenuItemText(1), "Second");

    ASSERT_TRUE(host::ChooseMainMenuItem("Second"));
    // Choosing the item need not have run its service yet, so messages are pumped until the call
    // is counted.
    EXPECT_TRUE(host::PumpUntil([] { return host::ServiceCallCount("Test/Second") == 1; }, 5000));
    EXPECT_EQ(host::ServiceCallCount("Test/First"), 0);
    EXPECT_FALSE(host::ChooseMainMenuItem("Third"));
}

namespace {
const UINT kNotifyMessage = WM_APP + 7;
LPARAM gDelivered = 0;
// Everything goes on to DefWindowProcA, including the creation messages, without which
// CreateWindowA would fail.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kNotifyMessage) gDelivered = lParam;
    return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

TEST_F(HostAppTest, EventHookedToAWindowMessageArrivesAsThatMessage) {
    StartWith({});
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KorvaneTestRecorder";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("KorvaneTestRecorder", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    host::HookEventMessage("DB/Contact/SettingChanged", window, kNotifyMessage);
    gDelivered = 0;
    hostcall::WriteByte(0, "M", "b", 1);
    // Nothing is pumped between the write and this check, so the message must have been handled
    // before WriteByte returned.
    EXPECT_NE(gDelivered, 0);
    DestroyWindow(window);
}
