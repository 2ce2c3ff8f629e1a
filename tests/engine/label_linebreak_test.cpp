/*
 * Wraps labels at set widths and checks where the lines break, for Japanese, Chinese and Latin
 * text. The two helpers cut whole UTF-8 characters off the ends of a line, since the punctuation
 * compared can be three bytes long. Each text gets one label, which is wrapped again by changing
 * its width.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Label.h"
#include "engine_testutil.h"

namespace {

using engine::Label;

using LabelLineBreakTest = engine_test::Stage;

// Bytes of the form 10xxxxxx continue a character, so the loop runs to the next lead byte: for a
// line beginning with 。 n goes from 1 to 3. An empty line gives an empty string.
std::string FirstCharacter(const std::string& line) {
    std::size_t n = 1;
    while (n < line.size() && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80) ++n;
    return line.substr(0, n);
}

// Walks back over continuation bytes until line[i - 1] is the lead byte: the six bytes of す」 take
// i from 6 to 4, and substr(3) is 」.
std::string LastCharacter(const std::string& line) {
    std::size_t i = line.size();
    while (i > 0 && (static_cast<unsigned char>(line[i - 1]) & 0xC0) == 0x80) --i;
    return i > 0 ? line.substr(i - 1) : line;
}

// Wrapped at every width from two to eight characters, East Asian text never starts a line
// with closing punctuation or small kana, and never ends one with an opening bracket.
TEST_F(LabelLineBreakTest, PunctuationStaysWithItsNeighbour) {
    struct Case {
        const char* text;
        std::vector<std::string> neverFirst;
        std::vector<std::string> neverLast;
    };
    const std::vector<Case> cases = {
        {"あいうえおかきくけこ。さしすせそ、たちつてと！なにぬねの？", {"。", "、", "！", "？"}, {}},
        {"対戦相手がいません。もう一度さがしますか？", {"。", "？"}, {}},
        {"ゲームサーバーにログインできませんでした。", {"。", "ー"}, {}},
        {"かっこ「はじまり」と（おわり）のテスト「です」", {"」", "）"}, {"「", "（"}},
        {"你好，世界。這是一個測試！好嗎？", {"，", "。", "！", "？"}, {}},
        {"レベル3クリア!つぎへ", {"!"}, {}},
    };
    for (const Case& c : cases) {
        Label* label = Label::createWithTTF(c.text, engine_test::kFont, 40);
        ASSERT_NE(label, nullptr);
        for (int chars = 2; chars <= 8; ++chars) {
            // Taking a full-width character as 40 units at this font size, chars = 2 gives 85:
            // room for two, not three.
            label->setMaxLineWidth(40.f * chars + 5.f);
            const std::vector<std::string> lines = label->getLines();
            ASSERT_GE(lines.size(), 2u) << c.text << " at " << chars;
            std::string joined;
            for (const std::string& line : lines) joined += line;
            EXPECT_EQ(joined, c.text) << "wrapping must not lose or add characters";
            // The first line's start and the last line's end are those of the text, not of a
            // break, so they are left out.
            for (std::size_t i = 0; i < lines.size(); ++i) {
                for (const std::string& p : c.neverFirst)
                    if (i > 0) { EXPECT_NE(FirstCharacter(lines[i]), p) << c.text << " at " << chars << " line " << i; }
                for (const std::string& p : c.neverLast)
                    if (i + 1 < lines.size()) {
                        EXPECT_NE(LastCharacter(lines[i]), p) << c.text << " at " << chars << " line " << i;
                    }
            }
        }
    }
}

// Latin text still breaks at spaces only, and a line may begin with an opening bracket.
TEST_F(LabelLineBreakTest, LatinTextBreaksAtSpaces) {
    Label* label = Label::createWithTTF("Tap a colour (any colour) to flood", engine_test::kFont, 40);
    ASSERT_NE(label, nullptr);
    label->setMaxLineWidth(260.f);
    const std::vector<std::string> lines = label->getLines();
    ASSERT_GE(lines.size(), 2u);
    // The space at a break belongs to neither line.
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.empty());
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
    }
}

}  // namespace
