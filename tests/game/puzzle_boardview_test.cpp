#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "game/data/PlayerInfo.h"
#include "game/puzzle/BoardView.h"
#include "game/puzzle/ColorPuzzle.h"
#include "puzzle_testutil.h"

namespace {

using engine::Node;
using engine::RefPtr;
using engine::Vec2;

class BoardViewTest : public ::testing::Test {
protected:
    void SetUp() override { puzzle_test::RegisterBoardPictures(); }
    void TearDown() override { engine::AutoreleasePool::getInstance()->clear(); }

    // Rows of colour digits into a grid.
    static void Fill(flood::Cells& cells, const std::vector<std::string>& rows) {
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) cells[y][x] = rows[y][x] - '0';
    }
    // Every used cell's sprite is the child of its tag, shown in its cell's colour.
    static void ExpectShows(BoardView* view, const flood::Cells& cells, int w, int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
                Node* sprite = view->getChildByTag(y * w + x);
                ASSERT_NE(sprite, nullptr);
                EXPECT_EQ(view->CellSprite(x, y), sprite);
                EXPECT_TRUE(sprite->isVisible());
                EXPECT_EQ(sprite->getColor(), gameBoardColor[cells[y][x]]);
            }
    }
    static int VisibleChildren(Node* view) {
        int shown = 0;
        for (Node* child : view->getChildren()) shown += child->isVisible() ? 1 : 0;
        return shown;
    }
};

TEST_F(BoardViewTest, CellsSitFromTheCornerOrAroundTheOrigin) {
    struct Case {
        BoardView::Origin origin;
        Vec2 topLeft, bottomRight;  // of a 3 x 2 grid
    };
    const Case cases[] = {
        {BoardView::Origin::BottomLeft, Vec2(0, 64), Vec2(128, 0)},
        {BoardView::Origin::Centre, Vec2(-96, 0), Vec2(32, -64)},
    };
    flood::Cells cells = {};
    Fill(cells, {"012", "345"});
    for (const auto& c : cases) {
        RefPtr<BoardView> view = BoardView::create(c.origin);
        view->Sync(cells, 3, 2);
        EXPECT_EQ(view->getChildrenCount(), 6u);
        ExpectShows(view, cells, 3, 2);
        EXPECT_EQ(view->getChildByTag(0)->getPosition(), c.topLeft);
        EXPECT_EQ(view->getChildByTag(5)->getPosition(), c.bottomRight);
        EXPECT_EQ(view->getChildByTag(5)->getAnchorPoint(), Vec2(0, 0));
        EXPECT_EQ(view->getChildByTag(5)->getLocalZOrder(), 0);
    }
}

TEST_F(BoardViewTest, SpritesFollowTheRepaintsOfTheRules) {
    flood::Cells cells = {};
    Fill(cells, {"0012", "0212", "3333"});
    RefPtr<BoardView> view = BoardView::create(BoardView::Origin::BottomLeft);
    view->Sync(cells, 4, 3);
    // A sprite outside the repainted region is not touched: a mark on it stays.
    view->CellSprite(1, 1)->setColor(engine::Color3B::WHITE);
    flood::UpdateColor(cells, 4, 3, 0, 0, 2, 0, &BoardView::RepaintCell, view.get());
    EXPECT_EQ(view->CellSprite(1, 1)->getColor(), engine::Color3B::WHITE);
    for (const Vec2 cell : {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)})
        EXPECT_EQ(view->CellSprite(int(cell.x), int(cell.y))->getColor(), gameBoardColor[2]);
    view->CellSprite(1, 1)->setColor(gameBoardColor[2]);
    flood::UpdateColor(cells, 4, 3, 3, 2, 4, 3, &BoardView::RepaintCell, view.get());
    ExpectShows(view, cells, 4, 3);

    // Cells outside the grid and values that are no colour change nothing.
    view->Repaint(4, 0, 1);
    view->Repaint(0, -1, 1);
    view->Repaint(0, 0, 6);
    view->Repaint(0, 0, -1);
    BoardView::RepaintCell(nullptr, 0, 0, 1);
    ExpectShows(view, cells, 4, 3);
    EXPECT_EQ(view->CellSprite(4, 0), nullptr);
}

