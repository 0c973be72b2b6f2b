// The tree's context menus under the pseudo-translation, with the dialogs and
// questions they lead to: every interface text must carry the language file's
// marks (see translation_test.cpp). A right click on the tree finds its item
// under the pointer, which every program on the desktop shares, so these run
// one at a time.
#include "tests/win/pseudo_translation.h"

#include <string>
#include <vector>

#include "tests/support/menu_chooser.h"
#include "tests/support/tree_reader.h"

namespace {

class TreeMenuTranslationTest : public PseudoTranslationTest {
protected:
    void SetUp() override {
        PseudoTranslationTest::SetUp();
        hostcall::WriteByte(0, "Korvane", "ExpandSettingsOnOpen", 1);
    }
    void TearDown() override {
        KeyUp(VK_ESCAPE);
        PseudoTranslationTest::TearDown();
    }

    void OpenTree() {
        ASSERT_NE(OpenMain(), nullptr);
        tree_ = GetDlgItem(windows_[0], IDC_TREE);
        settings_ = ChildNamed(tree_, TVI_ROOT, "{{Settings}}").handle;
        ASSERT_NE(settings_, nullptr);
        module_ = ChildNamed(tree_, settings_, "M").handle;
        ASSERT_NE(module_, nullptr);
        HTREEITEM contacts = ChildNamed(tree_, TVI_ROOT, "{{Contacts}}").handle;
        ASSERT_NE(contacts, nullptr);
        TreeView_Expand(tree_, contacts, TVE_EXPAND);
        std::vector<ShownItem> people = Children(tree_, contacts);
        ASSERT_EQ(people.size(), 1u);
        contact_ = people[0].handle;
    }

    // The pointer goes over the item and the right button goes down and up
    // there; the chooser made before answers the menu.
    void RightClick(HTREEITEM item, const MenuChooser&) { ASSERT_TRUE(RightClickTreeItem(tree_, item)); }
    void Choose(HTREEITEM item, UINT command) {
        MenuChooser chooser(command);
        RightClick(item, chooser);
        EXPECT_TRUE(chooser.shown());
    }

    HWND tree_ = nullptr;
    HTREEITEM settings_ = nullptr;
    HTREEITEM module_ = nullptr;
    HTREEITEM contact_ = nullptr;
};

void AddShownMenuTexts(const std::vector<ShownMenuItem>& items, const std::string& place, ShownTexts* texts) {
    for (const ShownMenuItem& item : items) {
        if (item.text == "-") continue;
        texts->push_back({place + " > " + item.text, item.text});
        AddShownMenuTexts(item.items, place + " > " + item.text, texts);
    }
}

}  // namespace

TEST_F(TreeMenuTranslationTest, MenusOfTheSettingsItemAContactAndAModuleAreTranslated) {
    OpenTree();
    struct Case {
        const char* name;
        HTREEITEM item;
    };
    const Case cases[] = {{"Settings", settings_}, {"contact", contact_}, {"module", module_}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuChooser chooser(0);
        RightClick(c.item, chooser);
        ASSERT_TRUE(chooser.shown());
        ShownTexts texts;
        AddShownMenuTexts(chooser.items(), std::string("tree menu of ") + c.name, &texts);
        EXPECT_FALSE(texts.empty());
        ExpectAllTranslated(texts);
    }
}

TEST_F(TreeMenuTranslationTest, CopyAndAddModuleDialogsAreTranslated) {
    OpenTree();
    Choose(module_, ID_MODULE_COPY_TO_CONTACT);
    HWND copy = Await("{{Copy Module To Contact}}");
    ASSERT_NE(copy, nullptr);
    ExpectAllTranslated(DialogTexts(copy, "copy module dialog"));
    // The first target is the NULL contact by its translated word; the
    // contacts after it are labels, which are data.
    char first[256] = "";
    SendDlgItemMessageA(copy, IDC_COPY_TARGET, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, "{{Settings}}");
    DestroyWindow(copy);

    // The caption names the item by its label, here the translated "Settings".
    Choose(settings_, ID_CONTACT_ADD_MODULE);
    HWND add = Await("{{Add module to contact \"{{Settings}}\"}}");
    ASSERT_NE(add, nullptr);
    ExpectAllTranslated(DialogTexts(add, "add module dialog"));
}

TEST_F(TreeMenuTranslationTest, DeleteQuestionsOfAModuleAndAContactAreTranslated) {
    OpenTree();
    ModalAnswerer answerer(IDNO);
    Choose(module_, ID_MODULE_DELETE);
    Choose(contact_, ID_CONTACT_DELETE);
    ASSERT_EQ(answerer.boxes().size(), 2u);
    ExpectBoxesTranslated(answerer);
    EXPECT_EQ(answerer.boxes()[0].text, "{{Are you sure you want to delete module \"M\"?}}");
    EXPECT_EQ(answerer.boxes()[1].caption, "{{Confirm Contact Delete}}");
}

// A language file whose add-module caption and contact question ask for other
// arguments than they are given: the English formats are used instead, and
// nothing reads past the label.
TEST_F(TreeMenuTranslationTest, TreeCommandFormatsKeepTheEnglishOnesWhenATranslationAsksForOtherArguments) {
    host::ClearTranslations();
    host::AddTranslation("Korvane", "{{Korvane}}");
    host::AddTranslation("Settings", "{{Settings}}");
    host::AddTranslation("Contacts", "{{Contacts}}");
    host::AddTranslation("Add module to contact \"%s\"", "{{%d %d}}");
    host::AddTranslation("Are you sure you want to delete contact \"%s\"?", "{{%d %d}}");
    OpenTree();
    Choose(settings_, ID_CONTACT_ADD_MODULE);
    EXPECT_NE(Await("Add module to contact \"{{Settings}}\""), nullptr);
    ModalAnswerer answerer(IDNO);
    Choose(contact_, ID_CONTACT_DELETE);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].text, "Are you sure you want to delete contact \"(UNLOADED) bob (Proto1)\"?");
}
