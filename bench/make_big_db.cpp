// korvane-make-big-db FILE [CONTACTS]: writes the large database the benchmark
// browses. Always the same file for the same number of contacts (2,000 unless
// given): 150 module names, 20 modules per contact with 8 settings each, and
// one module ("BigModule" of the NULL contact) of 2,000 settings.
// Two more contacts, "CompareLeft" and "CompareRight", hold 1,000 settings each
// in module "CompareModule", alike but for one in ten (the compare window's
// benchmark).
//
// Module names: "BigModule", "Korvane", "KnownModules", "Protocol", "CList",
// the protocols "ICQ", "JABBER" and "MSN", and 142 modules "Plugin000" to
// "Plugin141" (the first 50 are named by a "KnownModules" list, so the tree
// shows known and unknown modules). Every contact holds "Protocol", its
// protocol's module, "CList" and 17 of the "Plugin" modules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/database.h"
#include "host/db_generator.h"

namespace {

using generator::PutBlob;
using generator::PutNumber;
using generator::PutText;

const int kDefaultContacts = 2000;
const int kMostContacts = 1000000;
int gContacts = kDefaultContacts;
const int kPoolModules = 142;
const int kPoolPerContact = 17;
const int kSettingsPerModule = 8;
const int kBigModuleSettings = 2000;
const int kGlobalPoolModules = 30;
const int kKnownPoolModules = 50;
const char* const kProtocols[] = {"ICQ", "JABBER", "MSN"};

// A small deterministic generator, so the file is the same on every machine.
uint32_t gSeed = 12345;
uint32_t Next() {
    gSeed = gSeed * 1103515245u + 12345u;
    return (gSeed >> 8) & 0xFFFFFF;
}

std::string RandomText(size_t length) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text;
    for (size_t i = 0; i < length; ++i) text += kLetters[Next() % (sizeof kLetters - 1)];
    return text;
}

std::string RandomBytes(size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(Next() & 0xFF);
    return bytes;
}

// A setting of the type chosen by its number, with a value of varied size.
void PutAny(HostContact contact, const char* module, const char* setting, int number) {
    switch (number % 6) {
        case 0: PutNumber(contact, module, setting, kTypeByte, Next()); break;
        case 1: PutNumber(contact, module, setting, kTypeWord, Next()); break;
        case 2: PutNumber(contact, module, setting, kTypeDword, Next() * 977u); break;
        case 3: PutText(contact, module, setting, RandomText(4 + Next() % 60)); break;
        case 4: PutBlob(contact, module, setting, RandomBytes(Next() % 24)); break;
        default: PutText(contact, module, setting, RandomText(Next() % 12)); break;
    }
}

std::string PoolModule(int index) {
    char name[16];
    snprintf(name, sizeof name, "Plugin%03d", index);
    return name;
}

// Fills a module up to eight settings; the ones already written count.
void FillModule(HostContact contact, const std::string& module, int already) {
    for (int k = already; k < kSettingsPerModule; ++k) {
        char setting[16];
        snprintf(setting, sizeof setting, "Setting%d", k);
        PutAny(contact, module.c_str(), setting, k + static_cast<int>(contact));
    }
}

// A pronounceable name, so that sorted insertion meets labels in no particular order.
std::string RandomName(int index) {
    static const char* const kSyllables[] = {"an", "be", "ca", "do", "el", "fi", "go", "ha", "is", "jo",
                                             "ka", "lu", "mi", "no", "or", "pa", "qu", "ri", "sa", "tu"};
    std::string name;
    int syllables = 2 + static_cast<int>(Next() % 3);
    for (int i = 0; i < syllables; ++i) name += kSyllables[Next() % 20];
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name + " " + std::to_string(index);
}

void GlobalSettings() {
    // The editor's own module: placement, so the window opens at a usual size.
    PutNumber(0, "Korvane", "x", kTypeDword, 20);
    PutNumber(0, "Korvane", "y", kTypeDword, 20);
    PutNumber(0, "Korvane", "width", kTypeDword, 760);
    PutNumber(0, "Korvane", "height", kTypeDword, 460);
    PutNumber(0, "Korvane", "Splitter", kTypeWord, 260);
    std::string known;
    for (int i = 0; i < kKnownPoolModules; ++i) known += (i ? ", " : "") + PoolModule(i);
    PutText(0, "KnownModules", "BigBench", known);
    FillModule(0, "CList", 0);
    for (const char* protocol : kProtocols) FillModule(0, protocol, 0);
    for (int i = 0; i < kGlobalPoolModules; ++i) FillModule(0, PoolModule(i * 4 % kPoolModules), 0);
    // The big module: names in no particular order (7919 is prime to 2000).
    for (int i = 0; i < kBigModuleSettings; ++i) {
        char setting[16];
        snprintf(setting, sizeof setting, "Key%04d", i * 7919 % kBigModuleSettings);
        PutAny(0, "BigModule", setting, i);
    }
}

void Contacts() {
    for (int i = 0; i < gContacts; ++i) {
        HostContact contact = host::DbAddContact();
        const char* protocol = kProtocols[i % 3];
        PutText(contact, "Protocol", "p", protocol);
        FillModule(contact, "Protocol", 1);
        PutText(contact, protocol, "Nick", RandomName(i));
        FillModule(contact, protocol, 1);
        if (i % 4 == 0) {
            PutText(contact, "CList", "MyHandle", RandomName(i));
            FillModule(contact, "CList", 1);
        } else {
            FillModule(contact, "CList", 0);
        }
        // 17 different pool modules: 8 * k never repeats modulo 142 for k < 17.
        for (int k = 0; k < kPoolPerContact; ++k) FillModule(contact, PoolModule((i * 13 + k * 8) % kPoolModules), 0);
    }
}

// Setting k of both contacts: every tenth differs, by value, by type, or by
// being on one side only.
void CompareContacts() {
    const int kCompareSettings = 1000;
    HostContact left = host::DbAddContact();
    HostContact right = host::DbAddContact();
    PutText(left, "CList", "MyHandle", "CompareLeft");
    PutText(right, "CList", "MyHandle", "CompareRight");
    for (int k = 0; k < kCompareSettings; ++k) {
        char setting[16];
        snprintf(setting, sizeof setting, "Compare%04d", k);
        uint32_t seed = gSeed;
        PutAny(left, "CompareModule", setting, k);
        gSeed = seed;           // the same value on the right, unless it differs
        switch (k % 40) {
            case 9: PutAny(right, "CompareModule", setting, k + 1); break;         // another type
            case 19: break;                                                        // left only
            case 29: Next(); PutAny(right, "CompareModule", setting, k); break;       // another value
            default: PutAny(right, "CompareModule", setting, k); break;
        }
        if (k % 40 == 39) PutNumber(right, "CompareModule", (std::string(setting) + "R").c_str(), kTypeWord, k);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        gContacts = atoi(argv[2]);
        if (gContacts < 1 || gContacts > kMostContacts) {
            fprintf(stderr, "korvane-make-big-db: the number of contacts must be 1 to %d\n", kMostContacts);
            return 2;
        }
        argc = 2;
    }
    return generator::GenerateDatabase(argc, argv, "korvane-make-big-db", [] {
        GlobalSettings();
        Contacts();
        CompareContacts();
    });
}
