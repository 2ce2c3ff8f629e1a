// The string-table reader: the file format as the shipped tables and old tables use it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/locale/xnExtstrMini.h"
#include "locale_testutil.h"

namespace {

// Owns an imported table and frees it at the end of the scope, also when an assertion leaves the
// test early. Keep it in one place: a copy would free the same table a second time.
struct Table {
    // The length is passed on its own, so zero bytes inside the string reach the reader.
    explicit Table(const std::string& bytes)
        : table(xnExtstrMini::ImportFromMemory(bytes.data(), static_cast<int>(bytes.size()))) {}
    ~Table() { table->Free(); }
    std::string Get(const char* key) const { return table->GetString(key); }
    xnExtstrMini* table;
};

// One file, one lookup and the value it must give. When expected equals key, the case says that
// the lookup finds no entry. The file is a C string, so input with a zero byte needs a test of its
// own.
struct LookupCase {
    const char* name;
    const char* file;
    const char* key;
    const char* expected;
};

class TableLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(TableLookup, GivesTheValueTheFileMeans) {
    const LookupCase& c = GetParam();
    Table t(c.file);
    EXPECT_EQ(t.Get(c.key), c.expected);
}

// Lines of fewer than three bytes are skipped: "k=" is no entry, while "ab=" is one with an empty
// value. A semicolon starts a comment only as the first byte. Escapes are read once from left to
// right: in "//nn" the first slash stays, "/n" becomes a line feed and the last n stays, giving
// "/\nn". Case is ignored for ASCII letters only, so the accented key in the last case is not
// found.
const LookupCase kLookups[] = {
    {"FirstDefinitionWins", "a=1\nA=2\n", "a", "1"},
    {"FirstDefinitionWinsWhateverTheCase", "a=1\nA=2\n", "A", "1"},
    {"MixedCaseLookup", "bestmove=%d / %d\n", "BestMove", "%d / %d"},
    {"UpperCaseLookup", "bestmove=%d / %d\n", "BESTMOVE", "%d / %d"},
    {"UpperCaseDefinition", "LEVELLABEL=Level %d\n", "levellabel", "Level %d"},
    {"BothQuotesDropped", "k1=\"hello\"\n", "k1", "hello"},
    {"OpeningQuoteDropped", "k1=\"hello\n", "k1", "hello"},
    {"ClosingQuoteDropped", "k1=hello\"\n", "k1", "hello"},
    {"InnerQuoteKept", "k1=say \"hi\" now\n", "k1", "say \"hi\" now"},
    {"OnlyOneQuoteEachSide", "k1=\"\"x\"\"\n", "k1", "\"x\""},
    {"LoneQuoteIsEmpty", "k1=\"\n", "k1", ""},
    {"TwoQuotesAreEmpty", "k1=\"\"\n", "k1", ""},
    {"SlashEscape", "k1=one/ntwo\n", "k1", "one\ntwo"},
    {"BackslashEscape", "k1=one\\ntwo\n", "k1", "one\ntwo"},
    {"TwoEscapesInARow", "k1=a/n/nb\n", "k1", "a\n\nb"},
    {"MixedEscapesInARow", "k1=a\\n/nb\n", "k1", "a\n\nb"},
    {"EscapeAtTheEnd", "k1=end/n\n", "k1", "end\n"},
    {"SlashWithoutNKept", "k1=a/b\\c\n", "k1", "a/b\\c"},
    {"EscapedNIsNotEscapedTwice", "k1=//nn\n", "k1", "/\nn"},
    {"EscapeInTheKey", "a/nb=x\n", "a\nb", "x"},
    {"CommentSkipped", ";c=3\n", ";c", ";c"},
    {"SpaceBeforeSemicolonIsAKey", " ;c=4\n", " ;c", "4"},
    {"TwoByteLineSkipped", "k=\n", "k", "k"},
    {"EmptyValue", "ab=\n", "ab", ""},
    {"LineWithoutEqualsSkipped", "ab\n", "ab", "ab"},
    {"SplitAtTheFirstEquals", "k1=a=b\n", "k1", "a=b"},
    {"SpacesBelongToKeyAndValue", "k1 = v \n", "k1 ", " v "},
    {"SpacedKeyIsNotTheBareKey", "k1 = v \n", "k1", "k1"},
    {"EmptyKey", "=abc\n", "", "abc"},
    {"CrKeptAtTheEnd", "k1=v\r\nk2=w\r\n", "k1", "v\r"},
    {"CrKeptOnTheLastLine", "k1=v\r\nk2=w\r\n", "k2", "w\r"},
    {"LastLineWithoutLf", "k1=v\nk2=last", "k2", "last"},
    {"EmptyLinesVanish", "\n\n\nk1=v\n\n\n", "k1", "v"},
    {"MissingKeyGivesTheKey", "k1=v\n", "nothere", "nothere"},
    {"Utf8Untouched", "k1=\xE4\xBD\xA0\xE5\xA5\xBD\n", "k1", "\xE4\xBD\xA0\xE5\xA5\xBD"},
    {"BytesAboveAsciiCompareExactly", "\xC3\xA9t\xC3\xA9=summer\n", "\xC3\x89T\xC3\x89", "\xC3\x89T\xC3\x89"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Format, TableLookup, ::testing::ValuesIn(kLookups),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TableReader, ZeroByteEndsTheTableEvenMidFile) {
    const char bytes[] = "k1=v\nk2=w\0k3=x\n";
    // The 1 taken off is the zero that ends the literal, so the only zero in the input is the one
    // after "k2=w". That line has no line feed and still counts.
    xnExtstrMini* t = xnExtstrMini::ImportFromMemory(bytes, sizeof bytes - 1);
    EXPECT_STREQ(t->GetString("k1"), "v");
    EXPECT_STREQ(t->GetString("k2"), "w");
    EXPECT_STREQ(t->GetString("k3"), "k3");
    t->Free();
}

// The pointers are compared, not the texts: the result for a missing key is the argument itself
// and lives only as long as the caller's string.
TEST(TableReader, MissingKeyReturnsTheCallersPointer) {
    Table t("k1=v\n");
    const char* key = "other";
    EXPECT_EQ(t.table->GetString(key), key);
}

TEST(TableReader, CountsDistinctKeys) {
    Table t("a=1\nA=2\nb=3\n;c=4\nk=\nzz\n");
    // a and A are one key and b is the second. The comment, the two-byte line and the line without
    // an equals sign add nothing.
    EXPECT_EQ(t.table->Count(), 2u);
}

// Bad input from memory still gives a table that can be used and must be freed, unlike Import,
// which returns null for a missing file.
TEST(TableReader, EmptyNegativeAndNullInputGiveEmptyTables) {
    xnExtstrMini* empty = xnExtstrMini::ImportFromMemory("", 0);
    xnExtstrMini* negative = xnExtstrMini::ImportFromMemory("a=1\n", -5);
    xnExtstrMini* null = xnExtstrMini::ImportFromMemory(nullptr, 100);
    for (xnExtstrMini* t : {empty, negative, null}) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Count(), 0u);
        EXPECT_STREQ(t->GetString("a"), "a");
        t->Free();
    }
}

