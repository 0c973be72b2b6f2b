// F5 rebuilds the tree from the database as it is now, whatever changed
// behind the tree's back (contacts added, deleted or given another label,
// modules written or emptied): the tree ends exactly as a fresh fill leaves
// it, with what the user had opened and selected kept. The reference is the
// window closed and opened again, with the same items expanded by hand.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/support/menu_chooser.h"
#include "tests/support/tree_fixture.h"
#include "ui/main/main_messages.h"

namespace {

using hostcall::Snapshot;
using hostcall::TakeSnapshot;

void DeleteContact(HostContact contact) { host::CallService("DB/Contact/Delete", contact, 0); }

class TreeRefreshTest : public TreeWindowTest {
protected:
    void SetUp() override {
        TreeWindowTest::SetUp();
        hostcall::WriteByte(0, "Global", "g", 1);
        const std::pair<const char*, std::vector<const char*>> people[] = {
            {"Ann", {"A1"}}, {"Bob", {"B1", "B2"}}, {"Cid", {"C1"}}, {"Dee", {"D1"}},
            {"Eve", {"E1"}}, {"Dup", {"X1"}},       {"Dup", {"X2"}}, {"Gus", {"G1"}}};
        for (const auto& person : people) {
            HostContact contact = hostcall::AddContact();
            hostcall::WriteString(contact, "CList", "MyHandle", person.first);
            for (const char* module : person.second) hostcall::WriteWord(contact, module, "w", 7);
            contacts_[person.first] = contact;
        }
        // A contact without a single setting: no expand button.
        bare_ = hostcall::AddContact();
    }

    HTREEITEM Person(HostContact contact) {
        for (const ShownItem& person : People())
            if (person.data.contact == contact) return person.handle;
        return nullptr;
    }

    // Every item in the walk's order, with its depth, label, images, look,
    // record and whether it is expanded and shows a button.
    std::vector<std::string> Walk() {
        std::vector<std::string> lines;
        WalkUnder(TVI_ROOT, 0, &lines);
        return lines;
    }
    void WalkUnder(HTREEITEM parent, int depth, std::vector<std::string>* lines) {
        for (const ShownItem& item : Children(tree_, parent)) {
            char line[512];
            snprintf(line, sizeof line, "%d %s | %d/%d bold %d expanded %d button %d | kind %d contact %lu data %d",
                     depth, item.label.c_str(), item.image, item.selectedImage, item.bold, item.expanded,
                     item.button, static_cast<int>(item.data.kind), static_cast<unsigned long>(item.data.contact),
                     item.hasData);
            lines->push_back(line);
            WalkUnder(item.handle, depth + 1, lines);
        }
    }

    // The selection as contact and label.
    std::string Selection() {
        HTREEITEM selected = TreeView_GetSelection(tree_);
        if (!selected) return "none";
        ShownItem item = ReadShownItem(tree_, selected);
        return std::to_string(item.data.contact) + " " + item.label;
    }

    void PressF5() {
        SendMessageA(tree_, WM_KEYDOWN, VK_F5, 0);
        SendMessageA(tree_, WM_KEYUP, VK_F5, 0);
    }
    void WaitForTree() {
        ASSERT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
        host::PumpPending();
    }

    // Opens the window with "Contacts" and these contacts expanded (their
    // modules read), and the module of the first selected.
    void OpenExpanded(const std::vector<HostContact>& expanded, const char* module) {
        OpenOn();
        ExpandItem(tree_, Contacts());
        for (HostContact contact : expanded) ExpandItem(tree_, Person(contact));
        if (module && !expanded.empty()) TreeView_SelectItem(tree_, Module(Person(expanded[0]), module));
        host::PumpPending();
    }

    // The tree a fresh fill gives, shaped as given, after the window was closed and opened again.
    std::vector<std::string> FreshWalk(const std::vector<HostContact>& expanded, const char* module) {
        Close(window_);
        OpenExpanded(expanded, module);
        return Walk();
    }

    std::map<std::string, HostContact> contacts_;
    HostContact bare_ = 0;
};

}  // namespace

