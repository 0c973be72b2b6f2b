// Everything that runs at once against one database: writer threads writing
// and deleting settings through the host's services (the setting-changed
// handler runs on each of them), threads registering known modules, the tree
// fill, searches and the delete-module dialog's fill on their workers, while
// this thread opens and closes the main window, the edit, Find, delete-module
// and watch windows, refreshes, edits and adds and removes watches. At the end
// the database holds what each writer wrote last, the windows show the
// database after a final refresh, and every worker has left the host's
// thread registry.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/known_modules.h"
#include "ops/delete_module_dialog.h"
#include "plugin/state.h"
#include "search/search_worker.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"
#include "ui/edit/edit_dialog.h"
#include "ui/main/main_window.h"
#include "ui/main/settings_list.h"
#include "watch/watch_list.h"
#include "watch/watch_window.h"


namespace {

const DWORD kStressMs = 20000;          // how long everything runs at once
const unsigned kSettleMs = 15000;       // bound of every wait for the others to end
const int kContacts = 12;
const int kWriters = 4;
const int kKeysPerWriter = 12;
const int kRegistrars = 2;
const int kNamesPerRegistrar = 150;
const char kLiveModule[] = "Live";      // shown in the settings list while writers write it
const char kWatchedModule[] = "Watched";
const char kOwnModule[] = "UiOwn";      // edited by this thread only
const int kOwnKeys = 4;

// One setting of the database and who may write it.
struct Key {
    HostContact contact;
    std::string module;
    std::string setting;
};

bool operator<(const Key& a, const Key& b) {
    if (a.contact != b.contact) return a.contact < b.contact;
    if (a.module != b.module) return a.module < b.module;
    return a.setting < b.setting;
}

// What a key should hold: its text, or nothing once deleted.
struct Expected {
    bool present;
    std::string text;
};

struct Writer {
    std::vector<Key> keys;
    std::map<Key, Expected> last;      // the writer's own thread only, until it is done
    long operations = 0;
    std::atomic<bool> done{false};
};

struct Registrar {
    std::vector<std::string> names;
    long calls = 0;
    std::atomic<bool> done{false};
};

std::atomic<bool> gStop{false};

// A hang of this thread fails the test with the action it hung in, instead of
// leaving it to the test runner's time limit.
const DWORD kHangMs = 30000;
std::atomic<DWORD> gLastProgress{0};
std::atomic<int> gRound{0};
std::atomic<bool> gWatchdogOff{false};

void Watchdog() {
    while (!gWatchdogOff.load()) {
        Sleep(200);
        if (GetTickCount() - gLastProgress.load() < kHangMs) continue;
        fprintf(stderr, "the user-interface thread hung in round %d (action %d)\n", gRound.load(), gRound.load() % 12);
        fflush(stderr);
        ExitProcess(4);
    }
}

void RunWriter(Writer* writer, int number) {
    std::mt19937 random(1000u + static_cast<unsigned>(number));
    long serial = 0;
    while (!gStop.load()) {
        const Key& key = writer->keys[random() % writer->keys.size()];
        Expected& last = writer->last[key];
        if (random() % 4 == 0) {
            hostcall::Delete(key.contact, key.module.c_str(), key.setting.c_str());
            last.present = false;
            last.text.clear();
        } else {
            std::string text = "w" + std::to_string(number) + "-" + std::to_string(++serial);
            hostcall::WriteString(key.contact, key.module.c_str(), key.setting.c_str(), text.c_str());
            last.present = true;
            last.text = text;
        }
        ++writer->operations;
        // A watched setting changes at most some tens of times a second: each
        // change may raise a pop-up window.
        Sleep(key.module == kWatchedModule ? 20 : 1);
    }
    writer->done = true;
}

// Names go in alternately as a list of three and one by one.
void RunRegistrar(Registrar* registrar) {
    size_t next = 0;
    while (next < registrar->names.size() && !gStop.load()) {
        if (registrar->calls % 2 == 0 && next + 3 <= registrar->names.size()) {
            const char* list[3] = {registrar->names[next].c_str(), registrar->names[next + 1].c_str(),
                                   registrar->names[next + 2].c_str()};
            host::CallService("Korvane/RegisterModule", reinterpret_cast<HostWParam>(list), 3);
            next += 3;
        } else {
            host::CallService("Korvane/RegisterSingleModule",
                              reinterpret_cast<HostWParam>(registrar->names[next].c_str()), 0);
            next += 1;
        }
        ++registrar->calls;
        Sleep(20);
    }
    registrar->done = true;
}


int Rows(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

// Name and text of every STRING setting the contact holds in the module now.
std::map<std::string, std::string> StoredTexts(HostContact contact, const char* module) {
    std::map<std::string, std::string> texts;
    for (const std::string& name : hostcall::SettingNames(contact, module)) {
        hostcall::Copy value = hostcall::Get(contact, module, name.c_str());
        if (value.result == 0 && value.type == kTypeString) texts[name] = value.bytes;
    }
    return texts;
}

struct UiCounts {
    long actions = 0;
    long mainWindowOpens = 0;
    long treeRefreshes = 0;
    long moduleShows = 0;
    long searches = 0;
    long deleteDialogs = 0;
    long edits = 0;
    long watchWindowOpens = 0;
    long watchToggles = 0;
};

class StressTest : public PluginInProcessTest {
protected:
    void SetUp() override {
        PluginInProcessTest::SetUp();
        gStop = false;
    }

    void MakeDatabase() {
        hostcall::WriteByte(0, "Korvane", "UsePopUps", 1);
        hostcall::WriteWord(0, "Korvane", "PopupDelay", 1);
        contacts_.push_back(0);
        for (int i = 0; i < kContacts; ++i) {
            HostContact contact = hostcall::AddContact();
            hostcall::WriteString(contact, "CList", "MyHandle", ("C" + std::to_string(i)).c_str());
            contacts_.push_back(contact);
        }
        // Each writer owns its keys: some in the shown module, some watched, the
        // rest spread over every contact and four modules.
        for (int w = 0; w < kWriters; ++w) {
            Writer& writer = writers_[w];
            for (int k = 0; k < kKeysPerWriter; ++k) {
                std::string name = "w" + std::to_string(w) + "k" + std::to_string(k);
                Key key;
                if (k < 3) {
                    key = Key{0, kLiveModule, name};
                } else if (k == 3 && w == 0) {
                    key = Key{contacts_[1], kWatchedModule, name};
                } else {
                    key = Key{contacts_[(w * 7 + k) % contacts_.size()], "Stress" + std::to_string(k % 4), name};
                }
                hostcall::WriteString(key.contact, key.module.c_str(), key.setting.c_str(), "start");
                writer.keys.push_back(key);
                writer.last[key] = Expected{true, "start"};
            }
        }
        for (int k = 0; k < kOwnKeys; ++k) {
            Key key{0, kOwnModule, "u" + std::to_string(k)};
            hostcall::WriteString(0, kOwnModule, key.setting.c_str(), "own");
            own_[key] = Expected{true, "own"};
        }
        // The shown and watched modules never empty: a setting no writer touches.
        hostcall::WriteString(0, kLiveModule, "anchor", "stays");
        hostcall::WriteString(contacts_[1], kWatchedModule, "anchor", "stays");
        for (int r = 0; r < kRegistrars; ++r)
            for (int i = 0; i < kNamesPerRegistrar; ++i)
                registrars_[r].names.push_back("R" + std::to_string(r) + "_" + std::to_string(i));
    }

    HWND MainWindow() { return gPlugin.mainWindow; }

    void EnsureMainWindow() {
        if (MainWindow()) return;
        ASSERT_TRUE(host::ChooseMainMenuItem("Korvane"));
        ++counts_.mainWindowOpens;
        EXPECT_TRUE(PumpFor([&] { return MainWindow() != nullptr; }, kWait));
    }

    // As a double click on a hit of the Find dialog does.
    bool ShowModule(HostContact contact, const char* module) {
        HWND window = MainWindow();
        if (!window) return false;
        JumpToModule(window, contact, module);
        ++counts_.moduleShows;
        const SettingsListData* shown = GetSettingsListData(GetDlgItem(window, IDC_SETTINGS));
        return shown && shown->contact == contact && strcmp(shown->module, module) == 0;
    }

    // Handles this thread's messages for at most a slice of time: under the
    // writers' pop-ups and sent messages the queue may never run empty, and
    // the test goes on all the same.
    void Pump() {
        const DWORD kSliceMs = 50;
        answerer_->AnswerOpenBoxes();
        DWORD start = GetTickCount();
        MSG message;
        while (GetTickCount() - start < kSliceMs && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (IsDialogMessageA(GetActiveWindow(), &message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    bool PumpFor(const std::function<bool()>& condition, unsigned milliseconds) {
        DWORD start = GetTickCount();
        for (;;) {
            Pump();
            if (condition()) return true;
            if (GetTickCount() - start >= milliseconds) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }

    // A menu command, carried out before this returns.
    void Command(HWND window, int command) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        Pump();
    }

    void CloseMainWindow() {
        HWND window = MainWindow();
        Command(window, ID_MAIN_EXIT);
        EXPECT_FALSE(IsWindow(window));
    }

    void Search(int round) {
        HWND window = MainWindow();
        if (!window) return;
        Command(window, ID_MAIN_FIND);
        HWND dialog = FindDialog("Korvane Find Dialog");
        ASSERT_NE(dialog, nullptr);
        SetDlgItemTextA(dialog, IDC_FIND_TEXT, round % 2 ? "w1-" : "k3");
        SendDlgItemMessageA(dialog, IDC_FIND_SEARCH, BM_CLICK, 0, 0);
        ++counts_.searches;
        switch (round % 3) {
            case 0:     // closed while it searches
                break;
            case 1:     // searched again before the first search ends
                SendDlgItemMessageA(dialog, IDC_FIND_SEARCH, BM_CLICK, 0, 0);
                ++counts_.searches;
                EXPECT_TRUE(PumpFor([&] { return RunningSearch(dialog) == 0; }, kSettleMs));
                break;
            case 2:
                EXPECT_TRUE(PumpFor([&] { return RunningSearch(dialog) == 0; }, kSettleMs));
                break;
        }
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(IsWindow(dialog));
    }

    void DeleteModuleDialog(int round) {
        HWND window = MainWindow();
        if (!window) return;
        HWND dialog = OpenDeleteModuleDialog(window);
        ASSERT_NE(dialog, nullptr);
        ++counts_.deleteDialogs;
        if (round % 2) {
            EXPECT_TRUE(PumpFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }, kSettleMs));
        }
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(IsWindow(dialog));
    }

    // Types a new text into one of this thread's settings and presses OK, or
    // cancels the dialog every third time.
    void Edit(int round) {
        auto it = own_.begin();
        std::advance(it, round % kOwnKeys);
        HWND dialog = reinterpret_cast<HWND>(OpenEditSettingDialog(0, kOwnModule, it->first.setting.c_str()));
        ASSERT_TRUE(IsWindow(dialog));
        std::string text = "edit" + std::to_string(round);
        SetDlgItemTextA(dialog, IDC_EDIT_STRING, text.c_str());
        if (round % 3 == 2) {
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        } else {
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            it->second = Expected{true, text};
        }
        Pump();
        EXPECT_FALSE(IsWindow(dialog));
        ++counts_.edits;
    }

    void ToggleWatchWindow() {
        if (gPlugin.watchWindow) {
            Command(gPlugin.watchWindow, ID_WATCH_EXIT);
        } else {
            OpenWatchWindow();
            ++counts_.watchWindowOpens;
        }
        Pump();
    }

    // Adds or removes a watch on a writer's key, or on the whole watched
    // module, as the settings list's Watch command does.
    void ToggleWatch(int round, std::mt19937& random) {
        const Writer& writer = writers_[random() % kWriters];
        const Key& key = writer.keys[random() % writer.keys.size()];
        bool whole = round % 5 == 0;
        HostContact contact = whole ? contacts_[1] : key.contact;
        const char* module = whole ? kWatchedModule : key.module.c_str();
        const char* setting = whole ? nullptr : key.setting.c_str();
        {
            std::lock_guard<std::recursive_mutex> guard(WatchListLock());
            int found = FindWatch(contact, module, setting);
            if (found != kNoWatch) {
                RemoveWatch(found);
            } else {
                AddWatch(contact, module, setting);
            }
        }
        RefillWatchWindow();
        ++counts_.watchToggles;
    }

    void Act(int round, std::mt19937& random) {
        gRound = round;
        gLastProgress = GetTickCount();
        ++counts_.actions;
        switch (round % 12) {
            case 0:
                EnsureMainWindow();
                break;
            case 1:
                if (MainWindow()) {
                    Command(MainWindow(), ID_MAIN_REFRESH_MODULES);
                    ++counts_.treeRefreshes;
                }
                break;
            case 2:
                ShowModule(0, kLiveModule);
                break;
            case 3:
                Search(round / 12);
                break;
            case 4:
                DeleteModuleDialog(round / 12);
                break;
            case 5:
                Edit(round / 12);
                break;
            case 6:
                ToggleWatchWindow();
                break;
            case 7:
            case 8:
                ToggleWatch(round / 12, random);
                break;
            case 9:
                if (MainWindow()) Command(MainWindow(), ID_MAIN_REFRESH_SETTINGS);
                break;
            case 10:
                ShowModule(contacts_[1], kWatchedModule);
                break;
            case 11:
                // Pop-ups go on and off as the options page switches them.
                hostcall::WriteByte(0, "Korvane", "UsePopUps", round / 12 % 3 == 0);
                // Every fourth round the main window closes, whatever its workers are doing.
                if (round / 12 % 4 == 3 && MainWindow()) CloseMainWindow();
                break;
        }
        Pump();
    }

    bool OthersDone() {
        for (const Writer& writer : writers_)
            if (!writer.done) return false;
        for (const Registrar& registrar : registrars_)
            if (!registrar.done) return false;
        return true;
    }

    // The settings list shows exactly the texts the database holds for its module.
    void ExpectListShowsDatabase(const char* when) {
        SCOPED_TRACE(when);
        HWND window = MainWindow();
        ASSERT_NE(window, nullptr);
        HWND list = GetDlgItem(window, IDC_SETTINGS);
        const SettingsListData* shown = GetSettingsListData(list);
        ASSERT_NE(shown, nullptr);
        std::map<std::string, std::string> rows;
        for (int row = 0; row < Rows(list); ++row) rows[ListCell(list, row, 0)] = ListCell(list, row, 1);
        std::map<std::string, std::string> stored;
        for (const auto& setting : StoredTexts(shown->contact, shown->module))
            stored[setting.first] = "\"" + setting.second + "\"";     // the list quotes a text
        EXPECT_EQ(rows, stored);
        EXPECT_EQ(static_cast<size_t>(Rows(list)), rows.size()) << "a setting shown twice";
    }

    // The watch window's rows are those of the watches, with the database's texts.
    void ExpectWatchesShowDatabase(const char* when) {
        SCOPED_TRACE(when);
        ASSERT_NE(gPlugin.watchWindow, nullptr);
        HWND list = GetDlgItem(gPlugin.watchWindow, IDC_WATCH_LIST);
        std::multiset<std::string> shown, stored;
        for (int row = 0; row < Rows(list); ++row)
            shown.insert(ListCell(list, row, 1) + "/" + ListCell(list, row, 2) + "=" + ListCell(list, row, 4));
        std::lock_guard<std::recursive_mutex> guard(WatchListLock());
        const WatchList& watches = Watches();
        for (int i = 0; i < watches.count; ++i) {
            const WatchEntry& entry = watches.entries[i];
            if (!entry.module) continue;
            for (const auto& setting : StoredTexts(entry.contact, entry.module))
                if (!entry.setting || setting.first == entry.setting)
                    stored.insert(std::string(entry.module) + "/" + setting.first + "=" + setting.second);
        }
        EXPECT_EQ(shown, stored);
    }

    // Every contact item of the tree lists the modules its contact holds.
    void ExpectTreeShowsDatabase() {
        HWND tree = GetDlgItem(MainWindow(), IDC_TREE);
        std::map<HostContact, std::set<std::string>> shown;
        for (const ShownItem& top : Children(tree, TVI_ROOT)) {
            std::vector<ShownItem> contactItems =
                top.data.kind == kItemContacts ? Children(tree, top.handle) : std::vector<ShownItem>{top};
            for (const ShownItem& contact : contactItems) {
                ExpandItem(tree, contact.handle);       // a contact's modules are read when it opens
                std::set<std::string>& modules = shown[contact.data.contact];
                for (const ShownItem& module : Children(tree, contact.handle)) modules.insert(module.label);
            }
        }
        std::map<HostContact, std::set<std::string>> stored;
        std::vector<std::string> all = hostcall::ModuleNames();
        for (HostContact contact : contacts_)
            for (const std::string& module : all)
                if (!hostcall::SettingNames(contact, module.c_str()).empty()) stored[contact].insert(module);
        EXPECT_EQ(shown, stored);
    }

    void ExpectWritesKept() {
        long checked = 0;
        for (const Writer& writer : writers_)
            for (const auto& key : writer.last) {
                SCOPED_TRACE(key.first.module + "/" + key.first.setting);
                hostcall::Copy value = hostcall::Get(key.first.contact, key.first.module.c_str(),
                                                     key.first.setting.c_str());
                EXPECT_EQ(value.result == 0, key.second.present);
                if (key.second.present) {
                    EXPECT_EQ(value.bytes, key.second.text);
                }
                ++checked;
            }
        for (const auto& key : own_) {
            SCOPED_TRACE(key.first.setting);
            EXPECT_EQ(hostcall::Get(0, kOwnModule, key.first.setting.c_str()).bytes, key.second.text);
        }
        EXPECT_EQ(checked, kWriters * kKeysPerWriter);
    }

    void ExpectRegistrationsKept() {
        std::multiset<std::string> table, registered = {"Korvane"};
        for (int i = 0; i < KnownModuleCount(); ++i) table.insert(KnownModuleAt(i));
        for (const Registrar& registrar : registrars_) registered.insert(registrar.names.begin(), registrar.names.end());
        EXPECT_EQ(table, registered);
    }

    std::vector<HostContact> contacts_;
    Writer writers_[kWriters];
    Registrar registrars_[kRegistrars];
    std::map<Key, Expected> own_;
    UiCounts counts_;
    ModalAnswerer* answerer_ = nullptr;
};

}  // namespace

TEST_F(StressTest, EverythingAtOnceLosesNoChangeAndLeavesNoThread) {
    MakeDatabase();
    ModalAnswerer answerer(IDOK);
    answerer_ = &answerer;
    long pushesBefore = host::PluginThreadPushes();

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) threads.emplace_back(RunWriter, &writers_[w], w);
    for (int r = 0; r < kRegistrars; ++r) threads.emplace_back(RunRegistrar, &registrars_[r]);

    std::mt19937 random(7);
    DWORD start = GetTickCount();
    gLastProgress = start;
    gWatchdogOff = false;
    std::thread watchdog(Watchdog);
    for (int round = 0; GetTickCount() - start < kStressMs && !HasFatalFailure(); ++round) Act(round, random);
    gWatchdogOff = true;
    watchdog.join();
    gStop = true;
    bool othersEnded = PumpFor([&] { return OthersDone(); }, kSettleMs);
    DWORD stressed = GetTickCount() - start;
    if (!othersEnded) {
        // A writer stuck for this long is a hang; its thread cannot be left behind.
        ADD_FAILURE() << "the writer or registration threads did not end";
        fflush(stdout);
        ExitProcess(3);
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(PumpFor([] { return host::RunningPluginThreads() == 0; }, kSettleMs));

    long writes = 0, registrations = 0;
    for (const Writer& writer : writers_) writes += writer.operations;
    for (const Registrar& registrar : registrars_) registrations += registrar.calls;
    printf("stress: %lu ms; %ld writes and deletes by %d threads, %ld registration calls by %d threads, "
           "%ld user-interface actions (%ld main window opens, %ld tree refreshes, %ld module shows, "
           "%ld searches, %ld delete-module dialogs, %ld edits, %ld watch window opens, %ld watch changes), "
           "%ld worker threads, %u pop-ups\n",
           static_cast<unsigned long>(stressed), writes, kWriters, registrations, kRegistrars, counts_.actions,
           counts_.mainWindowOpens, counts_.treeRefreshes, counts_.moduleShows, counts_.searches,
           counts_.deleteDialogs, counts_.edits, counts_.watchWindowOpens, counts_.watchToggles,
           host::PluginThreadPushes() - pushesBefore, static_cast<unsigned>(host::PopupsShown().size()));

    ExpectWritesKept();
    ExpectRegistrationsKept();

    // What the settings list showed as the writers stopped, followed live
    // (the watch window is not refilled for a deletion the list shows)...
    if (MainWindow() && GetSettingsListData(GetDlgItem(MainWindow(), IDC_SETTINGS)))
        ExpectListShowsDatabase("followed live");

    // ...and after a final refresh.
    EnsureMainWindow();
    Command(MainWindow(), ID_MAIN_REFRESH_MODULES);
    EXPECT_TRUE(PumpFor([] { return host::RunningPluginThreads() == 0; }, kSettleMs));
    Pump();
    ExpectTreeShowsDatabase();
    for (HostContact contact : {HostContact(0), contacts_[1]}) {
        ASSERT_TRUE(ShowModule(contact, contact ? kWatchedModule : kLiveModule));
        Command(MainWindow(), ID_MAIN_REFRESH_SETTINGS);
        ExpectListShowsDatabase("after a refresh");
    }
    {
        std::lock_guard<std::recursive_mutex> guard(WatchListLock());
        AddWatch(contacts_[1], kWatchedModule, nullptr);
    }
    if (!gPlugin.watchWindow) OpenWatchWindow();
    Command(gPlugin.watchWindow, ID_WATCH_RELOAD);
    Pump();
    ExpectWatchesShowDatabase("after a reload");

    EXPECT_EQ(answerer.texts(), std::vector<std::string>{});
    CloseMainWindow();
    Command(gPlugin.watchWindow, ID_WATCH_EXIT);
    EXPECT_TRUE(PumpFor([] { return host::RunningPluginThreads() == 0 && !gPlugin.watchWindow; }, kSettleMs));
    RemoveAllWatches();
    EXPECT_EQ(host::DbUnreleasedValues(), 0);
    EXPECT_EQ(host::RunningPluginThreads(), 0);
    EXPECT_EQ(host::PluginThreadPushes(), host::PluginThreadPops());
    answerer_ = nullptr;
}

namespace {

// Writes a watched setting on another thread just after the watch window has
// filled itself and before its opening is over.
bool gWroteDuringOpening = false;

LRESULT CALLBACK WriteAfterInitDialog(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG && !gWroteDuringOpening) {
        char caption[64] = "";
        GetWindowTextA(call->hwnd, caption, sizeof caption);
        if (strcmp(caption, "Watched Database Variables") == 0) {
            gWroteDuringOpening = true;
            std::thread([] { hostcall::WriteString(0, "M", "s", "new"); }).join();
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

TEST_F(StressTest, ChangeMadeWhileTheWatchWindowOpensIsShown) {
    hostcall::WriteString(0, "M", "s", "old");
    AddWatch(0, "M", "s");
    gWroteDuringOpening = false;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, WriteAfterInitDialog, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    OpenWatchWindow();
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(gWroteDuringOpening);
    ASSERT_NE(gPlugin.watchWindow, nullptr);
    host::PumpPending();
    HWND list = GetDlgItem(gPlugin.watchWindow, IDC_WATCH_LIST);
    ASSERT_EQ(Rows(list), 1);
    EXPECT_EQ(ListCell(list, 0, 4), "new");
}