TEST_F(BoardViewTest, ASmallerGridHidesTheRestAndALargerOneShowsItAgain) {
    flood::Cells cells = {};
    Fill(cells, {"012", "345", "012"});
    RefPtr<BoardView> view = BoardView::create(BoardView::Origin::Centre);
    view->Sync(cells, 3, 3);
    Node* spriteOfTag4 = view->getChildByTag(4);

    Fill(cells, {"55", "44"});
    view->Sync(cells, 2, 2);
    EXPECT_EQ(view->Columns(), 2);
    EXPECT_EQ(view->Rows(), 2);
    ExpectShows(view, cells, 2, 2);
    EXPECT_EQ(VisibleChildren(view), 4);
    for (int tag = 4; tag < 9; ++tag) EXPECT_FALSE(view->getChildByTag(tag)->isVisible()) << tag;
    EXPECT_EQ(view->getChildByTag(3)->getPosition(), Vec2(0, -64));  // (1, 1) of the 2 x 2 grid

    Fill(cells, {"0123", "2345", "1111"});
    view->Sync(cells, 4, 3);
    EXPECT_EQ(view->getChildrenCount(), 12u);
    EXPECT_EQ(VisibleChildren(view), 12);
    ExpectShows(view, cells, 4, 3);
    EXPECT_EQ(view->getChildByTag(4), spriteOfTag4);  // each tag keeps its sprite

    view->Sync(cells, 21, 1);  // refused
    EXPECT_EQ(view->Columns(), 4);
    ExpectShows(view, cells, 4, 3);
}

TEST_F(BoardViewTest, BattleBoardOfAnotherSizeShowsOnlyItsOwnCells) {
    std::srand(5);
    RefPtr<ColorPuzzle> p = ColorPuzzle::Create(13, 13);
    ASSERT_TRUE(p->Import(ColorPuzzle::Create(9, 9)->Export().c_str()));
    EXPECT_EQ(VisibleChildren(p), 81);
    ExpectShows(p, p->cells, 9, 9);
    ASSERT_TRUE(p->Import(ColorPuzzle::Create(11, 11)->Export().c_str()));
    EXPECT_EQ(VisibleChildren(p), 121);
    ExpectShows(p, p->cells, 11, 11);
    // The 11 x 11 grid of 64-unit cells centred on the board's origin: cell (10, 10) at the
    // lower right, x 288, y -352.
    EXPECT_EQ(p->getChildByTag(p->CellTag(10, 10))->getPosition(), Vec2(288.f, -352.f));
}

TEST_F(BoardViewTest, ACellWithoutAColourAndASpriteTakenAwayAreHandled) {
    flood::Cells cells = {};
    Fill(cells, {"01", "23"});
    cells[0][1] = 9;
    RefPtr<BoardView> view = BoardView::create(BoardView::Origin::BottomLeft);
    view->Sync(cells, 2, 2);
    EXPECT_FALSE(view->getChildByTag(1)->isVisible());

    // Someone else removes a cell sprite: the next sync puts a new one under that tag.
    cells[0][1] = 1;
    view->removeChildByTag(2);
    view->Sync(cells, 2, 2);
    EXPECT_EQ(view->getChildrenCount(), 4u);
    ExpectShows(view, cells, 2, 2);
}

// The colour-blind aid: each shown cell carries the symbol of its colour as the one child of
// its sprite, while the view's own children stay the cells by their tags.
class BoardSymbolsTest : public BoardViewTest {
protected:
    void SetUp() override {
        BoardViewTest::SetUp();
        puzzle_test::RegisterSymbolPictures();
    }
    // Every used cell shows the symbol of its colour (the frame of that colour's picture,
    // white, centred on the cell, tag 998), and the view's children are the cells alone.
    static void ExpectSymbols(BoardView* view, const flood::Cells& cells, int w, int h) {
        ExpectShows(view, cells, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
                engine::Sprite* cell = view->CellSprite(x, y);
                engine::Sprite* symbol = view->CellSymbol(x, y);
                ASSERT_NE(symbol, nullptr);
                EXPECT_EQ(symbol->getParent(), cell);
                EXPECT_EQ(cell->getChildByTag(BoardView::kTagSymbol), symbol);
                EXPECT_EQ(cell->getChildrenCount(), 1u);
                EXPECT_TRUE(symbol->isVisible());
                EXPECT_EQ(symbol->getSpriteFrame(), BoardView::SymbolFrame(cells[y][x]));
                EXPECT_EQ(symbol->getContentSize().width, 40.f + float(cells[y][x]));
                EXPECT_EQ(symbol->getDisplayedColor(), engine::Color3B::WHITE);
                EXPECT_EQ(symbol->getPosition(), Vec2(32, 32));
            }
        for (Node* child : view->getChildren()) EXPECT_NE(child->getTag(), BoardView::kTagSymbol);
    }
};