TEST(TableReader, ValuesStayValidAfterTheSourceIsGone) {
    std::string* bytes = new std::string("k1=kept\n");
    xnExtstrMini* t = xnExtstrMini::ImportFromMemory(bytes->data(), static_cast<int>(bytes->size()));
    // The bytes are overwritten before they are deleted, so a table that pointed into the source
    // would be likely to show x's instead of the value.
    std::memset(&(*bytes)[0], 'x', bytes->size());
    delete bytes;
    EXPECT_STREQ(t->GetString("k1"), "kept");
    t->Free();
}

TEST(TableReader, LongLineFullOfEscapesIsReadInOnePass) {
    // 8 MiB of "/n" on one line: each escape must cost a constant, not a shift of the rest.
    std::string bytes = "k1=";
    bytes.reserve(8u << 20);
    while (bytes.size() < (8u << 20)) bytes += "/n";
    bytes += "end\n";
    Table t(bytes);
    std::string v = t.Get("k1");
    // Take off the 3 bytes of "k1=" and the 4 of "end\n"; each remaining pair becomes one line
    // feed, and "end" adds 3. The loop adds 4194303 pairs, so the value has 4194306 characters.
    EXPECT_EQ(v.size(), (bytes.size() - 3 - 4) / 2 + 3);
    EXPECT_EQ(v.substr(v.size() - 4), "\nend");
}

TEST(TableReader, RandomBinaryBytesAreHarmless) {
    std::string bytes;
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    unsigned state = 12345;
    for (int i = 0; i < 1 << 20; ++i) {
        state = state * 1103515245u + 12345u;
        // Bits 16 to 23 are used because the lowest bits of such a generator repeat after a short
        // period.
        bytes += static_cast<char>((state >> 16) & 0xFF);
    }
    bytes += "\nafter=zero\n";
    Table t(bytes);
    // The random bytes hold zero bytes, so the table ends before the last line.
    EXPECT_STREQ(t.table->GetString("after"), "after");
}

// --- reading files through the engine's file search ----------------------------------

class TableFile : public locale_test::ResourceRoot {};

// The table is named without its folder, so it can be found only through the search path. The
// upper-case lookup shows that tables from files ignore case too.
TEST_F(TableFile, ImportsAFileFromTheSearchPaths) {
    Write("Data/StringEN.txt", "mainbtn1=Single Player\n");
    engine::FileUtils::getInstance()->addSearchPath("Data");
    xnExtstrMini* t = xnExtstrMini::Import("StringEN.txt");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetString("MAINBTN1"), "Single Player");
    t->Free();
}

// Null tells a caller that there is no file. An existing file without entries gives a table
// instead, as EmptyFileGivesAnEmptyTable shows.
TEST_F(TableFile, MissingFileGivesNull) {
    EXPECT_EQ(xnExtstrMini::Import("StringEN.txt"), nullptr);
    EXPECT_EQ(xnExtstrMini::Import(""), nullptr);
    EXPECT_EQ(xnExtstrMini::Import(nullptr), nullptr);
}

// The path does exist here, so checking for existence alone would not be enough for Import.
TEST_F(TableFile, FolderOfTheSameNameIsNotATable) {
    std::filesystem::create_directories(root_ / "StringEN.txt");
    EXPECT_EQ(xnExtstrMini::Import("StringEN.txt"), nullptr);
}

TEST_F(TableFile, EmptyFileGivesAnEmptyTable) {
    Write("StringEN.txt", "");
    xnExtstrMini* t = xnExtstrMini::Import("StringEN.txt");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Count(), 0u);
    t->Free();
}

// The file has about 4.4 million bytes. The count shows that no line was lost, and the last key
// shows that the end was read.
TEST_F(TableFile, BigFileIsReadWhole) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    Write("StringEN.txt", bytes);
    xnExtstrMini* t = xnExtstrMini::Import("StringEN.txt");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Count(), 200000u);
    EXPECT_STREQ(t->GetString("KEY199999"), "value 199999");
    t->Free();
}

}  // namespace
