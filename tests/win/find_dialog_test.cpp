// The real DLL's Find dialog, opened from the main window's menu and driven
// through its controls while its search runs on a worker thread.
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "search/search_worker.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"
#include "ui/main/main_window.h"

namespace {

// Fills the host's database with known settings, searches them through the dialog's own controls
// and compares the lines, and the records behind them, with what should be found. The worker hands
// its lines over in batches by WM_SEARCHBATCH and waits for the dialog to take each one, so a
// search moves on only while the test's thread handles messages. Tests that need a click in
// mid-search call ActOnFirstHits before they start it. Its globals serve one dialog at a time.
const char kCaption[] = "Korvane Find Dialog";

// Runs an action inside the dialog's handling of the first batch of its
// worker that carries hits, while the worker waits in mid-search for the
// answer: the moment of a user's click between two batches. An action that
// returns true has closed the dialog; the batch then goes no further.
DLGPROC gDialogProc = nullptr;
// The lambdas stored here capture locals of the test by reference, so the search has to end before
// the test returns. The function stays set afterwards; gActed is what keeps it from running again.
std::function<bool(HWND)> gAction;
// Makes the action run once per ActOnFirstHits. The tests check it at the end too, since a search
// that never met the interception would prove nothing.
bool gActed = false;

// Heading, blank and closing lines have a null result. A batch made up of those alone is let
// through, so the action runs when real hits are in hand.
bool CarriesHits(const SearchBatch* batch) {
    for (int i = 0; i < batch->count; ++i)
        if (batch->lines[i].result) return true;
    return false;
}

// gActed is set before the action runs because the action's own clicks send messages back through
// this procedure. The wParam is read as a batch only after the message number has matched. When
// the action returns true the real procedure is not called, since its dialog has been destroyed.
INT_PTR CALLBACK InterceptingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SEARCHBATCH && !gActed && CarriesHits(reinterpret_cast<SearchBatch*>(wParam))) {
        gActed = true;
        if (gAction(dialog)) return TRUE;
    }
    return gDialogProc(dialog, message, wParam, lParam);
}

// The action and the flag are set before the procedure is swapped, so the interceptor never runs
// with those of an earlier dialog. Call it once for a dialog: on a second call the procedure being
// replaced would be InterceptingProc itself, and forwarding to gDialogProc would recurse without
// end.
void ActOnFirstHits(HWND dialog, std::function<bool(HWND)> action) {
    gAction = std::move(action);
    gActed = false;
    gDialogProc = reinterpret_cast<DLGPROC>(
        SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(InterceptingProc)));
}

