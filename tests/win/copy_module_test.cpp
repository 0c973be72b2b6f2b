// Copying a module: to one contact or to all, through the copy dialog.
#include "tests/support/module_ops_fixture.h"

// The contacts are created as zoe, bob, Adam and expected in the reverse order, so a list left in
// creation order cannot pass.
TEST_F(ModuleOpsTest, CopyDialogOffersSettingsFirstAndSelectedThenContactsByLabel) {
    host::LoadProtocol("P");
    // With a translation loaded, the first entry's expected text shows that its label is
    // translated before it is put in the list.
    host::AddTranslation("Settings", "Einstellungen");
    HostContact zoe = Named("zoe");
    HostContact bob = Named("bob");
    // Only bob gets a protocol, the "P" loaded above, so his label ends in "(P)". The other two
    // have none and are labelled "(Unloaded)".
    hostcall::WriteString(bob, "Protocol", "p", "P");
    HostContact adam = Named("Adam");
    HWND dialog = OpenCopyModuleDialog("M", zoe);
    ASSERT_TRUE(IsWindow(dialog));
    // "Einstellungen" stays first although "Adam" sorts before it.
    EXPECT_EQ(Entries(dialog, IDC_COPY_TARGET), (std::vector<Entry>{{"Einstellungen", 0},
                                                                    {"Adam (Unloaded)", static_cast<LRESULT>(adam)},
                                                                    {"bob (P)", static_cast<LRESULT>(bob)},
                                                                    {"zoe (Unloaded)", static_cast<LRESULT>(zoe)}}));
    // Index 0 is the settings entry. The dialog was opened from zoe, at index 3, so the source
    // contact does not decide the selection.
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_COPY_TARGET, CB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(IsDlgButtonChecked(dialog, IDC_COPY_ALL));
    EXPECT_TRUE(Enabled(dialog, IDC_COPY_TARGET));
    // The target list is of use only while one contact is to be chosen. The second click shows
    // that clearing the box gives the list back.
    Click(dialog, IDC_COPY_ALL);
    EXPECT_FALSE(Enabled(dialog, IDC_COPY_TARGET));
    Click(dialog, IDC_COPY_ALL);
    EXPECT_TRUE(Enabled(dialog, IDC_COPY_TARGET));
    DestroyWindow(dialog);
}

// A copy merges into the target: settings of the same name are overwritten, and those only the
// target has stay. The source and all contacts not chosen must come out unchanged.
TEST_F(ModuleOpsTest, CopyToAContactCarriesEveryTypeBlobsIncluded) {
    HostContact source = Named("source");
    WriteEveryType(source);
    HostContact target = Named("target");
    hostcall::WriteByte(target, "M", "b", 1);             // replaced
    hostcall::WriteString(target, "M", "own", "mine");    // kept
    HostContact bystander = Named("bystander");
    std::vector<std::string> before = Contents(source, "M");

    HWND dialog = OpenCopyModuleDialog("M", source);
    ASSERT_TRUE(IsWindow(dialog));
    Choose(dialog, IDC_COPY_TARGET, "target (Unloaded)");
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));

    std::vector<std::string> expected = kPlainTypes;
    // An entry reads as name, type number, value. The length 3 keeps the zero byte inside the
    // blob; without it the string would end after \x01.
    expected.push_back(std::string("blob 254 ") + std::string("\x01\x00\x02", 3));
    expected.push_back("own 255 mine");
    // Both sides are sorted because the target held settings before the copy, so the order in
    // which they are listed is not part of the promise.
    EXPECT_EQ(Sorted(Contents(target, "M")), Sorted(expected));
    EXPECT_EQ(Contents(source, "M"), before);
    EXPECT_FALSE(Holds(bystander, "M"));
    EXPECT_FALSE(Holds(0, "M"));

    // Onto its own contact: every value stays as it was, the blob included.
    dialog = OpenCopyModuleDialog("M", source);
    ASSERT_TRUE(IsWindow(dialog));
    Choose(dialog, IDC_COPY_TARGET, "source (Unloaded)");
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(Contents(source, "M"), before);
}

