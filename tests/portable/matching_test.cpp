// The search's matching rule, its walk over the database, and the
// replacement of a text in string values, against the host's own services.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/read_value.h"
#include "search/matching.h"
#include "search/replace.h"
#include "search/search_walk.h"
#include "tests/support/host_fixture.h"

namespace {

// Options decide how the text is compared as well as where it is looked for, so a pattern is built
// afresh for each combination under test.
SearchPattern Pattern(const char* text, uint32_t options) {
    SearchPattern pattern;
    MakeSearchPattern(text, options, &pattern);
    return pattern;
}

// All four include every place to search, so a loop over them varies just case and exactness. With
// neither flag set, a match ignores case and may lie anywhere inside the candidate.
const uint32_t kIgnoreCase = kSearchInAny;
const uint32_t kCase = kSearchInAny | kSearchCaseSensitive;
const uint32_t kExact = kSearchInAny | kSearchExactMatch;
const uint32_t kCaseExact = kSearchInAny | kSearchCaseSensitive | kSearchExactMatch;

}  // namespace

// Each source is folded twice, once into a separate buffer and once onto itself, because callers
// may pass the same pointer for source and destination.
TEST(UppercaseAsciiTest, OnlyTheLettersAToZFoldAndInPlaceWorks) {
    struct Case {
        const char* source;
        const char* expected;
    };
    // The row of neighbours guards the ends of the range: folding one character too far would turn
    // '`' (0x60) into '@' (0x40), or '{' (0x7B) into '[' (0x5B).
    const Case kCases[] = {
        {"abcxyz", "ABCXYZ"},
        {"MiXeD 09_{}", "MIXED 09_{}"},
        {"`a{z@", "`A{Z@"},                      // the neighbours of 'a' and 'z' stay
        {"caf\xe9 \xc9t\xe9", "CAF\xe9 \xc9T\xe9"},  // accented letters, small and capital, stay
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.source);
        // Both buffers must hold the longest source with its zero; a row of 32 or more characters
        // would need larger ones.
        char out[32];
        UppercaseAscii(c.source, out);
        EXPECT_STREQ(out, c.expected);
        char same[32];
        strcpy(same, c.source);
        UppercaseAscii(same, same);
        EXPECT_STREQ(same, c.expected);
    }
}