// The usual path is Prepare, LookIn, Search, and then either the whole list against Shown or the
// records through Found and Record. The helpers take the dialog's handle and keep no state of
// their own, so a test may open several dialogs.
class FindDialogTest : public MainWindowTest {
protected:
    HWND OpenFind(HWND window) {
        PostCommandAndPump(window, ID_MAIN_FIND);
        HWND dialog = FindDialog(kCaption);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // The main window, filled, and a Find dialog of it.
    HWND Prepare(HWND* window = nullptr) {
        // The main window is handed out even when the dialog did not open. A null result means
        // that one of the two is missing, so callers assert on it before they go on.
        HWND main = OpenFilled();
        if (window) *window = main;
        return main ? OpenFind(main) : nullptr;
    }

    // The message is sent, not posted: the dialog has handled the click when this returns, and a
    // button's new text can be read at once.
    static void Click(HWND dialog, int control) { SendDlgItemMessageA(dialog, control, BM_CLICK, 0, 0); }

    static void SetChecked(HWND dialog, int control, bool checked) {
        // Clicks only when the state differs, so the dialog learns of the change as it would from
        // a user, and asking twice for the same state changes nothing.
        if ((IsDlgButtonChecked(dialog, control) == BST_CHECKED) != checked) Click(dialog, control);
    }

    // Where to look, as the three "In:" boxes say.
    static void LookIn(HWND dialog, bool modules, bool names, bool values) {
        SetChecked(dialog, IDC_FIND_MODULE_NAME, modules);
        SetChecked(dialog, IDC_FIND_SETTING_NAME, names);
        SetChecked(dialog, IDC_FIND_SETTING_VALUE, values);
    }

    static std::string Text(HWND dialog, int control) {
        char text[512] = "";
        GetDlgItemTextA(dialog, control, text, sizeof text);
        return text;
    }

    static HWND Results(HWND dialog) { return GetDlgItem(dialog, IDC_FIND_RESULTS); }

    static std::vector<std::string> Lines(HWND dialog) {
        std::vector<std::string> lines;
        HWND results = Results(dialog);
        int count = static_cast<int>(SendMessageA(results, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXTLEN leaves out the terminating zero, for which one character is added, and
            // it may report more than the text really has. The string is therefore cut back at its
            // first zero: for "abc" the buffer has at least 4 characters and ends up with 3.
            std::string line(static_cast<size_t>(SendMessageA(results, LB_GETTEXTLEN, i, 0)) + 1, '\0');
            SendMessageA(results, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&line[0]));
            line.resize(strlen(line.c_str()));
            lines.push_back(line);
        }
        return lines;
    }

    // Null for the heading, the blank lines and the closing line, so check the result before using
    // it.
    static const SearchResult* Record(HWND dialog, int line) {
        return reinterpret_cast<const SearchResult*>(SendMessageA(Results(dialog), LB_GETITEMDATA, line, 0));
    }

    // Has to pump while it waits: the worker needs this thread to take its batches, and a plain
    // wait on the thread would hold both up. The extra pump handles what was still queued when the
    // last thread ended. False means that kWait ran out.
    static bool WaitForSearches() {
        bool ended = host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait);
        host::PumpPending();
        return ended;
    }

    // Types the text, presses Search and waits until the search has ended.
    static std::vector<std::string> Search(HWND dialog, const std::string& text) {
        SetDlgItemTextA(dialog, IDC_FIND_TEXT, text.c_str());
        Click(dialog, IDC_FIND_SEARCH);
        EXPECT_TRUE(WaitForSearches());
        return Lines(dialog);
    }

    // What the list shows after a search for the text that found these lines.
    static std::vector<std::string> Shown(const std::string& text, const std::vector<std::string>& hits) {
        std::vector<std::string> lines = {"Searching for: " + text, ""};
        lines.insert(lines.end(), hits.begin(), hits.end());
        lines.push_back("");
        lines.push_back("Finished. " + std::to_string(hits.size()) + " items found");
        return lines;
    }

    // The settings (or, for module hits, the modules) the search found, from
    // the records of its lines; only those of one module when it is named.
    static std::set<std::string> Found(HWND dialog, const char* module = nullptr) {
        // Being a set, it counts a setting once even when both its name and its value were hit,
        // and it ignores the order. Tests that care about either compare the lines instead.
        std::set<std::string> found;
        int count = static_cast<int>(SendMessageA(Results(dialog), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const SearchResult* record = Record(dialog, i);
            if (!record || (module && strcmp(record->module, module) != 0)) continue;
            // Kind 0 is a module hit, whose record has an empty setting name. Kinds 1 and 2 are
            // hits in a setting's name and in its value.
            found.insert(record->kind == 0 ? record->module : record->setting);
        }
        return found;
    }

    // The name is itself a setting in the database, so it can be found like the others. Texts
    // searched for must not occur in "CList", "MyHandle" or the given name unless that hit is
    // wanted.
    static HostContact Named(const char* name) {
        HostContact contact = hostcall::AddContact();
        hostcall::WriteString(contact, "CList", "MyHandle", name);
        return contact;
    }
};

}  // namespace

TEST_F(FindDialogTest, OpensWithItsPromptAndTheThreeInBoxesChecked) {
    HWND window = nullptr;
    HWND dialog = Prepare(&window);
    ASSERT_NE(dialog, nullptr);
    // An owned window is destroyed together with its owner, which is what takes the dialog away
    // when the main window closes.
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), window);
    EXPECT_EQ(Lines(dialog), std::vector<std::string>{"Enter a string to search the DB for"});
    EXPECT_EQ(Text(dialog, IDC_FIND_SEARCH), "Search");
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FIND_CASE_SENSITIVE), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FIND_EXACT_MATCH), static_cast<UINT>(BST_UNCHECKED));
    for (int box : {IDC_FIND_MODULE_NAME, IDC_FIND_SETTING_NAME, IDC_FIND_SETTING_VALUE}) {
        SCOPED_TRACE(box);
        EXPECT_EQ(IsDlgButtonChecked(dialog, box), static_cast<UINT>(BST_CHECKED));
    }
    OpenFind(window);       // every command opens another one
    EXPECT_EQ(CountDialogs(kCaption), 2);
}

