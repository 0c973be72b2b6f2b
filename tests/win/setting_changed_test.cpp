// The setting-changed handler of the plug-in's own code, loaded by our host as
// it loads the DLL: the settings list following writes and deletes, the watch
// window following watched settings, the pop-ups, and the host's pop-up
// service. Writes go through the host, from this thread and from others.
#include "tests/win/setting_changed_fixture.h"

// The steps build on one another: each expected row list is the state left by all the steps before
// it, so alpha stays at 200 from the second step on and a step can't be moved or dropped without
// changing the later ones. The whole chain runs twice, first with writes on the window's thread
// and then with writes on another.
TEST_F(SettingChangedTest, SettingsListFollowsWritesAndDeletesFromAnyThread) {
    struct Step {
        const char* label;
        // The contact is a parameter because both passes share these steps but run them on a
        // contact of their own.
        std::function<void(HostContact)> change;
        std::vector<std::string> rows;      // name|data|type after the change
    };
    const std::vector<Step> steps = {
        {"new setting",
         [](HostContact c) { hostcall::WriteDword(c, "M", "beta", 0xFFFFFFFFu); },
         {"alpha|0x01 (1)|BYTE", "beta|0xFFFFFFFF (-1)|DWORD", "gamma|\"g\"|STRING"}},
        {"new value",
         [](HostContact c) { hostcall::WriteByte(c, "M", "alpha", 200); },
         {"alpha|0xC8 (200)|BYTE", "beta|0xFFFFFFFF (-1)|DWORD", "gamma|\"g\"|STRING"}},
        {"new type: delete, then write",
         [](HostContact c) {
             // Only the end state is compared. The row must come back as a WORD at its old place,
             // with nothing left of the STRING.
             hostcall::Delete(c, "M", "gamma");
             hostcall::WriteWord(c, "M", "gamma", 5);
         },
         {"alpha|0xC8 (200)|BYTE", "beta|0xFFFFFFFF (-1)|DWORD", "gamma|0x0005 (5)|WORD"}},
        {"deleted",
         [](HostContact c) { hostcall::Delete(c, "M", "beta"); },
         {"alpha|0xC8 (200)|BYTE", "gamma|0x0005 (5)|WORD"}},
        {"another contact's, another module's and the NULL contact's changes",
         [](HostContact c) {
             // Each of these calls matches the shown module in some part but not in both contact
             // and module. A handler that compared the names alone would set alpha to 9, add a row
             // "new", or drop gamma on the NULL contact's delete.
             HostContact other = hostcall::AddContact();
             hostcall::WriteByte(other, "M", "alpha", 9);
             hostcall::WriteByte(other, "M", "new", 9);
             hostcall::WriteByte(c, "N", "new", 9);
             hostcall::WriteByte(0, "M", "new", 9);
             hostcall::Delete(0, "M", "gamma");
             hostcall::Delete(c, "N", "new");
         },
         {"alpha|0xC8 (200)|BYTE", "gamma|0x0005 (5)|WORD"}},
    };
    // The same table serves both passes; only the thread that writes and the way the rows are
    // awaited differ.
    for (bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "writes on another thread" : "writes on the window's thread");
        // A new contact starts the second pass from an empty module, since the first pass left
        // alpha at 200 and gamma as a WORD.
        HostContact contact = hostcall::AddContact();
        hostcall::WriteByte(contact, "M", "alpha", 1);
        hostcall::WriteString(contact, "M", "gamma", "g");
        // Gives the last step a real setting to delete for the NULL contact. It is written in both
        // passes because the last step of the first one deletes it.
        hostcall::WriteByte(0, "M", "gamma", 1);
        // ShowModule reuses a window that is already open. Closing it first makes the second pass
        // open and fill one after its new contact exists.
        if (gPlugin.mainWindow) Close(gPlugin.mainWindow);
        HWND window = ShowModule(contact, "M");
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(Shown(window), (std::vector<std::string>{"alpha|0x01 (1)|BYTE", "gamma|\"g\"|STRING"}));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.label);
            if (elsewhere) {
                // Copied, not captured by reference: when the time is up the thread is detached
                // and the assertion leaves the test, so the thread may still run after the steps
                // are destroyed.
                std::function<void(HostContact)> change = step.change;
                ASSERT_TRUE(RunOnAnotherThread([change, contact] { change(contact); }));
            } else {
                step.change(contact);
            }
            // A write on the window's own thread must be in the list by the time the call returns,
            // so the rows are read without pumping. Changes from another thread are waited for.
            EXPECT_EQ(elsewhere ? ShownOnceApplied(window, step.rows) : Shown(window), step.rows);
        }
    }
}