// The accepted range runs from -2147483648 to 4294967295, the union of signed and unsigned 32-bit
// values. Negative numbers are stored as their two's complement bits, so "-1" gives 0xFFFFFFFF.
TEST(ReadSearchNumberTest, ReadsAsPercentDReadsAndRefusesWhatNo32BitValueHolds) {
    struct Case {
        const char* text;
        bool read;
        uint32_t number;
    };
    // Reading skips leading white space, takes an optional sign and stops at the first non-digit:
    // "12abc" is 12 and "0x10" is 0. At least one digit must directly follow the sign, so "-" and
    // "- 1" are refused. The limit is on the value and not on the digit count, which is why the
    // long row of zeros ending in 12 still reads.
    const Case kCases[] = {
        {"255", true, 255},
        {"12abc", true, 12},
        {"0x10", true, 0},
        {"-1", true, 0xFFFFFFFFu},
        {"+7", true, 7},
        {" \t\r\n42 ", true, 42},
        {"   ", false, 0},
        {"", false, 0},
        {"abc12", false, 0},
        {"-", false, 0},
        {"- 1", false, 0},
        {"4294967295", true, 0xFFFFFFFFu},
        {"-2147483648", true, 0x80000000u},
        {"4294967296", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
        {"0000000000000000000000012", true, 12},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // No row expects 12345, so a successful read that forgot to store its result would show.
        // After a refusal the number is not compared, so its content then is not part of the
        // contract tested here.
        uint32_t number = 12345;
        EXPECT_EQ(ReadSearchNumber(c.text, &number), c.read);
        if (c.read) {
            EXPECT_EQ(number, c.number);
        }
    }
}

// Each row goes through both MatchesText and MatchesValue with a string value, which have to
// agree: a string setting follows the same rule as a name.
TEST(MatchingTest, NamesAndStringsFollowCaseAndExactMatch) {
    struct Case {
        const char* text;
        uint32_t options;
        const char* candidate;
        bool matches;
    };
    // Searching "aab" in "aaab" matches two characters at index 0, then meets 'a' instead of 'b';
    // the search must go back to index 1, where it succeeds. In the accented rows, 0xC9 and 0xE9
    // stay different even when case is ignored, while 't' and 'T' are equal.
    const Case kCases[] = {
        {"ABC", kExact, "abc", true},
        {"ABC", kExact, "Abc", true},
        {"ABC", kExact, "ABCD", false},
        {"ABC", kIgnoreCase, "abc", true},
        {"ABC", kIgnoreCase, "Abc", true},
        {"ABC", kIgnoreCase, "ABCD", true},
        {"abc", kIgnoreCase, "xxaBcxx", true},
        {"ABC", kCase, "abc", false},
        {"ABC", kCase, "xABCx", true},
        {"ABC", kCaseExact, "ABC", true},
        {"ABC", kCaseExact, "ABCD", false},
        {"\xc9t\xe9", kIgnoreCase, "\xe9t\xe9", false},   // accented capital and small letter differ
        {"\xc9t\xe9", kIgnoreCase, "\xc9T\xe9", true},
        {"   ", kIgnoreCase, "a   b", true},                // spaces are text
        {"   ", kIgnoreCase, "a  b", false},
        {"12abc", kIgnoreCase, "x12ABCx", true},
        {"aab", kIgnoreCase, "aaab", true},                  // a false start is no end
        {"abc", kExact, "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.candidate + " options " + std::to_string(c.options));
        SearchPattern pattern = Pattern(c.text, c.options);
        EXPECT_EQ(MatchesText(pattern, c.candidate), c.matches);
        EXPECT_EQ(MatchesValue(pattern, StringValue(c.candidate)), c.matches);
    }
}

// The text is read as one 32-bit number and compared with the value widened to 32 bits. Hence "-1"
// equals the dword 0xFFFFFFFF but neither the byte 255 nor the word 65535.
TEST(MatchingTest, NumbersMatchByTypeWhateverTheOptions) {
    struct Case {
        const char* text;
        uint8_t type;
        uint32_t value;
        bool matches;
    };
    // The last two rows catch narrowing: 256 cut to a byte and 65536 cut to a word would both be 0
    // and would match falsely. The rows of spaces show that text without a number must not count
    // as 0, nor as 32, the code of a space.
    const Case kCases[] = {
        {"-1", kTypeDword, 0xFFFFFFFFu, true},
        {"-1", kTypeByte, 255, false},
        {"-1", kTypeWord, 65535, false},
        {"255", kTypeByte, 255, true},
        {"255", kTypeWord, 255, true},
        {"255", kTypeDword, 255, true},
        {"12abc", kTypeByte, 12, true},
        {"12abc", kTypeDword, 13, false},
        {"0x10", kTypeByte, 0, true},
        {"0x10", kTypeWord, 0, true},
        {"0x10", kTypeDword, 0, true},
        {"0x10", kTypeDword, 16, false},
        {"   ", kTypeByte, 0, false},
        {"   ", kTypeWord, 32, false},
        {"   ", kTypeDword, 0, false},
        {"4294967295", kTypeDword, 0xFFFFFFFFu, true},
        {"256", kTypeByte, 0, false},
        {"65536", kTypeWord, 0, false},
    };
    for (const Case& c : kCases) {
        // Case and exactness have no bearing on numbers, so one expected result serves all four
        // option sets. Even with exact match, "12abc" still matches 12.
        for (uint32_t options : {kIgnoreCase, kCase, kExact, kCaseExact}) {
            SCOPED_TRACE(std::string(c.text) + " type " + std::to_string(c.type) + " value " +
                         std::to_string(c.value) + " options " + std::to_string(options));
            EXPECT_EQ(MatchesValue(Pattern(c.text, options), NumberValue(c.type, c.value)), c.matches);
        }
    }
}

// Searching must depend on the value's type and not on whether its bytes happen to look like the
// text or the number.
TEST(MatchingTest, BlobsAndOtherTypesNeverMatch) {
    // The blob below points straight at this array, so the array has to outlive the checks.
    char bytes[] = "abc";
    SettingValue blob{};
    blob.type = kTypeBlob;
    blob.blob.length = 3;
    blob.blobBytes = reinterpret_cast<uint8_t*>(bytes);
    // Just the type is set here, which covers a blob without any bytes assigned to it.
    SettingValue empty{};
    empty.type = kTypeBlob;
    // This starts as a byte holding 0 and is then given a type outside the known ones. The text
    // "0" would match it if unknown types were treated as numbers.
    SettingValue unknown = NumberValue(kTypeByte, 0);
    unknown.type = 3;
    // "abc" equals the blob's bytes, "a" is part of them, and "0" equals the number left in the
    // unknown value, so each is a tempting false match.
    for (const char* text : {"abc", "a", "0", "   "}) {
        for (uint32_t options : {kIgnoreCase, kCase, kExact, kCaseExact}) {
            SCOPED_TRACE(std::string(text) + " options " + std::to_string(options));
            EXPECT_FALSE(MatchesValue(Pattern(text, options), blob));
            EXPECT_FALSE(MatchesValue(Pattern(text, options), empty));
            EXPECT_FALSE(MatchesValue(Pattern(text, options), unknown));
        }
    }
}

// A text of 300 characters is cut, not refused. With exact match the pattern then equals a
// candidate of 255 characters, and the full original no longer matches because 45 characters are
// left over.
TEST(MatchingTest, TextIsCutAt255Characters) {
    std::string text(300, 'q');
    SearchPattern pattern = Pattern(text.c_str(), kCaseExact);
    EXPECT_EQ(pattern.length, 255u);
    EXPECT_TRUE(MatchesText(pattern, std::string(255, 'q').c_str()));
    EXPECT_FALSE(MatchesText(pattern, text.c_str()));
}

namespace {

// The names are copied into strings, so a hit stays usable after the callback that reported it has
// returned.
struct Hit {
    HostContact contact;
    std::string module;
    std::string setting;
    int32_t kind;
    // Comparing vectors of hits in EXPECT_EQ needs this operator. All four members count, so a hit
    // for the right name under the wrong contact or kind is a failure.
    bool operator==(const Hit& other) const {
        return contact == other.contact && module == other.module && setting == other.setting &&
               kind == other.kind;
    }
};

// GoogleTest prints hits through this when a comparison fails. It has to stay in the namespace of
// Hit to be found.
std::ostream& operator<<(std::ostream& out, const Hit& hit) {
    return out << "{" << hit.contact << " " << hit.module << "/" << hit.setting << " kind " << hit.kind << "}";
}

// Collects what the walk finds; can stop it before a given contact or
// abandon it after a number of modules.
struct Collector {
    std::vector<Hit> hits;
    std::vector<HostContact> contactsDone;
    // Both limits are used up by the callbacks, so a collector that has been through a search does
    // not start the next one with its original limits. The defaults are far above what these tests
    // need.
    int contactsAllowed = 1000;
    int modulesAllowed = 1000000;

    // The sink carries this collector's address as its user pointer, so the collector must stay
    // alive and in place during the search. The callbacks are matched to the sink's members by
    // position.
    SearchSink Sink() { return SearchSink{this, KeepSearching, Abandoned, Found, ContactDone}; }

    // The old count is tested before it is lowered: with 1 allowed, the first call answers true
    // and the second false.
    static bool KeepSearching(void* user) { return static_cast<Collector*>(user)->contactsAllowed-- > 0; }
    // The answer is true once the allowance is spent: with 1 allowed, the first call sees 1 and
    // lets the walk go on, and the second sees 0 and abandons it.
    static bool Abandoned(void* user) { return static_cast<Collector*>(user)->modulesAllowed-- <= 0; }
    // Building the strings requires non-null names. A hit on a module itself therefore comes with
    // an empty setting name, as the module tests below expect.
    static void Found(void* user, HostContact contact, const char* module, const char* setting, int32_t kind) {
        static_cast<Collector*>(user)->hits.push_back(Hit{contact, module, setting, kind});
    }
    static void ContactDone(void* user, HostContact contact) {
        static_cast<Collector*>(user)->contactsDone.push_back(contact);
    }
};

class SearchWalkTest : public HostCoreTest {
protected:
    // The hits are complete when this returns, so tests can inspect the collector at once.
    SearchOutcome Search(const char* text, uint32_t options, Collector* collector, int* found) {
        SearchPattern pattern = Pattern(text, options);
        return SearchDatabase(pattern, collector->Sink(), found);
    }
};

}  // namespace

// The writes run in the opposite order to the expected hits: null contact, second, first. The
// result can therefore follow the order of the contacts but not that of the writes.
TEST_F(SearchWalkTest, RealContactsInTheHostsOrderThenTheNullContact) {
    hostcall::WriteString(0, "M", "key", "x");
    HostContact first = hostcall::AddContact();
    HostContact second = hostcall::AddContact();
    hostcall::WriteString(second, "M", "key", "x");
    hostcall::WriteString(first, "M", "key", "x");
    Collector collector;
    int found = 0;
    EXPECT_EQ(Search("key", kIgnoreCase, &collector, &found), kSearchEnded);
    EXPECT_EQ(collector.hits, (std::vector<Hit>{{first, "M", "key", kFoundSettingName},
                                                {second, "M", "key", kFoundSettingName},
                                                {0, "M", "key", kFoundSettingName}}));
    EXPECT_EQ(collector.contactsDone, (std::vector<HostContact>{first, second, 0}));
    EXPECT_EQ(found, 3);
}

// The setting "a" does not contain "M", so the single hit is the module's own line, recognisable
// by its empty setting name.
TEST_F(SearchWalkTest, WithNoRealContactOnlyTheNullContactIsSearched) {
    hostcall::WriteByte(0, "M", "a", 1);
    Collector collector;
    int found = 0;
    EXPECT_EQ(Search("M", kIgnoreCase, &collector, &found), kSearchEnded);
    EXPECT_EQ(collector.hits, (std::vector<Hit>{{0, "M", "", kFoundModule}}));
    EXPECT_EQ(collector.contactsDone, (std::vector<HostContact>{0}));
}

// A contact gets one line per matching module, however many settings it has there: two settings in
// "Target" still give one hit. A contact whose last setting in the module was deleted gets none,
// although other contacts still keep the module name in use.
TEST_F(SearchWalkTest, AModuleLineForEveryContactHoldingTheModuleAndNoneElse) {
    HostContact holds = hostcall::AddContact();
    HostContact emptied = hostcall::AddContact();
    HostContact other = hostcall::AddContact();
    hostcall::WriteByte(holds, "Target", "a", 1);
    hostcall::WriteByte(holds, "Target", "b", 2);
    hostcall::WriteByte(emptied, "Target", "a", 1);
    hostcall::Delete(emptied, "Target", "a");
    hostcall::WriteByte(other, "Elsewhere", "a", 1);
    hostcall::WriteByte(0, "Target", "z", 1);
    Collector collector;
    int found = 0;
    Search("target", kIgnoreCase | kSearchExactMatch, &collector, &found);
    EXPECT_EQ(collector.hits, (std::vector<Hit>{{holds, "Target", "", kFoundModule}, {0, "Target", "", kFoundModule}}));
}

// Module, setting and value all hold the same text, so the places chosen in the options alone
// decide which hits appear. The order is fixed too: module, then setting name, then value.
TEST_F(SearchWalkTest, NameLineBeforeValueLineAndOnlyTheChosenPlacesAreSearched) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "Find", "find", "find");
    struct Case {
        uint32_t in;
        std::vector<int32_t> kinds;
    };
    const Case kCases[] = {
        {kSearchInAny, {kFoundModule, kFoundSettingName, kFoundSettingValue}},
        {kSearchModuleNames, {kFoundModule}},
        {kSearchSettingNames, {kFoundSettingName}},
        {kSearchSettingValues, {kFoundSettingValue}},
        {kSearchSettingNames | kSearchSettingValues, {kFoundSettingName, kFoundSettingValue}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        // The host's counts run on across the rows, so each row takes its own starting point and
        // compares differences.
        long gets = host::ServiceCallCount("DB/Contact/GetSetting");
        long frees = host::ServiceCallCount("DB/Contact/FreeVariant");
        Collector collector;
        int found = 0;
        // The row's options contain no case flag, which is why "FIND" finds the lower-case texts.
        Search("FIND", c.in, &collector, &found);
        std::vector<int32_t> kinds;
        for (const Hit& hit : collector.hits) kinds.push_back(hit.kind);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(found, static_cast<int>(c.kinds.size()));
        long read = host::ServiceCallCount("DB/Contact/GetSetting") - gets;
        EXPECT_EQ(read, (c.in & kSearchSettingValues) ? 1 : 0);     // values are read only when searched
        EXPECT_EQ(host::ServiceCallCount("DB/Contact/FreeVariant") - frees, read);
    }
}

// The type is known only after a value has been read, so the blob and the number are read and
// released like the string, although neither can match. That makes three gets and three frees for
// one hit.
TEST_F(SearchWalkTest, EveryValueReadIsReleasedAndBlobsNeverMatch) {
    hostcall::WriteBlob(0, "M", "blob", "needle");
    hostcall::WriteString(0, "M", "text", "a needle");
    // "needle" is not a number, and an unreadable number must not be mistaken for this 0.
    hostcall::WriteDword(0, "M", "number", 0);
    long gets = host::ServiceCallCount("DB/Contact/GetSetting");
    long frees = host::ServiceCallCount("DB/Contact/FreeVariant");
    Collector collector;
    int found = 0;
    Search("needle", kSearchSettingValues, &collector, &found);
    EXPECT_EQ(collector.hits, (std::vector<Hit>{{0, "M", "text", kFoundSettingValue}}));
    EXPECT_EQ(host::ServiceCallCount("DB/Contact/GetSetting") - gets, 3);
    EXPECT_EQ(host::ServiceCallCount("DB/Contact/FreeVariant") - frees, 3);
}

// Two ways of ending early are told apart: a stop is asked about between contacts and lets the
// current one finish, while abandoning is asked about between modules and drops the rest of the
// contact.
TEST_F(SearchWalkTest, AStopBetweenContactsEndsTheSearchAfterTheContactInProgress) {
    HostContact first = hostcall::AddContact();
    HostContact second = hostcall::AddContact();
    // Zero is written as a HostContact so that all elements of the braced list have one type,
    // which the loop needs.
    for (HostContact contact : {first, second, HostContact(0)}) {
        hostcall::WriteByte(contact, "A", "hit", 1);
        hostcall::WriteByte(contact, "B", "hit", 1);
    }
    Collector stopped;
    // The first contact uses up the allowance and still has both modules searched. The second is
    // not begun, and the outcome is the ordinary kSearchEnded.
    stopped.contactsAllowed = 1;
    int found = 0;
    EXPECT_EQ(Search("hit", kIgnoreCase, &stopped, &found), kSearchEnded);
    EXPECT_EQ(stopped.hits, (std::vector<Hit>{{first, "A", "hit", kFoundSettingName},
                                              {first, "B", "hit", kFoundSettingName}}));
    EXPECT_EQ(found, 2);

    Collector abandoned;        // a newer search took over: the walk ends in mid-contact
    // Module "A" of the first contact is let through and the walk ends before "B". That contact is
    // then not reported as done.
    abandoned.modulesAllowed = 1;
    Search("hit", kIgnoreCase, &abandoned, &found);
    EXPECT_EQ(abandoned.hits, (std::vector<Hit>{{first, "A", "hit", kFoundSettingName}}));
    EXPECT_TRUE(abandoned.contactsDone.empty());
}

// The setting written here would match, so an empty result comes from the missing list and not
// from the data.
TEST_F(SearchWalkTest, AModuleListThatCannotBeReadEndsTheSearchWithNothingFound) {
    hostcall::WriteByte(0, "M", "a", 1);
    host::SetServiceEnabled("DB/Modules/Enum", false);
    Collector collector;
    // Starting at -1 shows that the search itself sets the count to 0, even when it fails early.
    int found = -1;
    EXPECT_EQ(Search("M", kIgnoreCase, &collector, &found), kSearchNoModuleList);
    EXPECT_TRUE(collector.hits.empty());
    EXPECT_TRUE(collector.contactsDone.empty());
    EXPECT_EQ(found, 0);
}

// After a match the scan goes on behind the matched text in the original value. The inserted text
// is not looked at again, otherwise replacing "a" with "aa" would not end.
TEST(BuildReplacedTextTest, LeftToRightWithoutOverlapsAndNeverTheInsertedText) {
    struct Case {
        const char* value;
        const char* find;
        const char* replacement;
        const char* expected;
    };
    // In "aaa", "aa" matches at index 0 and the scan goes on at index 2, where one 'a' is left:
    // "ba". In "aaaa" there are matches at 0 and 2, each giving "a"; the resulting "aa" is not
    // replaced again.
    const Case kCases[] = {
        {"banana", "a", "aa", "baanaanaa"},
        {"aaaa", "aa", "a", "aa"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "abc", "xyz", "xyz"},
        {"xabcx", "abc", "", "xx"},
        {"same", "same", "same", "same"},
        {"nothing", "z", "y", "nothing"},
        {"", "a", "b", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.find + " -> " + c.replacement);
        char* text = BuildReplacedText(c.value, c.find, c.replacement);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.expected);
        // The caller owns the result and releases it with free. This holds for the rows without a
        // match too, so the function must return an allocation of its own even when nothing
        // changes.
        free(text);
    }
}