TEST_F(FindDialogTest, EachHitIsALineAndTheNullContactComesLastAsSettings) {
    HostContact ann = Named("Ann");
    HostContact bob = Named("Bob");
    // This one setting yields two lines, first for its name and then for its value. "pear" yields
    // none, and Bob's contact is hit through the module's name alone.
    hostcall::WriteString(ann, "Fruit", "apple", "green apple");
    hostcall::WriteByte(ann, "Fruit", "pear", 1);
    hostcall::WriteByte(bob, "AppleTree", "x", 1);
    hostcall::WriteByte(0, "Fruit", "Apple", 5);
    hostcall::WriteString(0, "Fruit", "text", "an APPLE a day");
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Search(dialog, "apple"),
              Shown("apple", {"Found Setting \"apple\" in module \"Fruit\" in contact \"Ann\"",
                              "Found in Setting \"apple\" in module \"Fruit\" in contact \"Ann\"",
                              "Found Module \"AppleTree\" in contact \"Bob\"",
                              "Found Setting \"Apple\" in module \"Fruit\" in contact \"Settings\"",
                              "Found in Setting \"text\" in module \"Fruit\" in contact \"Settings\""}));
    struct Expected {
        int32_t kind;
        HostContact contact;
        const char* module;
        const char* setting;
    };
    const Expected kRecords[] = {
        {1, ann, "Fruit", "apple"}, {2, ann, "Fruit", "apple"}, {0, bob, "AppleTree", ""},
        {1, 0, "Fruit", "Apple"},   {2, 0, "Fruit", "text"},
    };
    for (int line : {0, 1, 7, 8}) EXPECT_EQ(Record(dialog, line), nullptr) << line;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const SearchResult* record = Record(dialog, i + 2);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, kRecords[i].kind);
        EXPECT_EQ(record->contact, kRecords[i].contact);
        EXPECT_STREQ(record->module, kRecords[i].module);
        EXPECT_STREQ(record->setting, kRecords[i].setting);
    }
    EXPECT_EQ(Text(dialog, IDC_FIND_SEARCH), "Search");
}

TEST_F(FindDialogTest, NumbersAgainstByteWordAndDwordAndBlobsNever) {
    hostcall::WriteByte(0, "N", "byte255", 255);
    hostcall::WriteWord(0, "N", "word65535", 65535);
    hostcall::WriteDword(0, "N", "dwordFFFFFFFF", 0xFFFFFFFFu);
    hostcall::WriteByte(0, "N", "byte0", 0);
    hostcall::WriteWord(0, "N", "word0", 0);
    hostcall::WriteDword(0, "N", "dword0", 0);
    hostcall::WriteByte(0, "N", "byte12", 12);
    hostcall::WriteWord(0, "N", "word255", 255);
    hostcall::WriteString(0, "N", "string12abc", "x12ABCx");
    hostcall::WriteString(0, "N", "stringSpaces", "a   b");
    // The length is given because the data ends in a zero byte, which a plain C string would lose.
    // The blob holds several of the texts searched for below, so it would turn up if blobs were
    // searched.
    hostcall::WriteBlob(0, "N", "blob", std::string("255 -1 0x10 12abc \xff\0", 20));
    struct Case {
        const char* text;
        std::set<std::string> found;
    };
    // The text is read as a decimal number up to the first character that does not fit: "0x10"
    // gives 0 and finds the three zeros, and "12abc" gives 12 and finds byte12 as well as the
    // string. "-1" equals the dword with all bits set but not the byte 255 or the word 65535.
    // Three blanks are no number, so they do not find the zeros.
    const Case kCases[] = {
        {"-1", {"dwordFFFFFFFF"}},
        {"255", {"byte255", "word255"}},
        {"0x10", {"byte0", "word0", "dword0"}},
        {"12abc", {"byte12", "string12abc"}},
        {"   ", {"stringSpaces"}},
        {"65535", {"word65535"}},
        {"4294967295", {"dwordFFFFFFFF"}},
    };
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    // Names are left out of the search because they contain the numbers: "255" would otherwise hit
    // "byte255" by its name.
    LookIn(dialog, false, false, true);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Found is limited to module "N" below, so that a matching value in some other module of
        // the database does not disturb the comparison.
        Search(dialog, c.text);
        EXPECT_EQ(Found(dialog, "N"), c.found);
    }
}