// The two names differ only in case and the host keeps them as two settings. A row search that
// ignored case could remove "key" instead, so the values 1 and 2 show which of them is left.
TEST_F(SettingChangedTest, DeleteRemovesTheRowOfExactlyThatName) {
    hostcall::WriteByte(0, "M", "key", 1);
    hostcall::WriteByte(0, "M", "Key", 2);
    HWND window = ShowModule(0, "M");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Shown(window).size(), 2u);
    hostcall::Delete(0, "M", "Key");
    EXPECT_EQ(Shown(window), (std::vector<std::string>{"key|0x01 (1)|BYTE"}));
}

// Every setting starts as the BYTE 1 and is then written with the value of its case, mostly in
// another type. A message built from the old value or type would therefore not match.
TEST_F(SettingChangedTest, PopupMessageShowsTheValueReadNowByType) {
    struct Case {
        const char* setting;
        std::function<void()> write;
        // The text expected after "New Value: ", with the type in front for numbers and quotes
        // around strings. DWORDs are in hex without leading zeros, so 255 gives 0xFF, while BYTE
        // and WORD are decimal.
        const char* value;          // none: no pop-up
    } cases[] = {
        {"byte", [] { hostcall::WriteByte(0, "Mod", "byte", 200); }, "(BYTE) 200"},
        {"word", [] { hostcall::WriteWord(0, "Mod", "word", 65535); }, "(WORD) 65535"},
        {"dword", [] { hostcall::WriteDword(0, "Mod", "dword", 255); }, "(DWORD) 0xFF"},
        {"big", [] { hostcall::WriteDword(0, "Mod", "big", 0xFFFFFFFFu); }, "(DWORD) 0xFFFFFFFF"},
        {"text", [] { hostcall::WriteString(0, "Mod", "text", "abc"); }, "\"abc\""},
        {"blob", [] { hostcall::WriteBlob(0, "Mod", "blob", "ab"); }, nullptr},
    };
    // AddWatch gives 1 for all six watches, so the result tells of success and is neither an index
    // nor a count.
    for (const Case& c : cases) {
        hostcall::WriteByte(0, "Mod", c.setting, 1);
        ASSERT_EQ(AddWatch(0, "Mod", c.setting), 1);
    }
    // Switched on only after the starting values are written; it also empties the record of
    // pop-ups.
    UsePopUps(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        PausePopups();
        host::ClearPopupsShown();
        c.write();
        // Read straight after the write, without pumping: on this thread the pop-up has reached
        // the service before the write returns.
        std::vector<std::string> messages = PopupMessages();
        // A blob has no text form in the message, so its change is passed over even though it is
        // watched.
        if (!c.value) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        // Must be fatal, because the next line indexes the first message.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], Message("Mod", c.setting, c.value));
    }
    // A text longer than the message holds is cut, never overrun.
    PausePopups();
    host::ClearPopupsShown();
    hostcall::WriteString(0, "Mod", "text", std::string(5000, 'x').c_str());
    ASSERT_EQ(PopupMessages().size(), 1u);
    // One byte of the fixed buffer is kept for the terminating zero, so the longest message is one
    // shorter than the buffer.
    EXPECT_EQ(PopupMessages()[0].size(), kPopupTextSize - 1);
}