namespace {

class ReplaceInStringValuesTest : public HostCoreTest {
protected:
    // The bytes serve strings and blobs alike, so one helper can check that a blob was left as it
    // was.
    static std::string Value(HostContact contact, const char* module, const char* setting) {
        return hostcall::Get(contact, module, setting).bytes;
    }
};

}  // namespace

// Three letters are replaced inside one value and the result is 1: values are counted, not
// occurrences.
TEST_F(ReplaceInStringValuesTest, BananaBecomesBaanaanaaAndCountsOnce) {
    hostcall::WriteString(0, "Fruit", "name", "banana");
    EXPECT_EQ(ReplaceInStringValues("a", "aa"), 1);
    EXPECT_EQ(Value(0, "Fruit", "name"), "baanaanaa");
}

// Module and setting are themselves called "abc", so a replacement that touched names would show
// in the name lists at the end. The count of 2 is one string for each of the two owners.
TEST_F(ReplaceInStringValuesTest, OnlyStringValuesInEveryContactAndTheNullContactChange) {
    HostContact contact = hostcall::AddContact();
    for (HostContact owner : {contact, HostContact(0)}) {
        hostcall::WriteString(owner, "abc", "abc", "xabcx");
        hostcall::WriteString(owner, "abc", "upper", "ABC");
        hostcall::WriteBlob(owner, "abc", "blob", "abc");
        hostcall::WriteByte(owner, "abc", "byte", 'a');
        // On a little-endian host these bytes lie in memory as 'a', 'b', 'c', so a replacement
        // that ignored the type could mistake the number for text.
        hostcall::WriteDword(owner, "abc", "dword", 0x636261);
    }
    EXPECT_EQ(ReplaceInStringValues("abc", "Q"), 2);
    for (HostContact owner : {contact, HostContact(0)}) {
        SCOPED_TRACE(owner);
        EXPECT_EQ(Value(owner, "abc", "abc"), "xQx");
        EXPECT_EQ(Value(owner, "abc", "upper"), "ABC");        // case-sensitive
        EXPECT_EQ(Value(owner, "abc", "blob"), "abc");
        EXPECT_EQ(hostcall::Get(owner, "abc", "byte").number, static_cast<uint32_t>('a'));
        EXPECT_EQ(hostcall::Get(owner, "abc", "dword").number, 0x636261u);
        EXPECT_EQ(hostcall::SettingNames(owner, "abc"),
                  (std::vector<std::string>{"abc", "upper", "blob", "byte", "dword"}));
    }
    EXPECT_EQ(hostcall::ModuleNames(), (std::vector<std::string>{"abc"}));
}

