#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "puzzle/BoardView.h"
#include "puzzle/ColorPuzzle.h"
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
    EXPECT_EQ(p->getChildByTag(p->CellTag(10, 10))->getPosition(), Vec2(64.f * 10 - 32.f * 11, -32.f * 11));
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