TEST_F(BoardSymbolsTest, SymbolsFollowTheRepaintsOfTheRules) {
    flood::Cells cells = {};
    Fill(cells, {"0012", "0212", "3453"});
    RefPtr<BoardView> view = BoardView::create(BoardView::Origin::BottomLeft);
    view->ShowSymbols(true);
    view->Sync(cells, 4, 3);
    EXPECT_EQ(view->getChildrenCount(), 12u);
    ExpectSymbols(view, cells, 4, 3);
    engine::Sprite* untouched = view->CellSymbol(3, 1);

    flood::UpdateColor(cells, 4, 3, 0, 0, 2, 0, &BoardView::RepaintCell, view.get());
    ExpectSymbols(view, cells, 4, 3);
    flood::UpdateColor(cells, 4, 3, 0, 0, 1, 2, &BoardView::RepaintCell, view.get());
    ExpectSymbols(view, cells, 4, 3);
    EXPECT_EQ(view->CellSymbol(3, 1), untouched);
    EXPECT_EQ(view->getChildrenCount(), 12u);

    // Refused repaints leave the symbol as they leave the colour.
    view->Repaint(0, 0, 6);
    view->Repaint(4, 0, 2);
    ExpectSymbols(view, cells, 4, 3);

    // A smaller board: the cells beyond it are hidden with their symbols; a larger one again
    // shows each cell's own symbol.
    Fill(cells, {"54", "33"});
    view->Sync(cells, 2, 2);
    ExpectSymbols(view, cells, 2, 2);
    EXPECT_EQ(view->CellSymbol(2, 0), nullptr);
    Fill(cells, {"0123", "4501", "2345"});
    view->Sync(cells, 4, 3);
    ExpectSymbols(view, cells, 4, 3);
}

TEST_F(BoardSymbolsTest, TurningTheAidOnAndOffChangesTheShownBoardAtOnce) {
    flood::Cells cells = {};
    Fill(cells, {"012", "345"});
    RefPtr<BoardView> view = BoardView::create(BoardView::Origin::Centre);
    view->ShowSymbols(false);
    view->Sync(cells, 3, 2);
    for (int tag = 0; tag < 6; ++tag) EXPECT_EQ(view->getChildByTag(tag)->getChildrenCount(), 0u) << tag;
    // Repaints while off are what the symbols show once the aid is on.
    flood::UpdateColor(cells, 3, 2, 0, 0, 1, 0, &BoardView::RepaintCell, view.get());
    view->ShowSymbols(true);
    EXPECT_TRUE(view->SymbolsShown());
    ExpectSymbols(view, cells, 3, 2);

    view->ShowSymbols(false);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(view->CellSymbol(x, y), nullptr);
            Node* symbol = view->CellSprite(x, y)->getChildByTag(BoardView::kTagSymbol);
            ASSERT_NE(symbol, nullptr);
            EXPECT_FALSE(symbol->isVisible());
        }
    // Repainted while off, shown again with the new colour.
    flood::UpdateColor(cells, 3, 2, 0, 0, 5, 1, &BoardView::RepaintCell, view.get());
    view->ShowSymbols(true);
    ExpectSymbols(view, cells, 3, 2);
}

