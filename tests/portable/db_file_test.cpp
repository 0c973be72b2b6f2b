// The database's image in memory and on disk: what a save keeps, what a load
// refuses, and that a failed load or save costs nothing.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    // create_directory gives false for a name that already exists, so path_ is set only to a
    // folder this object made itself and may later remove. After 100 taken or refused names path_
    // stays empty, which ok() reports; tests check that before they use File.
    TempFolder() {
        std::random_device random;
        fs::path base = fs::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            fs::path candidate = base / ("korvane-dbfile-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) path_ = candidate;
        }
    }
    // The error_code form reports a failed removal through its argument, because a filesystem
    // exception leaving a destructor would end the test program.
    ~TempFolder() {
        std::error_code error;
        if (!path_.empty()) fs::remove_all(path_, error);
    }
    bool ok() const { return !path_.empty(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Directory order is unspecified, so a caller that expects more than one name would have to
    // sort the result first.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        return names;
    }

private:
    fs::path path_;
};

// A file that can't be opened reads as an empty string, the same as an empty file. Binary mode
// keeps every byte, since newline translation would break comparisons with an image.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the bytes are handed over before a test opens the same path for
// loading.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The standard CRC-32 the image ends with, to build damaged images that still
// carry a matching checksum.
uint32_t Crc32(const std::string& bytes) {
    // Bitwise, low bit first: each byte is folded into the low end, then eight shifts apply the
    // reversed polynomial whenever a 1 falls out. Starting from all ones and inverting at the end
    // belong to the standard form, in which the text "123456789" gives 0xCBF43926.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// Appends the checksum low byte first, whatever the byte order of the machine: 0xCBF43926 becomes
// 26 39 F4 CB. The body must come without its old checksum, or that would be counted as content.
std::string WithChecksum(std::string body) {
    uint32_t crc = Crc32(body);
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    return body;
}

// Fixture shared by the tests: FillSample builds a database, ExpectSample checks it through the
// host calls, and FillOther puts a different one in its place. The handles and the blob are kept
// as members because ExpectSample needs what FillSample got.
class DbFileTest : public HostCoreTest {
protected:
    // Contacts 1 and 3 remain; 2 and 4 were deleted, so the next handle is 5.
    void FillSample() {
        std::string blob;
        // The blob holds 0 to 255 and then 0 to 43, so every byte value occurs, zero included, and
        // the length doesn't fit in one byte.
        for (int i = 0; i < 300; ++i) blob.push_back(static_cast<char>(i & 0xFF));
        first = hostcall::AddContact();
        HostContact deleted = hostcall::AddContact();
        third = hostcall::AddContact();
        HostContact last = hostcall::AddContact();
        // This is the first use of "Zulu", and its only contact is deleted below. ExpectSample
        // still wants the name in first place, so module names outlive their settings.
        ASSERT_EQ(0, hostcall::WriteByte(deleted, "Zulu", "x", 1));
        // The last two bytes are not valid UTF-8, so a text conversion anywhere on the way would
        // show up as a changed value.
        ASSERT_EQ(0, hostcall::WriteString(0, "Korvane", "Title", "Settings \xE9\xFF"));
        ASSERT_EQ(0, hostcall::WriteByte(0, "Korvane", "Flag", 0xFE));
        ASSERT_EQ(0, hostcall::WriteWord(first, "CList", "Group", 0xBEEF));
        ASSERT_EQ(0, hostcall::WriteDword(first, "Alpha", "Big", 0xFFFFFFFFu));
        ASSERT_EQ(0, hostcall::WriteBlob(third, "Alpha", "Blob", blob));
        ASSERT_EQ(0, hostcall::WriteBlob(third, "Alpha", "Empty", ""));
        ASSERT_EQ(0, hostcall::WriteString(third, "Alpha", "NoText", ""));
        // Written between two "Alpha" settings of the same contact, so the order within "Alpha"
        // has to survive an interleaved write to another module.
        ASSERT_EQ(0, hostcall::WriteString(third, "Korvane", "Late", "z"));
        ASSERT_EQ(0, hostcall::WriteByte(third, "Alpha", "After", 3));
        ASSERT_EQ(0, Static("DB/Contact/Delete", deleted));
        ASSERT_EQ(0, Static("DB/Contact/Delete", last));
        sampleBlob = blob;
    }

    static int Static(const char* service, HostContact contact) {
        return static_cast<int>(host::CallService(service, contact, 0));
    }

    // Valid only after FillSample in the same test. Names and contacts are compared as ordered
    // lists, so a load that keeps the values but reorders them fails too.
    void ExpectSample() {
        EXPECT_EQ((std::vector<std::string>{"Zulu", "Korvane", "CList", "Alpha"}), hostcall::ModuleNames());
        EXPECT_EQ((std::vector<HostContact>{first, third}), hostcall::Contacts());
        EXPECT_EQ((std::vector<std::string>{"Title", "Flag"}), hostcall::SettingNames(0, "Korvane"));
        EXPECT_EQ((std::vector<std::string>{"Blob", "Empty", "NoText", "After"}),
                  hostcall::SettingNames(third, "Alpha"));

        // Numbers expect empty bytes, and strings and blobs expect number 0. The type is compared
        // as well, which is all that tells the empty blob "Empty" from the empty string "NoText".
        struct Case {
            HostContact contact;
            const char* module;
            const char* setting;
            uint8_t type;
            uint32_t number;
            std::string bytes;
        } cases[] = {
            {0, "Korvane", "Title", kTypeString, 0, "Settings \xE9\xFF"},
            {0, "Korvane", "Flag", kTypeByte, 0xFE, ""},
            {first, "CList", "Group", kTypeWord, 0xBEEF, ""},
            {first, "Alpha", "Big", kTypeDword, 0xFFFFFFFFu, ""},
            {third, "Alpha", "Blob", kTypeBlob, 0, sampleBlob},
            {third, "Alpha", "Empty", kTypeBlob, 0, ""},
            {third, "Alpha", "NoText", kTypeString, 0, ""},
            {third, "Korvane", "Late", kTypeString, 0, "z"},
            {third, "Alpha", "After", kTypeByte, 3, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.module) + "/" + c.setting);
            hostcall::Copy got = hostcall::Get(c.contact, c.module, c.setting);
            EXPECT_EQ(0, got.result);
            EXPECT_EQ(c.type, got.type);
            EXPECT_EQ(c.number, got.number);
            EXPECT_TRUE(c.bytes == got.bytes);
        }
    }

    // A small database unlike the sample, to see that refused loads keep it.
    std::string FillOther() {
        // Clearing also restarts the handles, so the contact added next is number 1, which the
        // truncation test reads back by that number. The returned image is the baseline to compare
        // with after refused loads.
        host::DbClear();
        HostContact contact = hostcall::AddContact();
        hostcall::WriteString(contact, "Other", "Kept", "yes");
        return host::DbSerialize();
    }

    HostContact first = 0;
    HostContact third = 0;
    std::string sampleBlob;
};

