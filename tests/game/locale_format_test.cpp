// Checked formatting of table texts: a text whose conversions do not fit the arguments is
// shown as it stands, never handed to printf.
#include <gtest/gtest.h>

#include <string>

#include "game/locale/LocalizedString.h"
#include "game/locale/SafeFormat.h"
#include "locale_testutil.h"

namespace {

// Checks how table texts are filled with arguments, from the bare rule up to the localized
// helpers. A table of formats drives FormatMatches, which decides whether a text fits its
// arguments; the SafeFormat tests then show what callers get: the filled text when it fits, the
// raw text when it does not, cut to a byte cap in both cases. The last tests put a language table
// behind the same rule, where a missing table or key yields the key itself.
struct MatchCase {
    const char* fmt;
    // One letter per argument, in order: d for an integer, s for a text, so "dd" stands for two
    // integers.
    const char* expected;
    bool matches;
};

class FormatCheck : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FormatCheck, AcceptsOnlyConversionsThatFitTheArguments) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(FormatMatches(c.fmt, c.expected), c.matches) << '"' << c.fmt << "\" for \"" << c.expected << '"';
}

// Widths up to 999 pass and %1000d fails. Stars and numbered arguments fail even where the
// argument types would agree, so a text has to use plain conversions in argument order.
const MatchCase kMatches[] = {
    {"Level %d", "d", true},
    {"Level %i", "d", true},
    {"%d / %d", "dd", true},
    {"Best %d/%d", "dd", true},
    {"%s left", "s", true},
    {"plain text", "", true},
    {"100%% sure", "", true},
    {"%d%% done", "d", true},
    {"%03d", "d", true},
    {"%-5d|", "d", true},
    {"%+d", "d", true},
    {"% d", "d", true},
    {"%#x", "d", true},
    {"%.20s", "s", true},
    {"%10.3s", "s", true},
    {"%999d", "d", true},
    {"no number", "d", true},      // fewer conversions than arguments: the rest are ignored
    {"%d only one", "dd", true},
    {"Level %s", "d", false},       // a text where an integer is passed
    {"%d left", "s", false},        // an integer where a text is passed
    {"%d / %d", "d", false},        // more conversions than arguments
    {"%d", "", false},
    {"%s %s", "s", false},
    {"%n", "d", false},
    {"%d%n", "dd", false},
    {"%p", "d", false},
    {"%f", "d", false},
    {"%c", "d", false},
    {"%ld", "d", false},
    {"%lld", "d", false},
    {"%hd", "d", false},
    {"%zu", "d", false},
    {"%ls", "s", false},
    {"%*d", "dd", false},
    {"%.*s", "ds", false},
    {"%1$d", "d", false},
    {"%2$s", "s", false},
    {"%1000d", "d", false},
    {"%.1000s", "s", false},
    {"50%", "", false},             // a lone percent at the end
    {"100% sure", "", false},       // "% s" would read a text
    {"%", "d", false},
    {"%-", "d", false},
    {"%5", "d", false},
    {"%.", "d", false},
};

INSTANTIATE_TEST_SUITE_P(Texts, FormatCheck, ::testing::ValuesIn(kMatches));

// A null list of arguments counts as an empty one: plain text fits it and %d does not.
TEST(FormatCheck, NullFormatNeverMatches) {
    EXPECT_FALSE(FormatMatches(nullptr, "d"));
    EXPECT_TRUE(FormatMatches("plain", nullptr));
    EXPECT_FALSE(FormatMatches("%d", nullptr));
}

TEST(SafeFormat, FillsFittingTexts) {
    EXPECT_EQ(FormatInt("Level %d", 7), "Level 7");
    EXPECT_EQ(FormatInt("%03d", 7), "007");
    EXPECT_EQ(FormatInt2("Best %d/%d", 9, 13), "Best 9/13");
    EXPECT_EQ(FormatStr("%s left the battle.", "Ada"), "Ada left the battle.");
    EXPECT_EQ(FormatInt("100%% after %d", 3), "100% after 3");
    EXPECT_EQ(FormatInt("helptext%d", 4), "helptext4");
    EXPECT_EQ(FormatInt2("%d", 1, 2), "1");
}

TEST(SafeFormat, ShowsMisfittingTextsUnformatted) {
    EXPECT_EQ(FormatInt("Level %s", 7), "Level %s");
    EXPECT_EQ(FormatInt("%n%d", 7), "%n%d");
    EXPECT_EQ(FormatInt("%d / %d", 7), "%d / %d");
    EXPECT_EQ(FormatInt2("%d %d %d", 1, 2), "%d %d %d");
    EXPECT_EQ(FormatStr("%d left", "Ada"), "%d left");
    EXPECT_EQ(FormatStr("%s and %s", "Ada"), "%s and %s");
}