TEST_F(FindDialogTest, CaseSensitiveAndExactMatchFollowTheirBoxes) {
    for (const char* module : {"abc", "Abc", "ABCD", "caf\xe9"}) hostcall::WriteByte(0, module, "s", 1);
    struct Case {
        const char* text;
        bool caseSensitive;
        bool exact;
        std::set<std::string> found;
    };
    // Without exact match the text may be part of the name, so "ABC" also finds "ABCD". With both
    // boxes checked it finds nothing, since no module is spelled just so.
    const Case kCases[] = {
        {"ABC", false, true, {"abc", "Abc"}},
        {"ABC", false, false, {"abc", "Abc", "ABCD"}},
        {"ABC", true, false, {"ABCD"}},
        {"ABC", true, true, {}},
        {"Abc", true, true, {"Abc"}},
        {"CAF\xc9", false, false, {}},          // only a to z fold
        {"CAF\xe9", false, false, {"caf\xe9"}},
    };
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    LookIn(dialog, true, false, false);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + (c.caseSensitive ? " case" : "") + (c.exact ? " exact" : ""));
        // Both boxes are set for each case, because the dialog stays open and would otherwise keep
        // the choice of the case before.
        SetChecked(dialog, IDC_FIND_CASE_SENSITIVE, c.caseSensitive);
        SetChecked(dialog, IDC_FIND_EXACT_MATCH, c.exact);
        Search(dialog, c.text);
        EXPECT_EQ(Found(dialog), c.found);
    }
}

TEST_F(FindDialogTest, WithNoTextOrNoInBoxCheckedSearchDoesNothing) {
    hostcall::WriteByte(0, "M", "a", 1);
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    // An unchanged count of pushes at the end shows that no worker was started at all; an
    // unchanged list alone could not tell that from one that ended without a word.
    long pushes = host::PluginThreadPushes();
    LookIn(dialog, false, false, false);
    // These two boxes say how to compare, not where to look, so checking them must not be enough
    // to start a search.
    SetChecked(dialog, IDC_FIND_CASE_SENSITIVE, true);
    SetChecked(dialog, IDC_FIND_EXACT_MATCH, true);
    Search(dialog, "M");
    LookIn(dialog, true, true, true);
    Search(dialog, "");
    EXPECT_EQ(Lines(dialog), std::vector<std::string>{"Enter a string to search the DB for"});
    EXPECT_EQ(Text(dialog, IDC_FIND_SEARCH), "Search");
    EXPECT_EQ(host::PluginThreadPushes(), pushes);
}

TEST_F(FindDialogTest, ASecondSearchEmptiesTheListFirst) {
    hostcall::WriteByte(0, "First", "a", 1);
    hostcall::WriteByte(0, "Second", "b", 1);
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    LookIn(dialog, true, false, false);
    // Leaves a hit and a closing line in the list, which the next comparison would show if they
    // were not removed.
    Search(dialog, "first");
    EXPECT_EQ(Search(dialog, "second"), Shown("second", {"Found Module \"Second\" in contact \"Settings\""}));
    EXPECT_EQ(Search(dialog, "nowhere"), Shown("nowhere", {}));
}

