// The in-place editor under real keys through the input queue: the host's
// loop turns them into their characters, and Ctrl is held as a finger holds
// it. These take the keyboard, which every program on the desktop shares.
#include "tests/win/editor_fixture.h"

namespace {

class EditorRealKeysTest : public EditorMendsTest {
protected:
    // The keys go to the editor: its window is the foreground's focus.
    void Focus(HWND editor) {
        SetForegroundWindow(window_);
        SetFocus(editor);
        host::PumpPending();
    }
    static void Tap(WORD key) {
        KeyDown(key);
        KeyUp(key);
    }
};

}  // namespace

TEST_F(EditorRealKeysTest, EnterOnlyCommitsAndCtrlEnterBreaksTheLine) {
    struct Case {
        const char* what;
        const char* setting;
        int column;
        bool ctrlEnter;         // Ctrl+Enter first
        WORD key;               // then this key, if any
        const char* text;       // the editor's text before Enter, when keys were pressed
        int answer;             // the answer to a question, if one is asked
        Lines changes;
        Lines module;
    };
    const Case cases[] = {
        {"Enter on an untouched STRING", "s", 1, false, 0, nullptr, IDOK, {}, kSample},
        {"Enter on an untouched DWORD shown as -1", "d", 1, false, 0, nullptr, IDOK, {}, kSample},
        {"Ctrl+Enter in the STRING's editor", "s", 1, true, 'X', "\r\nx", IDOK, {"write M/s"},
         {"s 255 \r\nx", "d 4 4294967295", "w 2 1000", "b 1 200", "other 255 keep"}},
        {"Ctrl+Enter in a number's editor", "w", 1, true, '7', "7", IDOK, {"write M/w"},
         {"s 255 Hello world", "d 4 4294967295", "w 2 7", "b 1 200", "other 255 keep"}},
        {"renamed onto b, answered No", "w", 0, false, 'B', "b", IDNO, {}, kSample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        HWND editor = OpenEditor(c.setting, c.column);
        ASSERT_NE(editor, nullptr);
        Focus(editor);
        ModalAnswerer answerer(c.answer);
        if (c.ctrlEnter) {
            KeyDown(VK_CONTROL);
            Tap(VK_RETURN);
            KeyUp(VK_CONTROL);
        }
        if (c.key) Tap(c.key);
        if (c.text) {
            EXPECT_TRUE(host::PumpUntil([&] { return Text(editor) == c.text; }, kWait)) << Text(editor);
        }
        Tap(VK_RETURN);
        if (c.answer == IDNO) {
            // Answered No: the editor waits with the typed name.
            EXPECT_TRUE(PumpAnswering(answerer, [&] { return !answerer.boxes().empty(); }, kWait));
            ASSERT_TRUE(IsWindow(editor));
            EXPECT_EQ(Text(editor), c.text);
            Focus(editor);
            Tap(VK_ESCAPE);
        }
        EXPECT_TRUE(host::PumpUntil([&] { return !IsWindow(editor); }, kWait));
        EXPECT_EQ(gChanges, c.changes);
        ExpectDatabase(c.module);
    }
}