TEST(SafeFormat, TextArgumentIsNeverReadAsAFormat) {
    // The argument's own percent signs are copied into the result and not scanned again.
    EXPECT_EQ(FormatStr("%s left.", "%n%s%d"), "%n%s%d left.");
}

// Each character here takes three bytes. A cap of 5 falls inside the second, so the cut moves back
// to 3; a cap of 2 falls inside the first and leaves nothing.
TEST(SafeFormat, CutsAtTheByteCapOnACharacterBoundary) {
    // "你好" is six bytes; a cap inside the second character keeps only the first.
    EXPECT_EQ(FormatStr("%s", "\xE4\xBD\xA0\xE5\xA5\xBD", 5), "\xE4\xBD\xA0");
    EXPECT_EQ(FormatStr("%s", "\xE4\xBD\xA0\xE5\xA5\xBD", 6), "\xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_EQ(FormatStr("%s", "\xE4\xBD\xA0\xE5\xA5\xBD", 2), "");
    EXPECT_EQ(FormatInt("%999d", 1, 255).size(), 255u);
    // The cap holds for a text shown unformatted too: the first five bytes of the misfit remain.
    EXPECT_EQ(FormatInt("Level %s", 1, 5), "Level");
    EXPECT_EQ(FormatStr(std::string(2000, 'x') + "%s", "tail", 1023).size(), 1023u);
}

TEST(SafeFormat, CutUtf8KeepsWholeCharacters) {
    // The characters start at bytes 0, 1, 3 and 7 of eight. A cap of 6 lands inside the emoji and
    // goes back to 3, while 7 takes it whole.
    const std::string mixed = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a, e-acute, an emoji, z
    EXPECT_EQ(CutUtf8(mixed, 100), mixed);
    EXPECT_EQ(CutUtf8(mixed, 1), "a");
    EXPECT_EQ(CutUtf8(mixed, 2), "a");
    EXPECT_EQ(CutUtf8(mixed, 3), "a\xC3\xA9");
    EXPECT_EQ(CutUtf8(mixed, 6), "a\xC3\xA9");
    EXPECT_EQ(CutUtf8(mixed, 7), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(CutUtf8(mixed, 0), "");
}

class LocalizedFormat : public locale_test::ResourceRoot {};

TEST_F(LocalizedFormat, FormatsTheTextOfTheSelectedLanguage) {
    Write("StringEN.txt",
          "levellabel=Level %d\nbestmove=Best %d/%d\nplayer_exit=%s left.\nwonmsg=Player %s wins\n");
    ASSERT_TRUE(LocalizedString::CreateForIndex(0));
    EXPECT_EQ(LocalizedInt("levellabel", 3), "Level 3");
    EXPECT_EQ(LocalizedInt2("bestmove", 9, 13), "Best 9/13");
    EXPECT_EQ(LocalizedStr("player_exit", "Ada"), "Ada left.");
    EXPECT_EQ(LocalizedInt("wonmsg", 2), "Player %s wins");  // a broken table text
    EXPECT_EQ(LocalizedInt("finishmsg1", 2), "finishmsg1");   // a missing key
}

// Needs a process in which no earlier test left a language selected.
TEST_F(LocalizedFormat, WorksBeforeAnyLanguageIsSelected) {
    EXPECT_EQ(LocalizedInt("levellabel", 3), "levellabel");
    EXPECT_EQ(LocalizedStr(nullptr, "x"), "");
}

TEST_F(LocalizedFormat, PlainTextsComeFromTheTableOrAreTheirKeys) {
    EXPECT_STREQ(LocalizedText("Small"), "Small");  // before any language is selected
    EXPECT_STREQ(LocalizedText(nullptr), "");
    // The row is spelled small and the lookup Small, so the match ignores case here; Large has no
    // row and comes back as it was asked for.
    Write("StringEN.txt", "small=Small 9x9\n");
    ASSERT_TRUE(LocalizedString::CreateForIndex(0));
    EXPECT_STREQ(LocalizedText("Small"), "Small 9x9");
    EXPECT_STREQ(LocalizedText("Large"), "Large");
    EXPECT_STREQ(LocalizedText(nullptr), "");
}

}  // namespace