TEST_F(SettingChangedTest, PopupMessageFormatGoesThroughTheLanguagePack) {
    // Feeding the placeholders through Message gives the very format string that is looked up in
    // the language pack. The lookup goes by the whole text, so a change to the wording in the
    // plug-in has to be made in Message as well.
    const std::string english = Message("%s", "%s", "(BYTE) %d");
    hostcall::WriteByte(0, "Mod", "s", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "s"), 1);
    UsePopUps(1);
    // Takes the same arguments in the same order as the English text, two strings and then a
    // number, so it is accepted.
    host::AddTranslation(english.c_str(), "Geaendert: %s / %s = %d");
    hostcall::WriteByte(0, "Mod", "s", 7);
    // Removes the first translation, so that the second is the only one for the same English text.
    host::ClearTranslations();
    // A translation asking for other arguments would read past them: the English one is used.
    host::AddTranslation(english.c_str(), "Geaendert: %s / %d = %s");
    // The setting raised a pop-up a moment ago; without the pause the write of 8 would fall within
    // its spacing and not count as a single change.
    PausePopups();
    hostcall::WriteByte(0, "Mod", "s", 8);
    // Nothing clears the record between the two writes, so both messages are there in the order
    // they were raised.
    EXPECT_EQ(PopupMessages(), (std::vector<std::string>{"Geaendert: Mod / s = 7", Message("Mod", "s", "(BYTE) 8")}));
}

// Covers how stored preferences become the record's fields. A missing delay gives 3 seconds, while
// a stored 0 means no timeout and becomes -1. A missing colour gives red (0x000000FF), while a
// stored 0 is a real choice and stays black.
TEST_F(SettingChangedTest, PopupTimeoutAndColourFollowThePreferences) {
    struct Case {
        const char* label;
        int delay;                  // -1: missing
        // Wider than the stored DWORD, so that -1 can mean missing without taking a value that a
        // colour could have.
        int64_t colour;             // -1: missing
        int32_t timeout;
        uint32_t background;
    } cases[] = {
        {"nothing stored", -1, -1, 3, 0x000000FF},
        {"no timeout", 0, 0x0000FF00, -1, 0x0000FF00},
        {"300 seconds", 300, 0x00FFFFFF, 300, 0x00FFFFFF},
        {"black", 4, 0, 4, 0},
    };
    hostcall::WriteByte(0, "Mod", "s", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "s"), 1);
    UsePopUps(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Deleting on a negative value keeps a case from inheriting what the case before it
        // stored.
        if (c.delay < 0) hostcall::Delete(0, "Korvane", "PopupDelay");
        else hostcall::WriteWord(0, "Korvane", "PopupDelay", static_cast<uint16_t>(c.delay));
        if (c.colour < 0) hostcall::Delete(0, "Korvane", "PopupColour");
        else hostcall::WriteDword(0, "Korvane", "PopupColour", static_cast<uint32_t>(c.colour));
        PausePopups();
        host::ClearPopupsShown();
        // From the second case on this writes the value already stored, and a pop-up is still
        // expected: the write itself counts, not a difference in value.
        hostcall::WriteByte(0, "Mod", "s", 2);
        std::vector<host::PopupShown> shown = host::PopupsShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].timeout, c.timeout);
        EXPECT_EQ(shown[0].background, c.background);
        // The text colour stays black whatever background is chosen; no preference of this test
        // changes it.
        EXPECT_EQ(shown[0].textColour, 0u);
        EXPECT_EQ(shown[0].contact, 0u);
        EXPECT_NE(shown[0].icon, nullptr);
    }
}

// The title is the contact's name with its protocol in brackets, or the name alone if that
// protocol is not loaded. The NULL contact has no name and gets the word "Settings", which goes
// through the language pack, hence "Reglages".
TEST_F(SettingChangedTest, PopupTitleNamesTheContact) {
    host::LoadProtocol("ICQ");
    host::AddTranslation("Settings", "Reglages");
    HostContact withProtocol = hostcall::AddContact();
    hostcall::WriteString(withProtocol, "Protocol", "p", "ICQ");
    hostcall::WriteString(withProtocol, "ICQ", "Nick", "Bob");
    HostContact unloaded = hostcall::AddContact();
    // No protocol of this name is loaded in the test, so the title has to do without the bracketed
    // part.
    hostcall::WriteString(unloaded, "Protocol", "p", "Gone");
    hostcall::WriteString(unloaded, "CList", "MyHandle", "Ann");
    struct Case {
        const char* label;
        HostContact contact;
        const char* title;
    } cases[] = {
        {"NULL contact", 0, "Reglages"},
        {"contact with its protocol", withProtocol, "Bob (ICQ)"},
        {"protocol not loaded: the name alone", unloaded, "Ann"},
    };
    for (const Case& c : cases) {
        // The same module and setting are watched for three contacts, which makes three separate
        // watches.
        hostcall::WriteByte(c.contact, "Mod", "s", 1);
        ASSERT_EQ(AddWatch(c.contact, "Mod", "s"), 1);
    }
    UsePopUps(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No pause is needed before the write: each case changes another contact's setting, and
        // none of them has raised a pop-up before.
        host::ClearPopupsShown();
        hostcall::WriteByte(c.contact, "Mod", "s", 2);
        std::vector<host::PopupShown> shown = host::PopupsShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, c.title);
        EXPECT_EQ(shown[0].contact, c.contact);
    }
}

