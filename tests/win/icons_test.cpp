// The tree's icons and the host's icon library: what the plug-in registers at
// the all-modules-loaded event, and where each icon then comes from.
#include <windows.h>

#include <string>

#include "config/icons.h"
#include "config/known_modules.h"
#include "host/host_services.h"
#include "host/services.h"
#include "plugin/state.h"
#include "tests/support/win_host.h"

// Follows each icon from its registration to the handle GetPluginIcon returns, in three settings:
// the real DLL loaded by the host, the plug-in's code linked into this program, and the host's
// library called directly. Translations and switched-off services must be in place before the host
// starts, and registration happens only when the modules-loaded event is raised. From then on
// IconLibraryPresent decides whether GetPluginIcon asks the library at all, with the program's
// resources as the fallback. That flag and gPlugin outlive a host, so the linked-in tests put them
// back.
extern "C" int Load(const HostLink*);
extern "C" int Unload();

namespace {

// The resource number identifies an icon throughout: 124 is registered under the name Korvane_124
// with default index -124, and is loaded as resource 124 when the library has no answer. The
// translation is what the library must hold as the description.
struct TreeIcon {
    int resource;
    const char* description;
    const char* translation;
};

// In the order they must be registered.
const TreeIcon kTreeIcons[] = {
    {124, "Closed Known Module", "Module connu ferme"},
    {125, "Open Known Module", "Module connu ouvert"},
    {127, "Closed Unknown Module", "Module inconnu ferme"},
    {126, "Open Unknown Module", "Module inconnu ouvert"},
    {128, "Settings", "Reglages"},
    {106, "Contacts Group", "Groupe de contacts"},
    {107, "Unknown Contact", "Contact inconnu"},
    {129, "Known Contact", "Contact connu"},
};

std::string IconName(int resource) { return "Korvane_" + std::to_string(resource); }

// A null module means this program's own file. If the module cannot be named the length is 0 and
// the result is an empty string.
std::string ModulePath(HMODULE module) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    return std::string(path, n);
}

void ExpectRegisteredInOrder(const std::string& defaultFile) {
    // A wrong count leaves this helper before the loop asks for entries that may not exist; the
    // calling test still goes on.
    ASSERT_EQ(host::LibraryIconCount(), 8);
    for (int i = 0; i < 8; ++i) {
        const TreeIcon& expected = kTreeIcons[i];
        SCOPED_TRACE(expected.description);
        host::LibraryIcon icon = host::LibraryIconAt(i);
        EXPECT_EQ(icon.section, "Korvane (fr)");
        EXPECT_EQ(icon.description, expected.translation);
        EXPECT_EQ(icon.name, IconName(expected.resource));
        // Windows file names ignore case, and the two paths may be spelled differently.
        EXPECT_EQ(lstrcmpiA(icon.defaultFile.c_str(), defaultFile.c_str()), 0) << icon.defaultFile;
        // A negative index asks for the icon with that resource number, while zero or more would
        // be a position in the file.
        EXPECT_EQ(icon.defaultIndex, -expected.resource);
        EXPECT_NE(icon.icon, nullptr) << "the library found the image at that index";
    }
}

// A language pack for the icons' texts, in place before the host starts.
void TranslateIconTexts() {
    // Each translation differs from its English text, so a text registered untranslated fails the
    // comparison.
    host::AddTranslation("Korvane", "Korvane (fr)");
    for (const TreeIcon& icon : kTreeIcons) host::AddTranslation(icon.description, icon.translation);
}

// The real DLL, started by our host.
class IconsDllTest : public WinHostTest {};

TEST_F(IconsDllTest, EightIconsAreRegisteredFromTheDllsOwnFile) {
    TranslateIconTexts();
    StartWith({KorvaneDllPath()});
    ExpectRegisteredInOrder(KorvaneDllPath());
}

TEST_F(IconsDllTest, NothingIsRegisteredWithoutTheLibrary) {
    host::SetServiceEnabled("Skin2/Icons/AddIcon", false);   // kept until the host stops
    StartWith({KorvaneDllPath()});
    EXPECT_EQ(host::ServiceExists("Skin2/Icons/AddIcon"), 0);
    // GetIcon stays available, so the empty library is due to AddIcon alone being missing.
    EXPECT_EQ(host::ServiceExists("Skin2/Icons/GetIcon"), 1);
    EXPECT_EQ(host::LibraryIconCount(), 0);
}