TEST_F(FindDialogTest, StopTurnsTheButtonAtOnceAndTheContactInProgressStillEnds) {
    HostContact first = Named("First");
    HostContact second = Named("Second");
    const int kHits = kSearchBatchLines + 6;        // more than one batch: the stop lands in mid-contact
    std::vector<std::string> expected;
    for (int i = 0; i < kHits; ++i) {
        // Counting from 100 keeps the names equally long, so that their alphabetical order is also
        // the order of writing. With plain numbers "hit10" would sort before "hit2".
        std::string name = "hit" + std::to_string(100 + i);
        hostcall::WriteByte(first, "M", name.c_str(), 1);
        expected.push_back("Found Setting \"" + name + "\" in module \"M\" in contact \"First\"");
    }
    hostcall::WriteByte(second, "M", "hit", 1);
    hostcall::WriteByte(0, "M", "hit", 1);
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    LookIn(dialog, false, true, false);
    std::string during;
    // The click falls while the worker waits for this batch to be taken, so the button's text is
    // read with the search certainly still running. Returning false then passes the batch on to
    // the dialog.
    ActOnFirstHits(dialog, [&](HWND shown) {
        Click(shown, IDC_FIND_SEARCH);
        during = Text(shown, IDC_FIND_SEARCH);
        return false;
    });
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, "hit");
    Click(dialog, IDC_FIND_SEARCH);
    // No message has been pumped since the click, so the worker cannot have delivered its lines
    // and ended the search yet.
    EXPECT_EQ(Text(dialog, IDC_FIND_SEARCH), "Stop");
    ASSERT_TRUE(WaitForSearches());
    EXPECT_TRUE(gActed);
    EXPECT_EQ(during, "Search");
    // All of the first contact's hits are expected, including those delivered after the stop, and
    // the closing line counts them. Nothing from "Second" or from the null contact may follow.
    EXPECT_EQ(Lines(dialog), Shown("hit", expected));
    EXPECT_EQ(Text(dialog, IDC_FIND_SEARCH), "Search");
}

TEST_F(FindDialogTest, ASearchStartedBeforeTheOldOneEndedShowsOnlyItsOwnLines) {
    HostContact first = Named("First");
    HostContact second = Named("Second");
    for (int i = 0; i < kSearchBatchLines + 6; ++i)
        hostcall::WriteByte(first, "M", ("old" + std::to_string(100 + i)).c_str(), 1);
    hostcall::WriteByte(second, "M", "old", 1);
    hostcall::WriteByte(0, "M", "old", 1);
    hostcall::WriteByte(0, "M", "new", 1);
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    LookIn(dialog, false, true, false);
    // Returning false sends the old search's batch to the dialog after the new search has begun.
    // The dialog has to tell the two apart and drop that batch, as well as the later ones of the
    // contact in progress.
    ActOnFirstHits(dialog, [&](HWND shown) {
        Click(shown, IDC_FIND_SEARCH);          // Stop
        SetDlgItemTextA(shown, IDC_FIND_TEXT, "new");
        Click(shown, IDC_FIND_SEARCH);          // and Search again while the old worker still runs
        return false;
    });
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, "old");
    Click(dialog, IDC_FIND_SEARCH);
    ASSERT_TRUE(WaitForSearches());
    EXPECT_TRUE(gActed);
    EXPECT_EQ(Lines(dialog), Shown("new", {"Found Setting \"new\" in module \"M\" in contact \"Settings\""}));
    EXPECT_EQ(Text(dialog, IDC_FIND_SEARCH), "Search");
}