// Crosses the three states of UsePopUps with the watch window closed and open. A missing
// preference counts as off, and the window makes no difference to the pop-ups.
TEST_F(SettingChangedTest, PopupsNeedUsePopUpsWithTheWatchWindowOpenOrClosed) {
    hostcall::WriteByte(0, "Mod", "s", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "s"), 1);
    struct Case {
        int usePopUps;              // -1: missing
        bool watchWindow;
        size_t popups;
    } cases[] = {
        {-1, false, 0}, {0, false, 0}, {1, false, 1}, {-1, true, 0}, {0, true, 0}, {1, true, 1},
    };
    // Goes up by one in each case, from 11 to 16, so a row left over from the case before can't
    // pass for the new one.
    uint8_t value = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("UsePopUps ") + std::to_string(c.usePopUps) +
                     (c.watchWindow ? ", watch window open" : ", watch window closed"));
        HWND watchWindow = gPlugin.watchWindow;
        // The closed cases come first, so the window is opened in the fourth case and stays open
        // for the last two.
        if (c.watchWindow && !watchWindow) watchWindow = OpenWatches();
        if (!c.watchWindow && watchWindow) PostCommandAndPump(watchWindow, ID_WATCH_EXIT);
        // Comes after the window is opened or closed and empties the record, so the count below is
        // that of the one write alone.
        UsePopUps(c.usePopUps);
        PausePopups();
        hostcall::WriteByte(0, "Mod", "s", ++value);
        EXPECT_EQ(host::PopupsShown().size(), c.popups);
        if (c.watchWindow) {
            ASSERT_NE(gPlugin.watchWindow, nullptr);
            char row[64];
            // In the fourth case the value is 14 and the row reads "NULL|Mod|s|BYTE|0x0E (14)".
            wsprintfA(row, "NULL|Mod|s|BYTE|0x%02X (%u)", value, value);
            EXPECT_EQ(Watched(gPlugin.watchWindow), (std::vector<std::string>{row}));
        }
    }
}

// A watch with no setting name covers the whole module of its contact, including settings that do
// not exist yet. The second watch is on a single setting and is there for the near misses, which
// share a contact, module or name with a watch but not all it asks for.
TEST_F(SettingChangedTest, WholeModuleWatchReactsToEverySettingOfThatContactOnly) {
    HostContact contact = hostcall::AddContact();
    HostContact other = hostcall::AddContact();
    hostcall::WriteByte(contact, "Mod", "a", 1);
    ASSERT_EQ(AddWatch(contact, "Mod", nullptr), 1);
    hostcall::WriteByte(other, "Single", "x", 1);
    ASSERT_EQ(AddWatch(other, "Single", "x"), 1);
    UsePopUps(1);

    // The first two writes must raise a pop-up. They are to different settings, so the spacing
    // holds neither back and no pause is needed.
    hostcall::WriteByte(contact, "Mod", "a", 2);
    hostcall::WriteString(contact, "Mod", "new", "n");
    hostcall::WriteByte(other, "Mod", "a", 3);          // another contact's module
    hostcall::WriteByte(0, "Mod", "a", 3);              // the NULL contact's
    hostcall::WriteByte(contact, "Other", "a", 3);      // another module
    hostcall::WriteByte(contact, "Single", "x", 3);     // the watched setting of another contact
    hostcall::WriteByte(other, "Single", "y", 3);       // a neighbour of a watched setting
    // Comparing the full list checks the order as well as the absence of the five other writes.
    EXPECT_EQ(PopupMessages(), (std::vector<std::string>{Message("Mod", "a", "(BYTE) 2"),
                                                         Message("Mod", "new", "\"n\"")}));
}

