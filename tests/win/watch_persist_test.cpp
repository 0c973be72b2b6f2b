// Watches outlive a restart: kept in "Korvane"/"Watches" of the NULL contact,
// read at start by a real host process on the same database file, and those
// of contacts that are gone dropped without a message.
#include <string>
#include <vector>

#include "tests/support/menu_chooser.h"
#include "tests/support/modal.h"
#include "tests/win/list_fixture.h"

namespace {

class WatchPersistTest : public ListFixture {
protected:
    std::string Watches() { return hostcall::Get(0, "Korvane", "Watches").bytes; }
    // Starts the host with Korvane on the file and opens the watch window.
    HWND OpenWatchWindowOn(const std::string& path) {
        StartWith({KorvaneDllPath()}, path);
        HWND main = OpenFilled();
        if (!main) return nullptr;
        PostCommandAndPump(main, ID_MAIN_WATCHES_VIEW_ALL);
        HWND window = nullptr;
        EXPECT_TRUE(host::PumpUntil([&] { return (window = FindDialog("Watched Database Variables")) != nullptr; }, kWait));
        return window;
    }
    std::vector<std::string> WatchRows(HWND window) {
        HWND list = GetDlgItem(window, IDC_WATCH_LIST);
        std::vector<std::string> rows;
        for (int row = 0; row < ListView_GetItemCount(list); ++row)
            rows.push_back(ListCell(list, row, 1) + "/" + ListCell(list, row, 2));
        return rows;
    }
    void Restart(const std::string& path, const std::vector<std::string>& plugins) {
        host::StopHost();
        started_ = false;
        StartWith(plugins, path);
    }
};

}  // namespace

TEST_F(WatchPersistTest, WatchesComeBackAfterARestartAndThoseOfDeletedContactsAreDropped) {
    std::string path = ScratchFolder("watches") + "\\profile.kvdb";
    StartWith({KorvaneDllPath()}, path);
    HostContact kept = hostcall::AddContact();
    HostContact gone = hostcall::AddContact();
    hostcall::WriteByte(kept, "Kept", "odd\tname\n%", 1);
    hostcall::WriteByte(gone, "Gone", "g", 2);
    hostcall::WriteByte(0, "Whole", "w", 3);     // a module of the NULL contact
    // A watch on one setting of each, through the row's menu from the keyboard.
    window_ = OpenFilled();
    ASSERT_NE(window_, nullptr);
    list_ = GetDlgItem(window_, IDC_SETTINGS);
    struct Watch { HostContact contact; const char* module; };
    for (const Watch& watch : {Watch{kept, "Kept"}, Watch{gone, "Gone"}, Watch{0, "Whole"}}) {
        Show(watch.contact, watch.module);
        ListView_SetItemState(list_, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        MenuChooser chooser(ID_SETTING_WATCH);
        Press(list_, VK_APPS);
        ASSERT_TRUE(chooser.shown());
    }
    std::string stored = Watches();
    EXPECT_EQ(stored, "W1\n" + std::to_string(kept) + "\tS\tKept\todd%09name%0A%25\n" + std::to_string(gone) +
                          "\tS\tGone\tg\n0\tS\tWhole\tw\n");
    // The host without Korvane: the contact goes, the watches stay as written.
    Restart(path, {});
    ASSERT_EQ(Watches(), stored);
    ASSERT_EQ(host::CallService("DB/Contact/Delete", gone, 0), 0);
    host::StopHost();
    started_ = false;

    // A real host process with Korvane reads the watches at start, twice:
    // the first drops the gone contact's, the second finds what it kept.
    const std::string left = "W1\n" + std::to_string(kept) + "\tS\tKept\todd%09name%0A%25\n0\tS\tWhole\tw\n";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(RunHostProgram("--db \"" + path + "\" --exit-after 3 \"" + KorvaneDllPath() + "\"", 30000), 0);
        StartWith({}, path);
        EXPECT_EQ(Watches(), left);
        host::StopHost();
        started_ = false;
    }

    ModalAnswerer answerer;     // no message is shown for the dropped watch
    HWND watches = OpenWatchWindowOn(path);
    ASSERT_NE(watches, nullptr);
    EXPECT_EQ(Sorted(WatchRows(watches)), (std::vector<std::string>{"Kept/odd\tname\n%", "Whole/w"}));
    EXPECT_TRUE(answerer.boxes().empty());
}