// The plug-in's code in this program, which carries the same resources.
class PluginIconsTest : public WinHostTest {
protected:
    // Load needs a running host to link to and the instance whose file and resources hold the
    // icons, so both come first. The modules-loaded event is left to the test, which can look at
    // the state before it.
    void Start() {
        TranslateIconTexts();
        StartWith({});
        gPlugin.instance = GetModuleHandleA(nullptr);
        ASSERT_EQ(Load(host::LinkRecord()), 0);
    }
    // The host forgets switched-off services when it stops.
    void Stop() {
        // Lets TearDown follow a test that has already stopped its host.
        if (!started_) return;
        // The plug-in is unloaded while the host it is linked to still runs.
        Unload();
        FreeKnownModules();
        // A global that would otherwise carry a true value into the next Start.
        IconLibraryPresent = false;
        WinHostTest::TearDown();
    }
    void TearDown() override { Stop(); }
    // Raised by hand because Start calls Load only after StartWith has brought the host up.
    static void RaiseModulesLoaded() { host::NotifyEventByName("Miranda/System/ModulesLoaded", 0, 0); }
    // LoadIconA gives the same shared handle each time for the same resource, so handles can be
    // compared to tell where an icon came from.
    static HICON Resource(int number) { return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(number)); }
    // A null result means either no entry of that name or an entry without an image.
    static HICON Library(int number) {
        for (int i = 0; i < host::LibraryIconCount(); ++i) {
            host::LibraryIcon icon = host::LibraryIconAt(i);
            if (icon.name == IconName(number)) return icon.icon;
        }
        return nullptr;
    }
};

TEST_F(PluginIconsTest, WithTheLibraryEveryIconComesFromIt) {
    Start();
    RaiseModulesLoaded();
    EXPECT_TRUE(IconLibraryPresent);
    ExpectRegisteredInOrder(ModulePath(nullptr));
    for (const TreeIcon& icon : kTreeIcons) {
        SCOPED_TRACE(icon.description);
        ASSERT_NE(Library(icon.resource), nullptr);
        // The library's handle must differ from the resource's, or the next check could not tell
        // the two sources apart.
        EXPECT_NE(Library(icon.resource), Resource(icon.resource));
        EXPECT_EQ(GetPluginIcon(icon.resource), Library(icon.resource));
    }
}

TEST_F(PluginIconsTest, IconChangedInTheLibraryIsTheOneReturnedNextTime) {
    Start();
    RaiseModulesLoaded();
    HICON replacement = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));   // the system's application icon
    ASSERT_NE(replacement, nullptr);
    ASSERT_TRUE(host::ReplaceLibraryIcon(IconName(128), replacement));
    EXPECT_EQ(GetPluginIcon(128), replacement);
    // Icon 124 shows that replacing 128 left the other entries alone.
    EXPECT_EQ(GetPluginIcon(124), Library(124));
}

TEST_F(PluginIconsTest, IconMissingFromTheLibraryAloneFallsBackToTheResource) {
    Start();
    RaiseModulesLoaded();
    ASSERT_TRUE(host::RemoveLibraryIcon(IconName(107)));
    for (const TreeIcon& icon : kTreeIcons) {
        SCOPED_TRACE(icon.description);
        // The fallback is decided icon by icon: 107 comes from the resources while the other seven
        // still come from the library.
        HICON expected = icon.resource == 107 ? Resource(107) : Library(icon.resource);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(GetPluginIcon(icon.resource), expected);
    }
}