TEST_F(DbFileTest, ImageRoundTripKeepsEverything) {
    FillSample();
    std::string image = host::DbSerialize();
    host::DbClear();
    // Shows that memory is really empty, so whatever ExpectSample finds afterwards came from the
    // image.
    ASSERT_TRUE(hostcall::ModuleNames().empty());

    std::string error;
    ASSERT_TRUE(host::DbDeserialize(image, &error)) << error;
    ExpectSample();
    EXPECT_EQ(image, host::DbSerialize()) << "the same database gives the same image";

    // The highest living handle is 3, because 4 was deleted. A load that worked out the next
    // handle from the living contacts would give 4 again, so the image has to carry the counter
    // itself.
    HostContact added = hostcall::AddContact();
    EXPECT_GT(added, 4u) << "handles of deleted contacts are not handed out again";
}

TEST_F(DbFileTest, EmptyDatabaseRoundTrips) {
    std::string image = host::DbSerialize();
    // Written after the image was taken. The load must replace the contents rather than merge into
    // them, so "M" has to be gone afterwards.
    hostcall::WriteByte(0, "M", "s", 1);
    std::string error;
    ASSERT_TRUE(host::DbDeserialize(image, &error)) << error;
    EXPECT_TRUE(hostcall::ModuleNames().empty());
    EXPECT_TRUE(hostcall::Contacts().empty());
    EXPECT_EQ(1u, hostcall::AddContact());
}

