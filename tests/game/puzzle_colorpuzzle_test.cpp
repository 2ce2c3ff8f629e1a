/*
 * Checks a coloured board in its two forms at once: the grid of colour numbers with its rules, and
 * the sprites drawn as its children. Most tests build a board by size or from JSON text, change it
 * with UpdateColor or Import, and compare sprites with cells through ExpectSpritesMatch. Export
 * writes the text that Import reads, so one board can follow another. The fixture registers the
 * board pictures before each test, because the frame cache is shared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Texture.h"
#include "game/puzzle/ColorPuzzle.h"
#include "puzzle_testutil.h"

namespace {

using engine::RefPtr;

class ColorPuzzleTest : public ::testing::Test {
protected:
    void SetUp() override { puzzle_test::RegisterBoardPictures(); }
    void TearDown() override { engine::AutoreleasePool::getInstance()->clear(); }

    // Every used cell has its sprite, in its place, showing its colour.
    static void ExpectSpritesMatch(ColorPuzzle* p) {
        for (int y = 0; y < p->height; ++y) {
            for (int x = 0; x < p->width; ++x) {
                SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
                // The tag counts cells row by row with the current width, so a cell's tag depends
                // on the board: (1, 1) is tag 4 at width 3 but tag 3 at width 2.
                engine::Node* sprite = p->getChildByTag(y * p->width + x);
                ASSERT_NE(sprite, nullptr);
                EXPECT_EQ(sprite->getColor(), gameBoardColor[p->cells[y][x]]);
                EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2(0, 0));
                // Cells are 64 units with the grid centred on the board's origin; row 0 is at the
                // top while y grows upwards, hence height - 1 - y. On a 2 x 1 board the cells sit
                // at (-64, -32) and (0, -32).
                EXPECT_EQ(sprite->getPosition(),
                          engine::Vec2(64.f * x - 32.f * p->width, 64.f * (p->height - 1 - y) - 32.f * p->height));
                EXPECT_EQ(sprite->getLocalZOrder(), 0);
            }
        }
    }
};

TEST_F(ColorPuzzleTest, ColourTable) {
    const engine::Color3B expected[6] = {{192, 57, 43}, {58, 83, 155}, {244, 208, 63},
                                         {0, 0, 0},     {27, 163, 156}, {235, 149, 50}};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gameBoardColor[i], expected[i]) << i;
}

TEST_F(ColorPuzzleTest, RandomBoardHasPairedCornersAndOneSpritePerCell) {
    std::srand(11);
    const int sizes[][2] = {{9, 9}, {11, 11}, {13, 13}, {20, 20}, {1, 1}, {2, 7}};
    for (const auto& size : sizes) {
        RefPtr<ColorPuzzle> p = ColorPuzzle::Create(size[0], size[1]);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, size[0]);
        EXPECT_EQ(p->height, size[1]);
        EXPECT_EQ(p->getChildrenCount(), static_cast<size_t>(size[0] * size[1]));
        // On a 1 x 1 board both corners are the same cell, and a whole number added to itself is
        // never 5. Otherwise the sum pairs 0 with 5, 1 with 4 and 2 with 3, so the two corners
        // start different.
        if (size[0] * size[1] > 1) {
            EXPECT_EQ(p->cells[0][0] + p->cells[size[1] - 1][size[0] - 1], 5);
        }
        ExpectSpritesMatch(p);
    }
}

TEST_F(ColorPuzzleTest, SizesOutsideTheArraysAreBroughtIntoRange) {
    RefPtr<ColorPuzzle> small = ColorPuzzle::Create(0, -4);
    EXPECT_EQ(small->width, 1);
    EXPECT_EQ(small->height, 1);
    RefPtr<ColorPuzzle> big = ColorPuzzle::Create(40, 21);
    EXPECT_EQ(big->width, 20);
    EXPECT_EQ(big->height, 20);
    EXPECT_EQ(big->getChildrenCount(), 400u);
}

TEST_F(ColorPuzzleTest, ExportThenImportOnAnotherPuzzle) {
    std::srand(3);
    RefPtr<ColorPuzzle> host = ColorPuzzle::Create(13, 13);
    const std::string text = host->Export();
    RefPtr<ColorPuzzle> joiner = ColorPuzzle::Create(text.c_str());
    ASSERT_TRUE(joiner);
    EXPECT_EQ(joiner->width, 13);
    EXPECT_EQ(joiner->height, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_EQ(joiner->cells[y][x], host->cells[y][x]);
    ExpectSpritesMatch(joiner);
    EXPECT_EQ(joiner->Export(), text);
    // Keys are ordered as text, so row 10 comes before row 2. The brace keeps the search to row
    // keys.
    EXPECT_LT(text.find("\"10\" : {"), text.find("\"2\" : {"));

    // The host moves; the joiner repaints its existing puzzle from the new text.
    const int old = host->cells[0][0];
    // Picks a colour that is neither the corner's own nor the opposite corner's: with old 2 and
    // the opposite corner 3, 3 is skipped and 4 is played.
    host->UpdateColor(0, 0, (old + 1) % 6 == host->cells[12][12] ? (old + 2) % 6 : (old + 1) % 6, old);
    const size_t spritesBefore = joiner->getChildrenCount();
    EXPECT_TRUE(joiner->Import(host->Export().c_str()));
    EXPECT_EQ(joiner->getChildrenCount(), spritesBefore);
    EXPECT_EQ(joiner->Export(), host->Export());
    ExpectSpritesMatch(joiner);
}

TEST_F(ColorPuzzleTest, TwoByOneExample) {
    RefPtr<ColorPuzzle> p = ColorPuzzle::Create(R"({"width":2,"height":1,"0":{"0":4,"1":1},"TAG":"PUZZLE"})");
    EXPECT_EQ(p->Export(),
              "{\n  \"0\" : {\n    \"0\" : 4,\n    \"1\" : 1\n  },\n  \"TAG\" : \"PUZZLE\",\n"
              "  \"height\" : 1,\n  \"width\" : 2\n}");
    ExpectSpritesMatch(p);
}

TEST_F(ColorPuzzleTest, RepaintTintsTheRepaintedSpritesOnly) {
    RefPtr<ColorPuzzle> p = ColorPuzzle::Create(
        R"({"width":3,"height":2,"0":{"0":0,"1":0,"2":2},"1":{"0":2,"1":0,"2":1}})");
    // The 0s joined to the top left corner, (0, 0), (1, 0) and (1, 1), become 2, giving rows 2 2 2
    // and 2 2 1. The corner regions then count 5 and 1, together all 6 cells, which solves the
    // board for 2 but not for 1.
    p->UpdateColor(0, 0, 2, 0);
    EXPECT_EQ(p->cells[0][1], 2);
    EXPECT_EQ(p->cells[1][1], 2);
    EXPECT_EQ(p->CalcColor(0, 0), 5);
    EXPECT_EQ(p->CalcColor(2, 1), 1);
    ExpectSpritesMatch(p);
    EXPECT_FALSE(p->isSolve(1));
    EXPECT_TRUE(p->isSolve(2));
    p->UpdateColor(2, 1, 2, 1);
    EXPECT_TRUE(p->isSolve(1));
    ExpectSpritesMatch(p);
}

TEST_F(ColorPuzzleTest, CheckColorCountsIntoTheCaller) {
    RefPtr<ColorPuzzle> p = ColorPuzzle::Create(R"({"width":2,"height":2,"0":{"0":3,"1":3},"1":{"0":1,"1":3}})");
    // CheckColor is called directly here, so the marks are cleared first. It adds to count without
    // resetting it: the three joined 3s take 10 to 13.
    for (auto& row : p->visited)
        for (auto& v : row) v = 0;
    int count = 10;
    p->CheckColor(1, 1, 3, count);
    EXPECT_EQ(count, 13);
}

TEST_F(ColorPuzzleTest, TextThatIsNotAnObjectEmptiesTheBoardButKeepsTheSprites) {
    for (const char* text : {"garbage", "[]", "", "{\"width\":"}) {
        SCOPED_TRACE(text);
        RefPtr<ColorPuzzle> p = ColorPuzzle::Create(3, 3);
        const engine::Color3B corner = p->getChildByTag(0)->getColor();
        EXPECT_FALSE(p->Import(text));
        EXPECT_EQ(p->width, 0);
        EXPECT_EQ(p->height, 0);
        EXPECT_EQ(p->getChildrenCount(), 9u);
        EXPECT_EQ(p->getChildByTag(0)->getColor(), corner);
        EXPECT_EQ(p->CalcColor(0, 0), 0);
        EXPECT_FALSE(p->isSolve(2));
        EXPECT_FALSE(p->isSolve(1));
        p->UpdateColor(0, 0, 1, 0);  // nothing to repaint, nothing touched
        p->UpdateColor(-1, -1, 1, 0);
    }
    RefPtr<ColorPuzzle> fresh = ColorPuzzle::Create(static_cast<const char*>(nullptr));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->width, 0);
    EXPECT_EQ(fresh->getChildrenCount(), 0u);
}

TEST_F(ColorPuzzleTest, OutOfRangeSizeIsRefusedAndTheBoardStays) {
    RefPtr<ColorPuzzle> p = ColorPuzzle::Create(R"({"width":2,"height":1,"0":{"0":4,"1":1}})");
    // Unlike text that is no object, these leave the old board in place: a side above 20, a side
    // of 0, no size at all, and a width written as a real number.
    for (const char* text : {R"({"width":21,"height":1,"0":{"0":1}})", R"({"width":2,"height":0})",
                             R"({"TAG":"PUZZLE"})", R"({"width":2.0,"height":1})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(p->Import(text));
        EXPECT_EQ(p->width, 2);
        EXPECT_EQ(p->height, 1);
        EXPECT_EQ(p->cells[0][0], 4);
        ExpectSpritesMatch(p);
    }
}

TEST_F(ColorPuzzleTest, CellsThatAreNoColourReadAsZero) {
    // A real number, a string, a value above 5 and one below 0 each become colour 0; unlike a bad
    // size, they do not refuse the board.
    RefPtr<ColorPuzzle> p = ColorPuzzle::Create(
        R"({"width":4,"height":1,"0":{"0":4.0,"1":"4","2":9,"3":-2}})");
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p->cells[0][x], 0);
    ExpectSpritesMatch(p);
}

TEST_F(ColorPuzzleTest, SmallerBoardLeavesOtherSpritesAlone) {
    RefPtr<ColorPuzzle> p = ColorPuzzle::Create(3, 3);
    engine::Node* leftover = p->getChildByTag(8);
    const engine::Vec2 where = leftover->getPosition();
    // The 2 x 2 board uses tags 0 to 3, so tag 8 keeps its old place. Tag 3 changes from cell (0,
    // 1) to (1, 1), so its sprite has to move from (-96, -32) to (0, -64).
    ASSERT_TRUE(p->Import(R"({"width":2,"height":2,"0":{"0":1,"1":1},"1":{"0":1,"1":1}})"));
    EXPECT_EQ(p->getChildrenCount(), 9u);
    EXPECT_EQ(p->getChildByTag(8), leftover);
    EXPECT_EQ(leftover->getPosition(), where);
    ExpectSpritesMatch(p);
}

TEST_F(ColorPuzzleTest, MissingPictureLeavesCellsUndrawnButPlayable) {
    // Both the cached frame and the files on disk are put out of reach, so no sprite can be made.
    engine::SpriteFrameCache::getInstance()->removeSpriteFrameByName("color_white.png");
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string root = files->getResourceRoot();
    const std::vector<std::string> paths = files->getSearchPaths();
    files->setResourceRoot("/nonexistent-tintfeud-resources");
    files->setSearchPaths({});
    RefPtr<ColorPuzzle> p = ColorPuzzle::Create(R"({"width":2,"height":1,"0":{"0":2,"1":3}})");
    files->setResourceRoot(root);
    files->setSearchPaths(paths);
    EXPECT_EQ(p->getChildrenCount(), 0u);
    p->UpdateColor(0, 0, 3, 2);
    EXPECT_TRUE(p->isSolve(1));
}

}  // namespace