// Each round has three contacts: NULL, "first" and "other". The source is "first" in one round and
// NULL in the next, and the holder is whichever of those two is not the source.
TEST_F(ModuleOpsTest, CopyToAllReachesEveryContactTheNullContactAndTheSourceOnce) {
    for (bool fromNull : {false, true}) {
        SCOPED_TRACE(fromNull ? "from the NULL contact" : "from a contact");
        // Without this the second round would still find the module in the contacts of the first,
        // and the count of contacts would be wrong.
        host::DbClear();
        HostContact first = Named("first");
        HostContact other = Named("other");
        HostContact source = fromNull ? 0 : first;
        WriteEveryType(source);
        HostContact holder = fromNull ? first : 0;          // already holds some of the module
        hostcall::WriteByte(holder, "M", "b", 9);
        hostcall::WriteByte(holder, "M", "kept", 5);
        std::vector<std::string> before = Contents(source, "M");
        // The count starts after the setup, whose own writes do not belong to the copy. Left
        // alone, it would carry the 15 of the first round into the second.
        gWrites = 0;
        HostHandle hook = host::HookEvent("DB/Contact/SettingChanged", CountWrites);

        HWND dialog = OpenCopyModuleDialog("M", source);
        ASSERT_TRUE(IsWindow(dialog));
        Click(dialog, IDC_COPY_ALL);
        Click(dialog, IDOK);
        EXPECT_FALSE(IsWindow(dialog));
        // Unhooked before the next round, which writes its own setup and hooks the event again.
        host::UnhookEvent(hook);

        // The source is rewritten with its own values, its blob untouched.
        EXPECT_EQ(Contents(source, "M"), before);
        std::vector<std::string> every = kPlainTypes;
        every.push_back(std::string("blob 254 ") + std::string("\x01\x00\x02", 3));
        // The holder's "b" of 9 is replaced by the copied value, while "kept" is not in the source
        // and survives.
        std::vector<std::string> held = every;
        held.push_back("kept 1 5");
        EXPECT_EQ(Sorted(Contents(holder, "M")), Sorted(held));
        EXPECT_EQ(Sorted(Contents(other, "M")), Sorted(every));
        // Five settings written once into each of three contacts.
        EXPECT_EQ(gWrites, 15);
    }
}

// The first round cancels with a full source; the second confirms with a module the source does
// not hold. Both must close the dialog and leave the target alone.
TEST_F(ModuleOpsTest, CancelAndASourceWithoutTheModuleCopyNothingAndClose) {
    HostContact source = Named("source");
    HostContact target = Named("target");
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "empty source");
        // The module written in the first round is still in the source during the second, so the
        // check for "M" there also shows that asking for "Nothing" copies nothing else.
        if (cancel) WriteEveryType(source);
        HWND dialog = OpenCopyModuleDialog(cancel ? "M" : "Nothing", source);
        ASSERT_TRUE(IsWindow(dialog));
        Choose(dialog, IDC_COPY_TARGET, "target (Unloaded)");
        Click(dialog, cancel ? IDCANCEL : IDOK);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_FALSE(Holds(target, "M"));
        EXPECT_FALSE(Holds(target, "Nothing"));
    }
}

TEST_F(ModuleOpsTest, LongModuleNamesAreCopiedWholeAndTooLongOnesOpenNoDialog) {
    HostContact source = Named("source");
    HostContact target = Named("target");
    // 255 is the longest name accepted and 128 is the first that no longer fits a 128-byte buffer
    // with its terminator.
    for (size_t length : {128u, 200u, 255u}) {
        SCOPED_TRACE(length);
        std::string name(length, 'x');
        std::string prefix(127, 'x');                   // a different module the name starts with
        hostcall::WriteByte(source, name.c_str(), "whole", 1);
        hostcall::WriteByte(source, prefix.c_str(), "prefix", 2);
        HWND dialog = OpenCopyModuleDialog(name.c_str(), source);
        ASSERT_TRUE(IsWindow(dialog));
        Choose(dialog, IDC_COPY_TARGET, "target (Unloaded)");
        Click(dialog, IDOK);
        // A name cut to 127 characters would find the other module instead and give "prefix 1 2"
        // here.
        EXPECT_EQ(Contents(target, name.c_str()), std::vector<std::string>{"whole 1 1"});
        EXPECT_FALSE(Holds(target, prefix.c_str()));
    }
    // One character past the limit is refused outright rather than cut, since a cut name would be
    // that of another module.
    EXPECT_EQ(OpenCopyModuleDialog(std::string(256, 'x').c_str(), source), nullptr);
}