TEST_F(PluginIconsTest, WithoutTheLibraryEveryIconComesFromTheResources) {
    // Without AddIcon nothing is registered and the flag stays false. Without GetIcon all eight
    // are registered and the flag is true, yet each lookup fails and falls back to the resource.
    struct Case {
        const char* label;
        const char* switchedOff;    // the service the host lacks
        bool registered;
    } cases[] = {
        {"no AddIcon", "Skin2/Icons/AddIcon", false},
        {"no GetIcon", "Skin2/Icons/GetIcon", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Switched off anew in each round, since stopping the host forgets it.
        host::SetServiceEnabled(c.switchedOff, false);
        Start();
        RaiseModulesLoaded();
        EXPECT_EQ(IconLibraryPresent, c.registered);
        EXPECT_EQ(host::LibraryIconCount(), c.registered ? 8 : 0);
        for (const TreeIcon& icon : kTreeIcons) {
            SCOPED_TRACE(icon.description);
            ASSERT_NE(Resource(icon.resource), nullptr);
            EXPECT_EQ(GetPluginIcon(icon.resource), Resource(icon.resource));
        }
        if (!c.registered) {
            // With the flag false the library must not even be asked.
            EXPECT_EQ(host::ServiceCallCount("Skin2/Icons/GetIcon"), 0);
        }
        Stop();
    }
}

TEST_F(PluginIconsTest, BeforeTheModulesAreLoadedIconsComeFromTheResources) {
    Start();
    EXPECT_FALSE(IconLibraryPresent);
    EXPECT_EQ(GetPluginIcon(125), Resource(125));
    EXPECT_EQ(host::ServiceCallCount("Skin2/Icons/GetIcon"), 0);
}

TEST_F(PluginIconsTest, UnnamableOwnFileMeansNoLibrary) {
    Start();
    // Set to true first, so the false found at the end must have been written by the event's
    // handler.
    IconLibraryPresent = true;
    // With no module at this address, GetModuleFileNameA fails and there is no file name to
    // register the icons under.
    gPlugin.instance = reinterpret_cast<HINSTANCE>(0x7FF00000);   // no module there
    RaiseModulesLoaded();
    // Put right again before Stop runs the plug-in's Unload.
    gPlugin.instance = GetModuleHandleA(nullptr);
    EXPECT_FALSE(IconLibraryPresent);
    EXPECT_EQ(host::LibraryIconCount(), 0);
}

// The library as our host offers it, seen as any plug-in sees it.
class HostIconLibraryTest : public WinHostTest {
protected:
    void SetUp() override { StartWith({}); }
    // Returns the service's own result, 0 for accepted and 1 for refused. The size can be passed
    // separately to imitate a caller with a shorter record.
    static HostResult Add(const char* name, const char* file, int index, int size = sizeof(IconRecord)) {
        IconRecord record = {size, "Section", "Description", name, file, index};
        return host::CallService("Skin2/Icons/AddIcon", 0, reinterpret_cast<HostLParam>(&record));
    }
    // The icon handle comes back as a number, with 0 for no icon.
    static HostResult Get(const char* name) {
        return host::CallService("Skin2/Icons/GetIcon", 0, reinterpret_cast<HostLParam>(name));
    }
};

TEST_F(HostIconLibraryTest, DefaultImageIsFoundByResourceNumberOrByPosition) {
    std::string dll = KorvaneDllPath();
    // The DLL holds fourteen icons, so position 13 is the last and 14 finds nothing. Resource
    // numbers have 16 bits, at most 65535, so 70000 cannot be one and must not be cut down to
    // 4464.
    struct Case {
        const char* name;
        int index;
        bool found;
    } cases[] = {
        {"by number", -124, true}, {"first icon", 0, true},     {"last icon", 13, true},
        {"past the last", 14, false}, {"no such number", -4000, false}, {"beyond numbers", -70000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A record is accepted whether or not its image can be found; the lack shows only when the
        // icon is asked for.
        EXPECT_EQ(Add(c.name, dll.c_str(), c.index), 0);
        EXPECT_EQ(Get(c.name) != 0, c.found);
    }
    EXPECT_EQ(Add("no file", "C:\\no\\such.dll", -124), 0);
    EXPECT_EQ(Get("no file"), 0);
    EXPECT_EQ(Get("never registered"), 0);
    EXPECT_EQ(Get(nullptr), 0);
    // Twenty bytes cannot hold the record's six members, so it is refused.
    EXPECT_EQ(Add("short record", dll.c_str(), -124, 20), 1);
    EXPECT_EQ(Add(nullptr, dll.c_str(), -124), 1);
    // Six from the table and "no file"; the two refused records added nothing.
    EXPECT_EQ(host::LibraryIconCount(), 7);
}

TEST_F(HostIconLibraryTest, NameRegisteredAgainTakesTheNewRecordInItsPlace) {
    std::string dll = KorvaneDllPath();
    Add("first", dll.c_str(), -124);
    Add("second", dll.c_str(), -125);
    // No image has this number, so a lookup that still found one would be returning the image of
    // the replaced record.
    Add("first", dll.c_str(), -9999);
    ASSERT_EQ(host::LibraryIconCount(), 2);
    EXPECT_EQ(host::LibraryIconAt(0).name, "first");
    EXPECT_EQ(host::LibraryIconAt(0).defaultIndex, -9999);
    EXPECT_EQ(Get("first"), 0);
    EXPECT_NE(Get("second"), 0);
}

}  // namespace