TEST_F(TreeRefreshTest, ChangesMadeBehindTheTreesBackEndAsAFreshFillWithTheShapeKept) {
    OpenExpanded({contacts_["Bob"], contacts_["Cid"]}, "B2");
    // Cid read and closed again; every contact's button drawn once.
    TreeView_Expand(tree_, Person(contacts_["Cid"]), TVE_COLLAPSE);
    Walk();
    TreeView_SelectItem(tree_, Module(Person(contacts_["Bob"]), "B2"));

    // Nothing of this is reported to the window.
    HostContact aaron = hostcall::AddContact();                 // goes first
    hostcall::WriteString(aaron, "CList", "MyHandle", "Aaron");
    HostContact zed = hostcall::AddContact();                   // goes last
    hostcall::WriteString(zed, "CList", "MyHandle", "Zed");
    DeleteContact(contacts_["Dee"]);
    hostcall::WriteString(contacts_["Eve"], "CList", "MyHandle", "Ava");     // moves up
    hostcall::WriteString(contacts_["Gus"], "CList", "MyHandle", "Dup");     // a third alike
    hostcall::WriteWord(bare_, "Late", "w", 1);                 // gains its button, keeps its label
    hostcall::WriteWord(contacts_["Bob"], "B3", "w", 1);        // expanded: shows it at once
    hostcall::Delete(contacts_["Bob"], "B1", "w");
    hostcall::WriteWord(contacts_["Cid"], "C2", "w", 1);        // collapsed: read when next opened
    hostcall::WriteWord(0, "Global2", "w", 1);
    hostcall::Delete(0, "Global", "g");
    Snapshot before = TakeSnapshot();

    PressF5();
    WaitForTree();
    EXPECT_EQ(TakeSnapshot(), before) << "a refresh writes nothing";
    std::vector<std::string> refreshed = Walk();
    std::string selection = Selection();
    EXPECT_TRUE(Children(tree_, Person(contacts_["Cid"])).empty()) << "a closed contact is read again when opened";
    EXPECT_EQ(selection, std::to_string(contacts_["Bob"]) + " B2");
    EXPECT_EQ(refreshed, FreshWalk({contacts_["Bob"]}, "B2"));
    EXPECT_EQ(Selection(), selection);
    // The closed contact shows its modules as they are now once opened.
    ExpandItem(tree_, Person(contacts_["Cid"]));
    EXPECT_EQ(Labels(Children(tree_, Person(contacts_["Cid"]))), (std::vector<std::string>{"C1", "C2", "CList"}));
}

TEST_F(TreeRefreshTest, TwoRefreshesInARowLeaveOneTree) {
    OpenExpanded({contacts_["Bob"]}, "B1");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HostContact added = hostcall::AddContact();
        hostcall::WriteString(added, "CList", "MyHandle", ("New" + std::to_string(round)).c_str());
        hostcall::WriteString(contacts_["Ann"], "CList", "MyHandle", ("Ann" + std::to_string(round)).c_str());
        PressF5();
        host::PumpPending();
        PressF5();
        WaitForTree();
        std::vector<std::string> refreshed = Walk();
        EXPECT_EQ(static_cast<size_t>(ItemCount(tree_)), refreshed.size());
        EXPECT_EQ(Selection(), std::to_string(contacts_["Bob"]) + " B1");
        EXPECT_EQ(refreshed, FreshWalk({contacts_["Bob"]}, "B1"));
    }
}

