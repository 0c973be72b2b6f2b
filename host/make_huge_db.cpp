// korvane-make-huge-db FILE: writes a database of a little over 1 GiB quickly,
// for the test of what the host does with a profile that big: 64 text values
// of 16 MiB each in module "Huge" of the NULL contact, and one contact with
// a nickname.
#include <cstdio>
#include <string>

#include "host/database.h"
#include "host/db_generator.h"

namespace {

const int kHugeValues = 64;
const size_t kHugeValueBytes = 16u << 20;

void HugeSettings() {
    std::string text(kHugeValueBytes, 'k');
    for (int i = 0; i < kHugeValues; ++i) {
        char setting[16];
        snprintf(setting, sizeof setting, "Part%02d", i);
        text[0] = static_cast<char>('A' + i % 26);
        generator::PutText(0, "Huge", setting, text);
    }
    HostContact contact = host::DbAddContact();
    generator::PutText(contact, "Protocol", "p", "ICQ");
    generator::PutText(contact, "ICQ", "Nick", "Huge profile");
}

}  // namespace

int main(int argc, char** argv) {
    return generator::GenerateDatabase(argc, argv, "korvane-make-huge-db", HugeSettings);
}
