// korvane-make-sample FILE: writes a sample profile for trying the editor: the
// global settings in several modules with every value type, and twenty
// contacts over three protocols (the demo host loads only two of them).
#include <cstdint>
#include <string>

#include "host/database.h"
#include "host/db_generator.h"

namespace {

using generator::PutBlob;
using generator::PutNumber;
using generator::PutText;

// Fills a sample profile with fixed values, first the global settings under contact 0 and then
// twenty contacts. GenerateDatabase receives both steps as one callback from main. What a contact
// gets follows from its index alone, so adding or moving a name changes the data of those after
// it.
void GlobalSettings() {
    PutNumber(0, "CList", "State", kTypeByte, 2);
    PutNumber(0, "CList", "Width", kTypeWord, 180);
    PutNumber(0, "CList", "Colour", kTypeDword, 0xFFEEDDu);
    PutText(0, "CList", "Title", "Contacts");
    PutText(0, "SRMsg", "Greeting", "Hello,\r\nthis text runs\r\nover three lines");
    PutText(0, "SRMsg", "Signature", "");
    // The length is given because the data holds a zero byte, at which a plain C string would end:
    // 4 bytes and the 6 letters make 10.
    PutBlob(0, "SRMsg", "Font", std::string("\x08\x00\x90\x01Tahoma", 10));
    PutBlob(0, "SRMsg", "Empty", "");
    PutNumber(0, "Idle", "Minutes", kTypeWord, 15);
    PutNumber(0, "Idle", "Enabled", kTypeByte, 1);
    // The cast turns -1 into 0xFFFFFFFF, the largest value a dword holds.
    PutNumber(0, "Netlib", "Timeout", kTypeDword, static_cast<uint32_t>(-1));
    // The two lists differ in form: names parted by a comma and a space here, by a space alone in
    // the next.
    PutText(0, "KnownModules", "Weather", "Weather, WeatherCache");
    PutText(0, "KnownModules", "History", "HistoryPlus HistoryStats");
    PutNumber(0, "MysteryPlugin", "Flags", kTypeDword, 0x1234ABCDu);
    PutText(0, "ICQ", "UIN", "123456789");
    PutText(0, "JABBER", "LoginServer", "jabber.example.org");
    // The editor's own preferences and placement for the demo.
    PutNumber(0, "Korvane", "ExpandSettingsOnOpen", kTypeByte, 1);
    PutNumber(0, "Korvane", "x", kTypeDword, 20);
    PutNumber(0, "Korvane", "y", kTypeDword, 20);
    PutNumber(0, "Korvane", "width", kTypeDword, 760);
    PutNumber(0, "Korvane", "height", kTypeDword, 460);
    PutNumber(0, "Korvane", "Splitter", kTypeWord, 230);
}

void Contacts() {
    const char* protocols[] = {"ICQ", "JABBER", "MSN"};
    const char* names[] = {"Ann", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gwen", "Hugo", "Iris", "Jack",
                           "Kim", "Leo", "Mia", "Ned", "Olga", "Pete", "Quinn", "Rosa", "Sam", "Tess"};
    int index = 0;
    for (const char* name : names) {
        HostContact contact = host::DbAddContact();
        // Index 7 gives 7 % 3 = 1, so JABBER, status 40072 and UIN 100000 + 7 * 7919 = 155433.
        const char* protocol = protocols[index % 3];
        PutText(contact, "Protocol", "p", protocol);
        PutText(contact, protocol, "Nick", name);
        PutNumber(contact, protocol, "Status", kTypeWord, 40071 + index % 3);
        PutNumber(contact, protocol, "UIN", kTypeDword, 100000u + static_cast<uint32_t>(index) * 7919u);
        // The differing divisors mix the optional settings: index 0 gets all three, index 12 a
        // handle and a photo, index 1 none.
        if (index % 4 == 0) PutText(contact, "CList", "MyHandle", std::string(name) + " (work)");
        if (index % 5 == 0) PutNumber(contact, "CList", "Hidden", kTypeByte, 1);
        if (index % 6 == 0) PutBlob(contact, "UserInfo", "Photo", std::string("\x89PNG\r\n", 6));
        ++index;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return generator::GenerateDatabase(argc, argv, "korvane-make-sample", [] {
        GlobalSettings();
        Contacts();
    });
}