TEST_F(DbFileTest, EveryTruncationIsRefusedAndChangesNothing) {
    FillSample();
    std::string image = host::DbSerialize();
    // Replaces the sample in memory, which from here on exists only in the image string. A partly
    // applied load would therefore show up as a difference from this second database.
    std::string other = FillOther();
    for (size_t length = 0; length < image.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string error;
        EXPECT_FALSE(host::DbDeserialize(image.substr(0, length), &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(other, host::DbSerialize());
    EXPECT_EQ("yes", hostcall::Get(1, "Other", "Kept").bytes);
}

TEST_F(DbFileTest, EveryFlippedByteIsRefused) {
    FillSample();
    std::string image = host::DbSerialize();
    std::string other = FillOther();
    for (size_t at = 0; at < image.size(); ++at) {
        // The masks change the lowest bit, the highest bit and all bits: 0x4B becomes 0x4A, 0xCB
        // and 0xB4. A CRC-32 detects every change confined to one byte, so refusal is certain even
        // where the altered field would still parse. The loop also covers the four checksum bytes.
        for (unsigned mask : {0x01u, 0x80u, 0xFFu}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " mask " + std::to_string(mask));
            std::string damaged = image;
            damaged[at] = static_cast<char>(damaged[at] ^ mask);
            std::string error;
            EXPECT_FALSE(host::DbDeserialize(damaged, &error));
            EXPECT_FALSE(error.empty());
        }
    }
    std::string error;
    // Adding the character appends one zero byte; the string literal "\0" would append nothing and
    // leave the image sound.
    EXPECT_FALSE(host::DbDeserialize(image + '\0', &error)) << "a byte too many";
    EXPECT_EQ(other, host::DbSerialize());
}

// Damage that the checksum does not see (the checksum is made to match) must be
// refused or loaded whole; either way the result is a sound database.
TEST_F(DbFileTest, DamageBehindAMatchingChecksumNeverBreaksTheDatabase) {
    FillSample();
    std::string image = host::DbSerialize();
    // Drops the four checksum bytes, which WithChecksum computes afresh for each damaged body. The
    // loader's own checks of the fields then have to cope alone.
    std::string body = image.substr(0, image.size() - 4);
    for (size_t at = 0; at < body.size(); ++at) {
        for (unsigned mask : {0x01u, 0x80u, 0xFFu}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " mask " + std::to_string(mask));
            std::string damaged = body;
            damaged[at] = static_cast<char>(damaged[at] ^ mask);
            std::string error;
            // Both outcomes are allowed, since a flipped byte inside a value gives a different but
            // well-formed database. An accepted image stays loaded and is the starting state for
            // the next round.
            if (host::DbDeserialize(WithChecksum(damaged), &error)) {
                // What was accepted must save and load again.
                std::string again = host::DbSerialize();
                ASSERT_TRUE(host::DbDeserialize(again, &error)) << error;
                hostcall::ModuleNames();
                // Handle 0 is the owner of settings that belong to no contact, as FillSample uses
                // it, so it must not turn up in the contact list.
                for (HostContact contact : hostcall::Contacts()) EXPECT_NE(0u, contact);
            } else {
                EXPECT_FALSE(error.empty());
            }
        }
    }
}

TEST_F(DbFileTest, SaveAndLoadThroughAFile) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    std::string path = folder.File("profile.kvdb");
    FillSample();
    std::string error;
    ASSERT_TRUE(host::DbSaveFile(path, &error)) << error;
    EXPECT_EQ((std::vector<std::string>{"profile.kvdb"}), folder.Entries()) << "no \".new\" is left";
    // The file is the serialized image byte for byte, with nothing added around it, which is why
    // other tests can write images to disk directly.
    EXPECT_EQ(host::DbSerialize(), ReadFile(path));

    host::DbClear();
    ASSERT_TRUE(host::DbLoadFile(path, &error)) << error;
    ExpectSample();
    EXPECT_GT(hostcall::AddContact(), 4u);

    // A second save replaces the first.
    hostcall::WriteString(0, "Korvane", "Title", "changed");
    ASSERT_TRUE(host::DbSaveFile(path, &error)) << error;
    EXPECT_EQ(host::DbSerialize(), ReadFile(path));
    EXPECT_EQ((std::vector<std::string>{"profile.kvdb"}), folder.Entries());
}