TEST_F(FindDialogTest, ClosingTheDialogOrTheMainWindowWhileASearchRunsTouchesNothingThatIsGone) {
    HostContact first = Named("First");
    for (int i = 0; i < kSearchBatchLines + 6; ++i)
        hostcall::WriteByte(first, "M", ("hit" + std::to_string(100 + i)).c_str(), 1);
    for (int i = 0; i < 20; ++i) hostcall::WriteByte(Named("Other"), "M", "hit", 1);
    hostcall::WriteByte(0, "M", "hit", 1);
    for (int closer : {IDCANCEL, ID_MAIN_EXIT}) {
        SCOPED_TRACE(closer);
        HWND window = nullptr;
        HWND dialog = Prepare(&window);
        ASSERT_NE(dialog, nullptr);
        // Both ways of closing destroy the dialog inside the action, while the worker still waits
        // for its answer. Returning true keeps the batch from a dialog procedure whose window is
        // gone.
        ActOnFirstHits(dialog, [&](HWND shown) {
            if (closer == IDCANCEL) {
                Click(shown, IDCANCEL);             // "E&xit"
            } else {
                SendMessageA(window, WM_COMMAND, ID_MAIN_EXIT, 0);
            }
            return true;
        });
        SetDlgItemTextA(dialog, IDC_FIND_TEXT, "hit");
        Click(dialog, IDC_FIND_SEARCH);
        ASSERT_TRUE(WaitForSearches());
        EXPECT_TRUE(gActed);
        EXPECT_FALSE(IsWindow(dialog));
        // Leaving the dialog must not take the main window with it, whereas leaving the main
        // window closes both.
        EXPECT_EQ(IsWindow(window) != FALSE, closer == IDCANCEL);
        if (IsWindow(window)) Close(window);
    }
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    // A new search after both broken-off ones must still be complete: kSearchBatchLines + 6 hits
    // from "First", 20 from the contacts named "Other" and 1 from the null contact.
    EXPECT_EQ(Search(dialog, "hit").back(), "Finished. " + std::to_string(kSearchBatchLines + 6 + 21) + " items found");
}

TEST_F(FindDialogTest, StoppingTheHostWhileASearchRunsLetsTheWorkerEndFirst) {
    for (int i = 0; i < 50; ++i) hostcall::WriteByte(Named("Someone"), "M", "hit", 1);
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, "hit");
    Click(dialog, IDC_FIND_SEARCH);     // the worker now waits for its first lines to be taken
    // Holds reliably because nothing has pumped since the click, so the host is stopped with the
    // worker in mid-search.
    EXPECT_EQ(host::RunningPluginThreads(), 1);
    host::StopHost();                   // Unload, then the bounded wait for plug-in threads
    started_ = false;
    EXPECT_EQ(host::RunningPluginThreads(), 0);
    // Each thread that was announced to the host has also signed off.
    EXPECT_EQ(host::PluginThreadPops(), host::PluginThreadPushes());
}

TEST_F(FindDialogTest, ADoubleClickOnAHitShowsItInTheMainWindow) {
    HostContact ann = Named("Ann");
    hostcall::WriteByte(ann, "Mod", "first", 1);
    hostcall::WriteByte(ann, "Mod", "Target", 2);
    hostcall::WriteByte(ann, "TargetModule", "x", 3);
    HWND window = nullptr;
    HWND dialog = Prepare(&window);
    ASSERT_NE(dialog, nullptr);
    LookIn(dialog, true, true, false);
    // The order matters here, as the double clicks below go by line number: 2 is the setting hit
    // and 3 the module hit.
    ASSERT_EQ(Search(dialog, "target"), Shown("target", {"Found Setting \"Target\" in module \"Mod\" in contact \"Ann\"",
                                                         "Found Module \"TargetModule\" in contact \"Ann\""}));
    HWND tree = GetDlgItem(window, IDC_TREE);
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    HWND results = Results(dialog);
    auto doubleClick = [&](int line) { DoubleClickListBoxLine(results, line); };

    doubleClick(2);
    ShownItem selected = ReadShownItem(tree, TreeView_GetSelection(tree));
    EXPECT_EQ(selected.label, "Mod");
    EXPECT_EQ(selected.data.contact, ann);
    // The module has two settings, so the row that ends up selected shows that the jump looked for
    // the name instead of taking whatever the list offered.
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_EQ(ListView_GetSelectedCount(list), 1u);
    char name[64] = "";
    ListView_GetItemText(list, ListView_GetNextItem(list, -1, LVNI_SELECTED), 0, name, sizeof name);
    EXPECT_STREQ(name, "Target");

    doubleClick(3);         // a module hit: its settings, no row selected
    selected = ReadShownItem(tree, TreeView_GetSelection(tree));
    EXPECT_EQ(selected.label, "TargetModule");
    EXPECT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(ListView_GetSelectedCount(list), 0u);

    // After the module hit the tree stands on "TargetModule", so a jump caused by one of these
    // lines would show as a changed selection.
    for (int status : {0, 1, 4, 5}) {   // status and empty lines lead nowhere
        SCOPED_TRACE(status);
        doubleClick(status);
        EXPECT_EQ(ReadShownItem(tree, TreeView_GetSelection(tree)).label, "TargetModule");
    }
}