// A refill is made visible by a row that should be gone. Removing a watch does not redraw the
// window, so the old row of b stays exactly until something refills the list.
TEST_F(SettingChangedTest, WatchWindowIsRefilledOnlyForWatchedSettings) {
    hostcall::WriteByte(0, "Mod", "a", 1);
    hostcall::WriteByte(0, "Mod", "b", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "a"), 1);
    ASSERT_EQ(AddWatch(0, "Mod", "b"), 1);
    HWND window = OpenWatches();
    ASSERT_NE(window, nullptr);
    // Watches are numbered from 0 in the order they were added, so 1 is the watch on b.
    RemoveWatch(1);                                     // the window still shows b
    hostcall::WriteByte(0, "Mod", "b", 2);              // not watched any more: no refill
    hostcall::WriteByte(0, "Mod", "c", 2);
    // Had either write caused a refill, the row of b would have vanished, since its watch is gone.
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|a|BYTE|0x01 (1)", "NULL|Mod|b|BYTE|0x01 (1)"}));
    // A write to a watched setting rebuilds the whole list: a shows its new value and the old row
    // of b goes.
    hostcall::WriteByte(0, "Mod", "a", 3);
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|a|BYTE|0x03 (3)"}));
    EXPECT_TRUE(host::PopupsShown().empty()) << "UsePopUps is missing";
}

// A deleted setting has no value left to report, so there is no pop-up, but the window is still
// refilled. Its watch is not removed here; the row goes because there is no setting to show. No
// main window is open, which matters for the next test.
TEST_F(SettingChangedTest, DeletedWatchedSettingGivesNoPopupAndLeavesTheWatchWindow) {
    hostcall::WriteByte(0, "Mod", "a", 1);
    hostcall::WriteByte(0, "Mod", "b", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "a"), 1);
    ASSERT_EQ(AddWatch(0, "Mod", "b"), 1);
    HWND window = OpenWatches();
    ASSERT_NE(window, nullptr);
    UsePopUps(1);
    hostcall::Delete(0, "Mod", "a");
    EXPECT_TRUE(host::PopupsShown().empty());
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|b|BYTE|0x01 (1)"}));
}

// When the main window shows the module of the deleted setting, its list is updated and the
// handler stops there, before the watches. With the module not shown, as in the test above, the
// same deletion does refill the watch window.
TEST_F(SettingChangedTest, DeletionInTheShownModuleEndsTheHandling) {
    hostcall::WriteByte(0, "Mod", "a", 1);
    hostcall::WriteByte(0, "Mod", "b", 1);
    ASSERT_EQ(AddWatch(0, "Mod", nullptr), 1);
    // Opened before the watch window, because OpenWatches closes a main window that it had to open
    // itself.
    HWND mainWindow = ShowModule(0, "Mod");
    ASSERT_NE(mainWindow, nullptr);
    HWND window = OpenWatches();
    ASSERT_NE(window, nullptr);
    UsePopUps(1);
    hostcall::Delete(0, "Mod", "a");
    EXPECT_EQ(Shown(mainWindow), (std::vector<std::string>{"b|0x01 (1)|BYTE"}));
    EXPECT_TRUE(host::PopupsShown().empty());
    EXPECT_EQ(Watched(window).size(), 2u) << "the watch window is not refilled";
    // A write in the shown module goes on to the watches.
    hostcall::WriteByte(0, "Mod", "b", 2);
    EXPECT_EQ(Shown(mainWindow), (std::vector<std::string>{"b|0x02 (2)|BYTE"}));
    EXPECT_EQ(PopupMessages(), (std::vector<std::string>{Message("Mod", "b", "(BYTE) 2")}));
    // This refill also clears the row of a that the deletion had left behind.
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|b|BYTE|0x02 (2)"}));
}