TEST_F(DbFileTest, FilesOfAnotherKindAreRefusedWithAReason) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    std::string other = FillOther();
    std::string sound = host::DbSerialize();
    // The reasons also fix the order of the checks. Replacing the first four bytes with "KVDX"
    // spoils the checksum as well, yet the message must be about the kind of file, so that is
    // judged before the checksum.
    struct Case {
        const char* label;
        std::string bytes;
        const char* reason;   // a part of the message
    } cases[] = {
        {"text file", "[Settings]\r\nName=value\r\n", "not a database file"},
        {"empty file", "", "truncated"},
        {"other magic", "KVDX" + sound.substr(4), "not a database file"},
        {"damaged", sound.substr(0, 10) + "\x7F" + sound.substr(11), "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = folder.File("input.kvdb");
        WriteFile(path, c.bytes);
        std::string error;
        EXPECT_FALSE(host::DbLoadFile(path, &error));
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        EXPECT_NE(std::string::npos, error.find("input.kvdb")) << "the message names the file: " << error;
    }
    std::string error;
    EXPECT_FALSE(host::DbLoadFile(folder.File("missing.kvdb"), &error));
    EXPECT_NE(std::string::npos, error.find("missing.kvdb")) << error;
    EXPECT_EQ(other, host::DbSerialize()) << "a refused load keeps the database";
}

// What the disk holds at each point a save passes, as a crash there would find it.
struct StepSeen {
    host::SaveStep step;
    // Kept apart from newFile, because an empty string there can mean either no file or a file
    // with nothing in it yet.
    bool newFileExists;
    std::string file;
    std::string newFile;
};
// RecordStep receives nothing but the step, so the path to look at and the results pass through
// these two globals. Only one StepWatch can be in use at a time.
std::vector<StepSeen> gStepsSeen;
std::string gWatchedPath;

void RecordStep(host::SaveStep step) {
    std::string newPath = gWatchedPath + ".new";
    // A folder of that name counts as no new file, and a missing path gives false rather than an
    // exception.
    bool newFileExists = fs::is_regular_file(newPath);
    gStepsSeen.push_back({step, newFileExists, ReadFile(gWatchedPath), newFileExists ? ReadFile(newPath) : ""});
}

// Stops watching when the test ends, whichever way it ends.
struct StepWatch {
    // The old records are cleared and the path is set before the watcher is installed, so the
    // first step reported already finds both in place.
    explicit StepWatch(const std::string& path) {
        gStepsSeen.clear();
        gWatchedPath = path;
        host::SetSaveStepWatcher(RecordStep);
    }
    // Without this, saves in later tests would go on recording against a path whose folder is
    // gone.
    ~StepWatch() { host::SetSaveStepWatcher(nullptr); }
};