// Three values contain "x", one of them twice, and "none" does not. Each of the three is written
// once, even though its text stays the same, so the count tells how many values hold the text.
TEST_F(ReplaceInStringValuesTest, AReplacementEqualToTheTextRewritesAndCountsEveryValueHoldingIt) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "M", "a", "one x");
    hostcall::WriteString(contact, "M", "b", "x and x");
    hostcall::WriteString(0, "N", "c", "x");
    hostcall::WriteString(0, "N", "d", "none");
    long writes = host::ServiceCallCount("DB/Contact/WriteSetting");
    EXPECT_EQ(ReplaceInStringValues("x", "x"), 3);
    EXPECT_EQ(host::ServiceCallCount("DB/Contact/WriteSetting") - writes, 3);
    EXPECT_EQ(Value(contact, "M", "b"), "x and x");
}

// All three values are read, the byte included, and each is released whether or not it was
// changed. The result of 2 covers just the strings.
TEST_F(ReplaceInStringValuesTest, EveryValueReadIsReleased) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "M", "a", "text");
    hostcall::WriteByte(contact, "M", "b", 1);
    hostcall::WriteString(0, "M", "c", "more text");
    long gets = host::ServiceCallCount("DB/Contact/GetSetting");
    long frees = host::ServiceCallCount("DB/Contact/FreeVariant");
    EXPECT_EQ(ReplaceInStringValues("text", "words"), 2);
    EXPECT_EQ(host::ServiceCallCount("DB/Contact/GetSetting") - gets, 3);
    EXPECT_EQ(host::ServiceCallCount("DB/Contact/FreeVariant") - frees, 3);
}

TEST_F(ReplaceInStringValuesTest, NothingFoundNothingToFindAndNoModuleList) {
    hostcall::WriteString(0, "M", "a", "abc");
    // Taken once before the three calls, so the check at the end shows that none of them wrote
    // anything.
    long writes = host::ServiceCallCount("DB/Contact/WriteSetting");
    EXPECT_EQ(ReplaceInStringValues("zzz", "y"), 0);
    // An empty text to find counts as nothing to do and gives 0.
    EXPECT_EQ(ReplaceInStringValues("", "y"), 0);
    host::SetServiceEnabled("DB/Modules/Enum", false);
    // The text does occur in the database, so the special result separates a failed listing from a
    // search without matches.
    EXPECT_EQ(ReplaceInStringValues("abc", "y"), kReplaceNoModuleList);
    host::SetServiceEnabled("DB/Modules/Enum", true);
    EXPECT_EQ(host::ServiceCallCount("DB/Contact/WriteSetting") - writes, 0);
    EXPECT_EQ(Value(0, "M", "a"), "abc");
}