// The refill must not depend on the pop-up being raised: with pop-ups switched on but no service
// to take them, the new value still reaches the window.
TEST_F(SettingChangedTest, WithoutThePopupServiceNothingIsRaisedAndTheWindowStillFollows) {
    hostcall::WriteByte(0, "Mod", "a", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "a"), 1);
    HWND window = OpenWatches();
    ASSERT_NE(window, nullptr);
    UsePopUps(1);
    // Switched off for the one write only and on again before the checks, so that a failing check
    // can't leave it off.
    host::SetServiceEnabled(host::kPopupService, false);
    hostcall::WriteByte(0, "Mod", "a", 2);
    host::SetServiceEnabled(host::kPopupService, true);
    EXPECT_TRUE(host::PopupsShown().empty());
    EXPECT_TRUE(host::PopupWindows().empty());
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|a|BYTE|0x02 (2)"}));
}

TEST_F(SettingChangedTest, ChangeOnAnotherThreadReachesWatchWindowAndPopupWindow) {
    hostcall::WriteString(0, "Mod", "a", "one");
    ASSERT_EQ(AddWatch(0, "Mod", "a"), 1);
    HWND window = OpenWatches();
    ASSERT_NE(window, nullptr);
    UsePopUps(1);
    // This thread has to pump while the other one writes, because the windows belong to it and
    // what is sent to them is handled here.
    ASSERT_TRUE(RunOnAnotherThread([] { hostcall::WriteString(0, "Mod", "a", "two"); }));
    // The watch window shows a string bare, while the pop-up puts it in quotes.
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|a|STRING|two"}));
    EXPECT_EQ(PopupMessages(), (std::vector<std::string>{Message("Mod", "a", "\"two\"")}));
    // The record exists as soon as the service is called, but the window may need further messages
    // to appear, so it is waited for.
    ASSERT_TRUE(host::PumpUntil([] { return host::PopupWindows().size() == 1; }, kWait));
    HWND popup = host::PopupWindows()[0];
    // A window gets its messages on the thread that made it. One made on the writing thread would
    // lose its owner as soon as that thread ended.
    EXPECT_EQ(GetWindowThreadProcessId(popup, nullptr), GetCurrentThreadId()) << "made on the host's thread";
    char title[64] = "";
    GetWindowTextA(popup, title, sizeof title);
    EXPECT_STREQ(title, "Settings");
}

// Calls the service directly, without the plug-in's handler, so neither watches nor preferences
// play a part. One record has no timeout and the other lasts one second, which shows that each
// window follows its own.
TEST_F(SettingChangedTest, HostPopupWindowShowsItsRecordAndClosesAfterItsTimeout) {
    PopupRecord lasting = Record("Stays", "until clicked", kPopupStays);
    PopupRecord brief = Record("Brief", "one second", 1);
    host::CallService(host::kPopupService, reinterpret_cast<HostWParam>(&lasting), 0);
    host::CallService(host::kPopupService, reinterpret_cast<HostWParam>(&brief), 0);
    // A copy of the handles in the order the pop-ups were raised. The tests below can still ask
    // about a window after it has closed.
    std::vector<HWND> windows = host::PopupWindows();
    ASSERT_EQ(windows.size(), 2u);
    host::PopupShown shown;
    ASSERT_TRUE(host::ReadPopupWindow(windows[0], &shown));
    EXPECT_EQ(shown.title, "Stays");
    EXPECT_EQ(shown.message, "until clicked");
    EXPECT_EQ(shown.background, 0x00123456u);
    EXPECT_EQ(shown.textColour, 0x00FFFFFFu);
    EXPECT_EQ(shown.contact, 7u);
    EXPECT_TRUE(IsWindowVisible(windows[0]));

    // The time only runs out while messages are pumped, and kWait has to be longer than the one
    // second of the record.
    EXPECT_TRUE(host::PumpUntil([&] { return !IsWindow(windows[1]); }, kWait)) << "the brief one closes itself";
    EXPECT_TRUE(IsWindow(windows[0])) << "the lasting one has no timeout";
    // The release of the button alone dismisses the pop-up; no press is needed before it.
    PostMessageA(windows[0], WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(host::PumpUntil([&] { return !IsWindow(windows[0]); }, kWait)) << "a click dismisses it";
    EXPECT_TRUE(host::PopupWindows().empty());
    EXPECT_EQ(host::PopupsShown().size(), 2u) << "the record keeps closed pop-ups";
}
