// The setting editors of the real DLL, in place over the settings list and
// in the edit dialog, driven with the keys and clicks a user makes: Enter
// only commits, an untouched value writes nothing, numbers keep their type
// and are refused when they do not fit, and a name already taken is
// replaced only when the user says Yes. After every command the whole
// database is read back.
#include "tests/win/editor_fixture.h"
#include "tests/win/pseudo_translation.h"

// Each row restores the sample, opens one cell's editor, sends keys and Enter, then compares
// boxes, database and recorded changes. A row with no boxes expects the editor gone. A row with a
// box expects it still open with the refused text.
TEST_F(EditorMendsTest, InPlaceEnterCommitsOnlyAndNumbersKeepTheirTypeOrAreRefused) {
    enum Keys { kUntouched, kTyped, kTypedCtrlEnterTyped };
    struct Case {
        const char* what;
        const char* setting;
        // As in OpenEditor, 0 edits the setting's name and 1 its data.
        int column;
        Keys keys;
        const char* first;      // typed over the selected text
        const char* second;     // typed after Ctrl+Enter
        Lines boxes;            // the message boxes shown, answered with OK
        Lines module;           // module "M" afterwards
        // Null in the rows that do not look at the opening text. The untouched DWORD row sets it,
        // because 4294967295 has to open as "-1".
        const char* opens = nullptr;    // the editor's text at opening, when the case is about it
    };
    // The module lists are compared in order, so a renamed setting is expected last. A negative
    // number is stored as its unsigned counterpart: -1 on a WORD gives 65536 - 1 = 65535, and -128
    // on a BYTE gives 256 - 128 = 128. A leading letter picks the type: B-5 turns the WORD into a
    // BYTE holding 256 - 5 = 251, and W70000 is measured against the WORD range although the
    // setting is a BYTE.
    const Case cases[] = {
        {"Enter on an untouched STRING", "s", 1, kUntouched, "", "", {}, kSample, "Hello world"},
        {"Enter on an untouched DWORD shown as -1", "d", 1, kUntouched, "", "", {}, kSample, "-1"},
        {"Enter on an untouched name", "w", 0, kUntouched, "", "", {}, kSample, "w"},
        {"typed STRING", "s", 1, kTyped, "Bye", "", {},
         {"s 255 Bye", "d 4 4294967295", "w 2 1000", "b 1 200", "other 255 keep"}},
        {"Ctrl+Enter breaks the STRING's line", "s", 1, kTypedCtrlEnterTyped, "Bye", "now", {},
         {"s 255 Bye\r\nnow", "d 4 4294967295", "w 2 1000", "b 1 200", "other 255 keep"}},
        {"Ctrl+Enter in a number's editor", "w", 1, kTypedCtrlEnterTyped, "12", "3", {},
         {"s 255 Hello world", "d 4 4294967295", "w 2 123", "b 1 200", "other 255 keep"}},
        {"Ctrl+Enter in a name's editor", "w", 0, kTypedCtrlEnterTyped, "wo", "rd", {},
         {"s 255 Hello world", "d 4 4294967295", "b 1 200", "other 255 keep", "word 2 1000"}},
        {"-2 on a DWORD", "d", 1, kTyped, "-2", "", {},
         {"s 255 Hello world", "d 4 4294967294", "w 2 1000", "b 1 200", "other 255 keep"}},
        {"-1 on a WORD", "w", 1, kTyped, "-1", "", {},
         {"s 255 Hello world", "d 4 4294967295", "w 2 65535", "b 1 200", "other 255 keep"}},
        {"-128 on a BYTE", "b", 1, kTyped, "-128", "", {},
         {"s 255 Hello world", "d 4 4294967295", "w 2 1000", "b 1 128", "other 255 keep"}},
        {"B-5 on a WORD", "w", 1, kTyped, "B-5", "", {},
         {"s 255 Hello world", "d 4 4294967295", "w 1 251", "b 1 200", "other 255 keep"}},
        {"70000 on a WORD", "w", 1, kTyped, "70000", "",
         {"70000 does not fit in a WORD: enter a number from -32768 to 65535."}, kSample},
        {"300 on a BYTE", "b", 1, kTyped, "300", "",
         {"300 does not fit in a BYTE: enter a number from -128 to 255."}, kSample},
        {"-129 on a BYTE", "b", 1, kTyped, "-129", "",
         {"-129 does not fit in a BYTE: enter a number from -128 to 255."}, kSample},
        {"12abc on a DWORD", "d", 1, kTyped, "12abc", "",
         {"12abc does not fit in a DWORD: enter a number from -2147483648 to 4294967295."}, kSample},
        {"W70000 on a BYTE", "b", 1, kTyped, "W70000", "",
         {"W70000 does not fit in a WORD: enter a number from -32768 to 65535."}, kSample},
        {"-x5 on a DWORD is still a text", "d", 1, kTyped, "-x5", "", {},
         {"s 255 Hello world", "w 2 1000", "b 1 200", "other 255 keep", "d 255 -x5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused row leaves its editor open, so the next one has to begin by closing it.
        // Restart also clears the recorded changes after rewriting the sample, which leaves only
        // the editor's own writes to be counted.
        Restart();
        HWND editor = OpenEditor(c.setting, c.column);
        ASSERT_NE(editor, nullptr);
        // Read now because a successful Enter destroys the editor, while the comparison comes at
        // the end of the row.
        std::string opened = Text(editor);
        // Must exist before Enter: the key is sent, not posted, so a modal box shown while it is
        // handled would hold the test there until something answers it.
        ModalAnswerer answerer(IDOK);
        // Nothing is selected here first, so the expected results also need the editor to open
        // with its whole text selected: "Bye" replaces "Hello world" and is not added to it.
        if (c.keys != kUntouched) TypeText(editor, c.first);
        // Typing goes on in the same editor, which shows that Ctrl+Enter did not commit. In a
        // STRING the two parts are joined by a line break; in a number or a name they simply run
        // together, "12" and "3" giving 123.
        if (c.keys == kTypedCtrlEnterTyped) {
            CtrlEnter(editor);
            TypeText(editor, c.second);
        }
        Enter(editor);
        EXPECT_EQ(answerer.texts(), c.boxes);
        ExpectDatabase(c.module);
        if (c.boxes.empty()) {
            EXPECT_FALSE(IsWindow(editor)) << "Enter closes the editor";
            // Reading the database back cannot tell an untouched value from one rewritten with the
            // same content. The recorded changes can, so rows that end as the sample must have
            // recorded none.
            if (c.module == kSample) {
                EXPECT_EQ(gChanges, Lines{}) << "nothing written at all";
            }
        } else {
            // Refused: the editor stays open with the text, to be corrected.
            ASSERT_TRUE(IsWindow(editor));
            EXPECT_EQ(Text(editor), c.first);
            EXPECT_EQ(gChanges, Lines{});
            for (const SeenBox& box : answerer.boxes()) EXPECT_EQ(box.caption, "Korvane");
        }
        if (c.opens) {
            EXPECT_EQ(opened, c.opens);
        }
    }
}

// A refusal must not spoil the editor: the same window takes the corrected number and commits it.
TEST_F(EditorMendsTest, InPlaceRefusedNumberIsCorrectedInTheSameEditor) {
    Restart();
    HWND editor = OpenEditor("w", 1);
    ASSERT_NE(editor, nullptr);
    ModalAnswerer answerer(IDOK);
    TypeText(editor, "70000");
    Enter(editor);
    ASSERT_TRUE(IsWindow(editor));
    // Selects the refused text so that 7000 replaces 70000; otherwise the new digits would go in
    // at the caret.
    SendMessageA(editor, EM_SETSEL, 0, -1);
    TypeText(editor, "7000");
    Enter(editor);
    EXPECT_FALSE(IsWindow(editor));
    // One answerer covers both presses of Enter, so a count of one means the corrected number
    // raised no second box.
    EXPECT_EQ(answerer.boxes().size(), 1u);
    ExpectDatabase({"s 255 Hello world", "d 4 4294967295", "w 2 7000", "b 1 200", "other 255 keep"});
    // A single write for the whole exchange: the refused attempt left no trace.
    EXPECT_EQ(gChanges, Lines{"write M/w"});
}

// A name counts as taken only within the setting's own module. "taken" exists in module "N", so
// renaming to it in "M" asks nothing, and ExpectDatabase checks that the setting in "N" is
// unchanged.
TEST_F(EditorMendsTest, InPlaceRenameOntoAnotherSettingAsksFirst) {
    struct Case {
        const char* what;
        const char* typed;
        // Has no effect in the rows that expect no box.
        int answer;
        Lines boxes;
        bool stillOpen;
        Lines module;
    };
    // After Yes the renamed setting brings its own type and value along: "w 2 1000" becomes "b 2
    // 1000", the old "b 1 200" is gone, and the module drops from five settings to four.
    const Case cases[] = {
        {"onto b, No", "b", IDNO, {kBoxReplaceB}, true, kSample},
        {"onto b, Yes", "b", IDYES, {kBoxReplaceB}, false,
         {"s 255 Hello world", "d 4 4294967295", "other 255 keep", "b 2 1000"}},
        {"onto a name only another module holds", "taken", IDYES, {}, false,
         {"s 255 Hello world", "d 4 4294967295", "b 1 200", "other 255 keep", "taken 2 1000"}},
        {"onto a free name", "free", IDYES, {}, false,
         {"s 255 Hello world", "d 4 4294967295", "b 1 200", "other 255 keep", "free 2 1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        HWND editor = OpenEditor("w", 0);
        ASSERT_NE(editor, nullptr);
        ModalAnswerer answerer(c.answer);
        TypeText(editor, c.typed);
        Enter(editor);
        EXPECT_EQ(answerer.texts(), c.boxes);
        for (const SeenBox& box : answerer.boxes()) {
            EXPECT_EQ(box.caption, "Confirm Setting Replace");
            // Compared with the whole constant because the icon values share bits: MB_ICONQUESTION
            // (0x20) masked with MB_ICONWARNING (0x30) is also non-zero, so a plain non-zero test
            // would accept the wrong icon.
            EXPECT_EQ(box.style & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
            // With No as the default, pressing Enter once too often keeps the existing setting.
            EXPECT_EQ(box.defaultButton, IDNO);
        }
        EXPECT_EQ(IsWindow(editor) != FALSE, c.stillOpen);
        if (c.stillOpen) {
            EXPECT_EQ(Text(editor), c.typed);
            EXPECT_EQ(gChanges, Lines{});
        }
        ExpectDatabase(c.module);
    }
}

// The dialog counterpart of the in-place number checks, with the number base added: switching
// between decimal and hexadecimal changes only how the value is shown, so it must not lead to a
// write.
TEST_F(EditorMendsTest, DialogUnchangedWritesNothingAndNumbersAreCheckedWhole) {
    enum Step { kNone, kToDecimal, kToHex, kDecimalThenHex, kHexThenDecimal };
    struct Case {
        const char* what;
        const char* setting;
        Step base;          // base buttons clicked before the value is typed
        // Null leaves the box alone, which is not the same as typing an equal number: the row
        // typing -1 over 4294967295 shows that equal numbers write nothing either.
        const char* typed;  // over the value box; none: left as it opened
        Lines boxes;
        Lines module;
    };
    // The limits are tried from just outside or well past them: 4294967296 is one more than a
    // DWORD holds, and hexadecimal 1FF is 511, above the BYTE limit of 255. The refusal quotes the
    // text as typed, so it says 1FF and not 511.
    const Case cases[] = {
        {"DWORD untouched", "d", kNone, nullptr, {}, kSample},
        {"DWORD base switched back and forth", "d", kDecimalThenHex, nullptr, {}, kSample},
        {"DWORD shown in decimal", "d", kToDecimal, nullptr, {}, kSample},
        {"BYTE base switched back and forth", "b", kHexThenDecimal, nullptr, {}, kSample},
        {"WORD shown in hexadecimal", "w", kToHex, nullptr, {}, kSample},
        {"STRING untouched", "s", kNone, nullptr, {}, kSample},
        {"DWORD typed as the same number", "d", kToDecimal, "-1", {}, kSample},
        {"-1 on a WORD", "w", kNone, "-1", {},
         {"s 255 Hello world", "d 4 4294967295", "w 2 65535", "b 1 200", "other 255 keep"}},
        {"-2 on a DWORD", "d", kToDecimal, "-2", {},
         {"s 255 Hello world", "d 4 4294967294", "w 2 1000", "b 1 200", "other 255 keep"}},
        {"300 saved as BYTE", "b", kNone, "300",
         {"300 does not fit in a BYTE: enter a number from -128 to 255."}, kSample},
        {"1FF in hexadecimal saved as BYTE", "b", kToHex, "1FF",
         {"1FF does not fit in a BYTE: enter a number from -128 to 255."}, kSample},
        {"70000 saved as WORD", "w", kNone, "70000",
         {"70000 does not fit in a WORD: enter a number from -32768 to 65535."}, kSample},
        {"12abc in decimal on a DWORD", "d", kToDecimal, "12abc",
         {"12abc does not fit in a DWORD: enter a number from -2147483648 to 4294967295."}, kSample},
        {"4294967296 on a DWORD", "d", kToDecimal, "4294967296",
         {"4294967296 does not fit in a DWORD: enter a number from -2147483648 to 4294967295."}, kSample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        HWND dialog = OpenDialog(c.setting);
        ASSERT_NE(dialog, nullptr);
        ModalAnswerer answerer(IDOK);
        // The three clicks stand in the order decimal, hexadecimal, decimal, and each step picks
        // the ones it needs: kDecimalThenHex uses the first two, kHexThenDecimal the last two.
        // Reordering them would break one of the round trips.
        if (c.base == kToDecimal || c.base == kDecimalThenHex) ClickButton(GetDlgItem(dialog, IDC_EDIT_DECIMAL));
        if (c.base == kToHex || c.base == kDecimalThenHex || c.base == kHexThenDecimal)
            ClickButton(GetDlgItem(dialog, IDC_EDIT_HEX));
        if (c.base == kHexThenDecimal) ClickButton(GetDlgItem(dialog, IDC_EDIT_DECIMAL));
        if (c.typed) Retype(dialog, IDC_EDIT_VALUE, c.typed);
        // Taken before OK, since an accepted dialog is destroyed. After a refusal the box must
        // still show exactly this text.
        std::string shown = Text(GetDlgItem(dialog, IDC_EDIT_VALUE));
        ClickButton(GetDlgItem(dialog, IDOK));
        EXPECT_EQ(answerer.texts(), c.boxes);
        ExpectDatabase(c.module);
        if (c.boxes.empty()) {
            EXPECT_FALSE(IsWindow(dialog));
            if (c.module == kSample) {
                EXPECT_EQ(gChanges, Lines{}) << "nothing written at all";
            }
        } else {
            ASSERT_TRUE(IsWindow(dialog)) << "refused: the dialog stays open";
            EXPECT_EQ(Text(GetDlgItem(dialog, IDC_EDIT_VALUE)), shown);
            EXPECT_EQ(gChanges, Lines{});
        }
    }
}

// Renaming an existing setting and creating a new one must ask the same question, so both go
// through one table and the same checks.
TEST_F(EditorMendsTest, DialogRenameOrNewSettingOntoATakenNameAsksFirst) {
    struct Case {
        const char* what;
        UINT newCommand;        // 0: the dialog of setting "w"
        const char* name;
        const char* value;
        int answer;
        Lines boxes;
        bool stillOpen;
        Lines module;
    };
    // A replaced setting takes the type of the new one: "s" turns from a STRING into a DWORD, "s 4
    // 5", and moves to the end. The free name raises no question, and -1 saved as a BYTE reads
    // back as 255.
    const Case cases[] = {
        {"rename w onto b, No", 0, "b", nullptr, IDNO, {kBoxReplaceB}, true, kSample},
        {"rename w onto b, Yes", 0, "b", nullptr, IDYES, {kBoxReplaceB}, false,
         {"s 255 Hello world", "d 4 4294967295", "other 255 keep", "b 2 1000"}},
        {"rename w onto a name only another module holds", 0, "taken", nullptr, IDYES, {}, false,
         {"s 255 Hello world", "d 4 4294967295", "b 1 200", "other 255 keep", "taken 2 1000"}},
        {"new DWORD named s, No", ID_SETTING_NEW_DWORD, "s", "5", IDNO, {kBoxReplaceS}, true, kSample},
        {"new DWORD named s, Yes", ID_SETTING_NEW_DWORD, "s", "5", IDYES, {kBoxReplaceS}, false,
         {"d 4 4294967295", "w 2 1000", "b 1 200", "other 255 keep", "s 4 5"}},
        {"new STRING named b, Yes", ID_SETTING_NEW_STRING, "b", "text", IDYES, {kBoxReplaceB}, false,
         {"s 255 Hello world", "d 4 4294967295", "w 2 1000", "other 255 keep", "b 255 text"}},
        {"new BYTE under a free name", ID_SETTING_NEW_BYTE, "fresh", "-1", IDYES, {}, false,
         {"s 255 Hello world", "d 4 4294967295", "w 2 1000", "b 1 200", "other 255 keep", "fresh 1 255"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        HWND dialog = c.newCommand ? OpenNewDialog(c.newCommand) : OpenDialog("w");
        ASSERT_NE(dialog, nullptr);
        ModalAnswerer answerer(c.answer);
        Retype(dialog, IDC_EDIT_NAME, c.name);
        // Renames leave the value box as it opened, so 1000 has to survive the change of name. A
        // new STRING has its text in a different control from the numbers.
        if (c.value)
            Retype(dialog, c.newCommand == ID_SETTING_NEW_STRING ? IDC_EDIT_STRING : IDC_EDIT_VALUE, c.value);
        ClickButton(GetDlgItem(dialog, IDOK));
        EXPECT_EQ(answerer.texts(), c.boxes);
        for (const SeenBox& box : answerer.boxes()) {
            EXPECT_EQ(box.caption, "Confirm Setting Replace");
            EXPECT_EQ(box.style & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
            EXPECT_EQ(box.defaultButton, IDNO);
        }
        EXPECT_EQ(IsWindow(dialog) != FALSE, c.stillOpen);
        if (c.stillOpen) {
            EXPECT_EQ(Text(GetDlgItem(dialog, IDC_EDIT_NAME)), c.name);
            // After No there must be neither a write of the new setting nor a delete of the old
            // one.
            EXPECT_EQ(gChanges, Lines{});
        }
        ExpectDatabase(c.module);
    }
}

// The question is answered Yes, but by then its editor has been told to close. The closing wins:
// the answer must not be carried out for an editor that is gone.
TEST_F(EditorMendsTest, EditorClosedWhileItsQuestionIsOpenWritesNothing) {
    struct Case { const char* what; bool inPlace; };
    const Case cases[] = {{"in place, Escape", true}, {"dialog, Cancel", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        HWND editor = c.inPlace ? OpenEditor("w", 0) : OpenDialog("w");
        ASSERT_NE(editor, nullptr);
        // In place, the editor window is itself the text box; in the dialog the name has its own
        // control.
        HWND name = c.inPlace ? editor : GetDlgItem(editor, IDC_EDIT_NAME);
        ModalAnswerer answerer(IDYES);
        if (!c.inPlace) SendMessageA(name, EM_SETSEL, 0, -1);
        TypeText(name, "b");
        // Waiting in the queue, these reach the editor while the question is shown.
        if (c.inPlace) {
            // Posted only after the typing, because Press pumps pending messages and would deliver
            // Escape too early. Enter below is sent directly, so the question's own message loop
            // is the first to fetch these.
            PostMessageA(editor, WM_KEYDOWN, VK_ESCAPE, 1);
            // The top two bits mark a release of a key that was down; the low 1 is the repeat
            // count.
            PostMessageA(editor, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001));
        } else {
            HWND cancel = GetDlgItem(editor, IDCANCEL);
            // ClickButton will not do here: it sends its messages at once and would close the
            // dialog before the question appears.
            PostMessageA(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            PostMessageA(cancel, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        }
        if (c.inPlace) {
            Enter(editor);
        } else {
            ClickButton(GetDlgItem(editor, IDOK));
        }
        // Proves that the question really was shown; without it, the checks below would also pass
        // if the editor had closed before asking.
        EXPECT_EQ(answerer.texts(), Lines{kBoxReplaceB});
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(gChanges, Lines{});
        ExpectDatabase(kSample);
    }
}

namespace {

// The same refusals and questions under the pseudo-translation.
class EditorMendsTranslationTest : public PseudoTranslationTest {
protected:
    HWND Editor() { return ShownListEditor(list_); }
    // Returns null when no editor appears, so callers assert on the result before typing.
    HWND OpenEditor(const char* name, int column) {
        PostDoubleClickAt(list_, ListCellCentre(list_, FindListRow(list_, name), column));
        host::PumpUntil([&] { return Editor() != nullptr; }, 2000);
        return Editor();
    }
};

}  // namespace

TEST_F(EditorMendsTranslationTest, RefusalsAndTheReplaceQuestionAreTranslated) {
    ASSERT_NE(OpenMain(), nullptr);
    HWND editor = OpenEditor("w", 1);
    ASSERT_NE(editor, nullptr);
    {
        // The inner block ends this answerer before the next is made, so each counts only its own
        // box and gives its own answer.
        ModalAnswerer answerer(IDOK);
        TypeText(editor, "70000");
        Enter(editor);
        ASSERT_EQ(answerer.boxes().size(), 1u);
        ExpectBoxesTranslated(answerer);
    }
    // The refused number keeps its editor open; it has to be closed before the Name cell can get
    // one.
    Press(editor, VK_ESCAPE, 0);
    editor = OpenEditor("w", 0);
    ASSERT_NE(editor, nullptr);
    ModalAnswerer answerer(IDNO);
    TypeText(editor, "b");
    Enter(editor);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    ExpectBoxesTranslated(answerer);
    // Had the rename gone through, "b" would now hold the 1000 of "w".
    EXPECT_EQ(hostcall::Get(0, "M", "b").number, 200u);
    // No leaves the editor open, so it is dismissed before the test ends.
    Press(editor, VK_ESCAPE, 0);
}