TEST_F(FindDialogTest, LinesAreCutToTheirBuffers) {
    std::string longName(200, 'n');
    hostcall::WriteByte(0, "M", longName.c_str(), 1);
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    LookIn(dialog, false, true, false);
    std::string text(250, 'n');
    text[0] = 'x';      // found nowhere
    std::vector<std::string> lines = Search(dialog, text);
    ASSERT_EQ(lines.size(), 4u);
    // The heading takes 15 characters and the text 250, together 265. Of these 127 are shown,
    // which leaves the first 112 characters of the text.
    EXPECT_EQ(lines[0], ("Searching for: " + text).substr(0, 127));
    lines = Search(dialog, longName.substr(0, 150));
    ASSERT_EQ(lines.size(), 5u);
    std::string full = "Found Setting \"" + longName + "\" in module \"M\" in contact \"Settings\"";
    EXPECT_EQ(lines[2], full.substr(0, 255));
    const SearchResult* record = Record(dialog, 2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->setting), longName);      // the jump needs the whole name
}

TEST_F(FindDialogTest, TextsGoThroughTheLanguagePack) {
    // Registered before the windows open, since the prompt and the button's text are already there
    // when the dialog appears. The formats are looked up with their placeholders still in them,
    // and a translation has to keep these in the same order.
    host::AddTranslation("Enter a string to search the DB for", "Suchtext eingeben");
    host::AddTranslation("Search", "Suchen");
    host::AddTranslation("Stop", "Halt");
    host::AddTranslation("Searching for: %s", "Suche nach: %s");
    host::AddTranslation("Finished. %d items found", "Fertig, %d gefunden");
    host::AddTranslation("Settings", "Einstellungen");
    host::AddTranslation("Found Module \"%s\" in contact \"%s\"", "Modul %s bei %s");
    host::AddTranslation("Found Setting \"%s\" in module \"%s\" in contact \"%s\"", "Name %s in %s bei %s");
    host::AddTranslation("Found in Setting \"%s\" in module \"%s\" in contact \"%s\"", "Wert %s in %s bei %s");
    // The same word as module, setting and value, so that one search produces all three kinds of
    // hit line.
    hostcall::WriteString(0, "Wort", "Wort", "Wort");
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND dialog = OpenFind(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Lines(dialog), std::vector<std::string>{"Suchtext eingeben"});
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, "wort");
    Click(dialog, IDC_FIND_SEARCH);
    EXPECT_EQ(Text(dialog, IDC_FIND_SEARCH), "Halt");
    ASSERT_TRUE(WaitForSearches());
    EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"Suche nach: wort", "", "Modul Wort bei Einstellungen",
                                                       "Name Wort in Wort bei Einstellungen",
                                                       "Wert Wort in Wort bei Einstellungen", "",
                                                       "Fertig, 3 gefunden"}));
    EXPECT_EQ(Text(dialog, IDC_FIND_SEARCH), "Suchen");
}

TEST_F(FindDialogTest, AModuleListThatCannotBeReadIsReportedWithoutClosingLines) {
    hostcall::WriteByte(0, "M", "a", 1);
    HWND dialog = Prepare();
    ASSERT_NE(dialog, nullptr);
    ModalAnswerer answerer;
    // Switched off only after Prepare, because filling the main window's tree needs the module
    // list too.
    host::SetServiceEnabled("DB/Modules/Enum", false);
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, "M");
    Click(dialog, IDC_FIND_SEARCH);
    // WaitForSearches would not do here: the error box needs an answer before the search can end,
    // and only this wait gives one.
    EXPECT_TRUE(PumpAnswering(answerer, [] { return host::RunningPluginThreads() == 0; }, kWait));
    host::SetServiceEnabled("DB/Modules/Enum", true);
    host::PumpPending();
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].text, "Error Loading Module List");
    EXPECT_EQ(answerer.boxes()[0].caption, "Korvane");
    EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"Searching for: M", ""}));
    EXPECT_EQ(Text(dialog, IDC_FIND_SEARCH), "Search");
}