TEST_F(DbFileTest, OldFileStaysWholeUntilTheRenameOfAWholeNewFile) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    std::string path = folder.File("profile.kvdb");
    FillSample();
    std::string error;
    ASSERT_TRUE(host::DbSaveFile(path, &error)) << error;
    std::string old = ReadFile(path);
    hostcall::WriteString(0, "Korvane", "Title", "changed");
    std::string fresh = host::DbSerialize();

    // Created after the first save, so only the steps of the second one are recorded. Being
    // declared after folder, it is also destroyed before the folder is removed.
    StepWatch watch(path);
    ASSERT_TRUE(host::DbSaveFile(path, &error)) << error;
    using S = host::SaveStep;
    const S order[] = {S::kBeforeOpen, S::kHalfWritten, S::kWritten, S::kFlushed, S::kRenamed};
    // Has to stop the test on a mismatch, because the loop indexes order by the number of steps
    // seen and the last check reads entry 3.
    ASSERT_EQ(std::size(order), gStepsSeen.size());
    for (size_t i = 0; i < gStepsSeen.size(); ++i) {
        const StepSeen& seen = gStepsSeen[i];
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(order[i], seen.step);
        bool renamed = seen.step == S::kRenamed;
        EXPECT_TRUE((renamed ? fresh : old) == seen.file) << "the file is one whole image or the other";
        // The new file is there for the three middle steps only: not yet created at the first, and
        // already moved onto the real name at the last.
        EXPECT_EQ(seen.step != S::kBeforeOpen && !renamed, seen.newFileExists);
        if (seen.newFileExists) {
            // Bytes may still sit in a buffer when a step is reported, so no exact size is asked
            // for. The content must be a prefix of the fresh image, and an empty file passes as
            // well.
            EXPECT_LE(seen.newFile.size(), fresh.size());
            EXPECT_EQ(0u, fresh.compare(0, seen.newFile.size(), seen.newFile)) << "the new file grows by the image";
        }
    }
    EXPECT_TRUE(fresh == gStepsSeen[3].newFile) << "flushed: the new file is whole before the rename";
}

TEST_F(DbFileTest, SaveThatCannotCreateItsNewFileStopsBeforeWriting) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    std::string path = folder.File("profile.kvdb");
    // A folder already bearing the new file's name makes opening it for writing fail, on every
    // platform and without changing permissions.
    fs::create_directory(path + ".new");
    StepWatch watch(path);
    std::string error;
    EXPECT_FALSE(host::DbSaveFile(path, &error));
    ASSERT_EQ(1u, gStepsSeen.size());
    EXPECT_EQ(host::SaveStep::kBeforeOpen, gStepsSeen[0].step);
    // There was no earlier file, so a failed save must not leave one under the real name either.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DbFileTest, StaleNewFileFromACrashIsHarmless) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    std::string path = folder.File("profile.kvdb");
    FillSample();
    std::string saved = host::DbSerialize();
    std::string error;
    ASSERT_TRUE(host::DbSaveFile(path, &error)) << error;
    WriteFile(path + ".new", saved.substr(0, saved.size() / 2));   // half written, then a crash

    host::DbClear();
    ASSERT_TRUE(host::DbLoadFile(path, &error)) << error;
    ExpectSample();
    // The save has to overwrite the half-written leftover, not append to it or give up because it
    // exists. The image equals the first one because the load restored the same database.
    ASSERT_TRUE(host::DbSaveFile(path, &error)) << error;
    EXPECT_EQ((std::vector<std::string>{"profile.kvdb"}), folder.Entries());
    EXPECT_EQ(saved, ReadFile(path));

    // Only the stale new file exists: it is not taken for the database.
    fs::remove(path);
    WriteFile(path + ".new", saved);
    std::string before = FillOther();
    // The leftover holds a complete, valid image this time, so the load fails because of its name
    // and not its content.
    EXPECT_FALSE(host::DbLoadFile(path, &error));
    EXPECT_EQ(before, host::DbSerialize());
}

TEST_F(DbFileTest, SaveThatCannotWriteItsNewFileKeepsTheOldFile) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    std::string path = folder.File("profile.kvdb");
    FillSample();
    std::string error;
    ASSERT_TRUE(host::DbSaveFile(path, &error)) << error;
    std::string saved = ReadFile(path);

    // A folder in the new file's place makes the save fail before the rename.
    fs::create_directory(path + ".new");
    // Makes memory differ from the file. Without this change a save that did overwrite the old
    // file would leave identical bytes, and the last comparison would prove nothing.
    hostcall::WriteString(0, "Korvane", "Title", "not saved");
    error.clear();
    EXPECT_FALSE(host::DbSaveFile(path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(saved, ReadFile(path)) << "the old file stays whole";
}

TEST_F(DbFileTest, SaveIntoAMissingFolderFailsAndLeavesNothing) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // File only builds the path, so the folder "absent" does not exist. The final check on Entries
    // also shows that the save did not create it.
    std::string path = folder.File("absent") + "/profile.kvdb";
    FillSample();
    std::string error;
    EXPECT_FALSE(host::DbSaveFile(path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(folder.Entries().empty());
}

}  // namespace