// A joiner's battle board is turned by 180 degrees: its symbols are turned back, so a
// triangle points up on the board as on its colour button, also for symbols made later.
TEST_F(BoardSymbolsTest, SymbolsStandUprightOnATurnedBoard) {
    flood::Cells cells = {};
    Fill(cells, {"01", "23"});
    RefPtr<BoardView> view = BoardView::create(BoardView::Origin::Centre);
    view->ShowSymbols(true);
    view->Sync(cells, 2, 2);
    view->setRotation(180.f);
    EXPECT_EQ(view->getRotation(), 180.f);
    Fill(cells, {"012", "345", "501"});
    view->Sync(cells, 3, 3);  // five new cells, five new symbols
    ExpectSymbols(view, cells, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(view->CellSymbol(x, y)->getRotation(), -180.f) << x << "," << y;
    view->setRotation(0.f);
    EXPECT_EQ(view->CellSymbol(2, 2)->getRotation(), 0.f);
    // The cells themselves are not turned: the board turns as one.
    EXPECT_EQ(view->CellSprite(2, 2)->getRotation(), 0.f);
}

TEST_F(BoardSymbolsTest, ABoardStartsAsTheSettingsSay) {
    PlayerInfo::Create();
    PlayerInfo* settings = PlayerInfo::share();
    const bool saved = settings->aidOn;
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        settings->aidOn = on;
        RefPtr<BoardView> view = BoardView::create(BoardView::Origin::BottomLeft);
        EXPECT_EQ(view->SymbolsShown(), on);
        // The battle board is a view of its own kind, and follows the settings too.
        std::srand(3);
        RefPtr<ColorPuzzle> battle = ColorPuzzle::Create(5, 5);
        EXPECT_EQ(battle->SymbolsShown(), on);
        EXPECT_EQ(battle->CellSymbol(4, 4) != nullptr, on);
        if (on) ExpectSymbols(battle, battle->cells, 5, 5);
    }
    settings->aidOn = saved;
}

TEST_F(BoardSymbolsTest, ACellWithoutAColourOrAMissingSymbolPictureShowsNoSymbol) {
    flood::Cells cells = {};
    Fill(cells, {"01", "23"});
    cells[0][1] = 9;
    RefPtr<BoardView> view = BoardView::create(BoardView::Origin::BottomLeft);
    view->ShowSymbols(true);
    view->Sync(cells, 2, 2);
    EXPECT_EQ(view->CellSymbol(1, 0), nullptr);
    EXPECT_NE(view->CellSymbol(0, 0), nullptr);

    // Someone takes a cell away: its new sprite gets a symbol of its own.
    cells[0][1] = 4;
    view->removeChildByTag(3);
    view->Sync(cells, 2, 2);
    ExpectSymbols(view, cells, 2, 2);

    // Without the symbol pictures the cells are drawn and played as before, with no symbols.
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    for (int colour = 0; colour < 6; ++colour) frames->removeSpriteFrameByName(BoardView::SymbolPicture(colour));
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string root = files->getResourceRoot();
    const std::vector<std::string> paths = files->getSearchPaths();
    files->setResourceRoot("/nonexistent-tintfeud-resources");
    files->setSearchPaths({});
    RefPtr<BoardView> bare = BoardView::create(BoardView::Origin::BottomLeft);
    bare->ShowSymbols(true);
    bare->Sync(cells, 2, 2);
    bare->Repaint(0, 0, 5);
    files->setResourceRoot(root);
    files->setSearchPaths(paths);
    cells[0][0] = 5;
    ExpectShows(bare, cells, 2, 2);
    for (int tag = 0; tag < 4; ++tag) EXPECT_EQ(bare->getChildByTag(tag)->getChildrenCount(), 0u) << tag;
    EXPECT_EQ(bare->CellSymbol(0, 0), nullptr);
    EXPECT_EQ(BoardView::SymbolPicture(-1), nullptr);
    EXPECT_EQ(BoardView::SymbolPicture(6), nullptr);
}

TEST_F(BoardViewTest, MissingPictureLeavesTheCellsUndrawn) {
    engine::SpriteFrameCache::getInstance()->removeSpriteFrameByName("color_white.png");
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string root = files->getResourceRoot();
    const std::vector<std::string> paths = files->getSearchPaths();
    files->setResourceRoot("/nonexistent-tintfeud-resources");
    files->setSearchPaths({});
    flood::Cells cells = {};
    RefPtr<BoardView> view = BoardView::create(BoardView::Origin::BottomLeft);
    view->Sync(cells, 3, 3);
    files->setResourceRoot(root);
    files->setSearchPaths(paths);
    EXPECT_EQ(view->getChildrenCount(), 0u);
    EXPECT_EQ(view->CellSprite(0, 0), nullptr);
    view->Repaint(0, 0, 2);
}

}  // namespace