// The expanded contact with its module selected is given another label, or
// deleted: the selection goes to its new item, or to a neighbour.
TEST_F(TreeRefreshTest, AnExpandedContactRelabelledOrDeletedIsFollowed) {
    struct Case {
        const char* name;
        bool deleted;
        const char* selected;       // the label the selection ends on
    };
    const Case cases[] = {{"relabelled", false, "B2"}, {"deleted", true, "Cid"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostContact bob = hostcall::AddContact();
        hostcall::WriteString(bob, "CList", "MyHandle", "Bud");
        hostcall::WriteWord(bob, "B2", "w", 2);
        OpenExpanded({bob}, "B2");
        if (c.deleted) {
            DeleteContact(bob);
        } else {
            hostcall::WriteString(bob, "CList", "MyHandle", "Buddy");
        }
        Snapshot before = TakeSnapshot();
        PressF5();
        WaitForTree();
        EXPECT_EQ(TakeSnapshot(), before);
        std::vector<std::string> refreshed = Walk();
        HTREEITEM selected = TreeView_GetSelection(tree_);
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(ReadShownItem(tree_, selected).label.substr(0, 3), c.selected);
        if (!c.deleted) {
            EXPECT_EQ(ReadShownItem(tree_, selected).data.contact, bob);
            EXPECT_EQ(refreshed, FreshWalk({bob}, "B2"));
        } else {
            EXPECT_EQ(Person(bob), nullptr);
            EXPECT_EQ(refreshed, FreshWalk({}, nullptr));
        }
        Close(window_);
        DeleteContact(bob);
    }
}

// A jump (as Find and the watch window ask for one) right after F5, while the
// tree is rebuilt, and once it is: the module is selected and shown.
TEST_F(TreeRefreshTest, AJumpDuringAndAfterARefreshShowsTheModule) {
    OpenExpanded({contacts_["Bob"]}, "B1");
    HostContact cid = contacts_["Cid"];
    hostcall::WriteString(contacts_["Ann"], "CList", "MyHandle", "Zoe");
    for (bool during : {true, false}) {
        SCOPED_TRACE(during ? "during" : "after");
        PressF5();
        if (!during) WaitForTree();
        JumpToModule(window_, cid, "C1");
        WaitForTree();
        HTREEITEM selected = TreeView_GetSelection(tree_);
        ShownItem item = ReadShownItem(tree_, selected);
        EXPECT_EQ(item.label, "C1");
        EXPECT_EQ(item.data.contact, cid);
        EXPECT_EQ(TreeView_GetParent(tree_, selected), Person(cid));
        EXPECT_EQ(Rows(), 1) << "the list shows the module";
        TreeView_SelectItem(tree_, Module(Person(contacts_["Bob"]), "B1"));
    }
}

// A clone goes where a fresh fill puts it: right after the first contact of
// its label, whether that label is held once or by several, and a contact
// without a label of its own among the others. Each clone is asked for as a
// user does: the contact selected, the Apps key opens its menu.
TEST_F(TreeRefreshTest, ClonesStandWhereAFreshFillPutsThem) {
    OpenOn();
    ExpandItem(tree_, Contacts());
    const std::pair<const char*, HostContact> sources[] = {
        {"Ann", contacts_["Ann"]}, {"Gus (last)", contacts_["Gus"]}, {"Dup (two alike)", contacts_["Dup"]},
        {"Dup again (three alike)", contacts_["Dup"]}, {"Ann again", contacts_["Ann"]}, {"bare", bare_}};
    size_t count = hostcall::Contacts().size();
    for (const auto& source : sources) {
        SCOPED_TRACE(source.first);
        TreeView_SelectItem(tree_, Person(source.second));
        {
            MenuChooser chooser(ID_CONTACT_CLONE);
            SendMessageA(tree_, WM_KEYDOWN, VK_APPS, 1);
            SendMessageA(tree_, WM_KEYUP, VK_APPS, static_cast<LPARAM>(0xC0000001u));
            host::PumpPending();
            ASSERT_TRUE(chooser.shown());
        }
        WaitForTree();
        EXPECT_EQ(hostcall::Contacts().size(), ++count);
    }
    Snapshot before = TakeSnapshot();
    std::vector<std::string> afterClones = Walk();
    EXPECT_EQ(afterClones, FreshWalk({}, nullptr));
    // Closing the window stores its place, and nothing else.
    Snapshot after = TakeSnapshot();
    before.erase({0, "Korvane"});
    after.erase({0, "Korvane"});
    EXPECT_EQ(after, before);
}
