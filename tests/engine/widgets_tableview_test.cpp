/*
 * Runs a table view against a data source that records what it is asked and told, and checks which
 * cells exist, where they lie and how touches, reloads and recycling behave. The table asks the
 * source for a count, sizes and cells; the same object serves as delegate and logs touches. Tests
 * change the source's public fields and then call reloadData() to make the table take them up. In
 * top-down order cell 0 has the highest y, so with ten cells of 100 it starts at 900, and the
 * opening offset is view height minus content height.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/ScrollView.h"
#include "engine/TableView.h"
#include "engine/Types.h"
#include "engine_testutil.h"

using namespace engine;

namespace {

// Cells of 100 along the axis (or the given sizes); records what the table asks and tells.
class Source : public TableViewDataSource, public TableViewDelegate {
public:
    // The extent is the cell size along the scroll axis; the size across it is fixed at 80 for
    // horizontal tables and 200 otherwise.
    explicit Source(ssize_t n, float extent = 100.f) : count(n), extent_(extent) {}

    Size tableCellSizeForIndex(TableView* table, ssize_t idx) override {
        // An entry in sizes overrides the uniform size for that index alone; the other indexes
        // fall back to the common one.
        auto it = sizes.find(idx);
        if (it != sizes.end()) return it->second;
        return cellSizeForTable(table);
    }
    Size cellSizeForTable(TableView* table) override {
        return table->getDirection() == ScrollView::Direction::HORIZONTAL ? Size(extent_, 80.f)
                                                                          : Size(200.f, extent_);
    }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        // Asking for a recycled cell first is what makes reuse possible: a source that always
        // created cells would leave the recycled ones idle. The two counters tell the tests which
        // path was taken.
        TableViewCell* cell = table->dequeueCell();
        if (cell) {
            ++reused;
        } else {
            cell = TableViewCell::create();
            ++made;
        }
        // The source records the index but doesn't put it on the cell; the tests read getIdx() on
        // the assumption that the table assigns it.
        asked.push_back(idx);
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }

    void tableCellTouched(TableView* table, TableViewCell* cell) override {
        // Events become a letter, the index and a space, so one string comparison checks both
        // their order and that nothing else was reported.
        log += "T" + std::to_string(cell->getIdx()) + " ";
        // The removal happens inside the table's own callback, while the touch is still being
        // handled.
        if (removeOnTouch) table->removeFromParent();
    }
    void tableCellHighlight(TableView*, TableViewCell* cell) override { log += "H" + std::to_string(cell->getIdx()) + " "; }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override {
        log += "U" + std::to_string(cell->getIdx()) + " ";
    }
    void tableCellWillRecycle(TableView*, TableViewCell*) override { ++recycled; }
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }

    ssize_t count;
    std::map<ssize_t, Size> sizes;
    int made = 0, reused = 0, recycled = 0, scrolls = 0;
    std::vector<ssize_t> asked;
    std::string log;
    bool removeOnTouch = false;

private:
    float extent_;
};

std::vector<ssize_t> visibleIndexes(const TableView* table) {
    std::vector<ssize_t> out;
    for (const TableViewCell* cell : table->getCellsUsed()) out.push_back(cell->getIdx());
    // Sorting frees the tests from the order in which the table keeps its used cells, which
    // changes as cells are recycled.
    std::sort(out.begin(), out.end());
    return out;
}

class TableViewTest : public engine_test::Stage {
protected:
    // A 200 x 300 vertical table at (100, 100).
    TableView* makeTable(Source& source, TableView::VerticalFillOrder order = TableView::VerticalFillOrder::TOP_DOWN) {
        TableView* table = TableView::create(&source, Size(200.f, 300.f));
        // Direction and fill order are set before the reload, since they decide the cell sizes
        // asked for and the positions given out.
        table->setDirection(ScrollView::Direction::VERTICAL);
        table->setVerticalFillOrder(order);
        table->setDelegate(&source);
        table->setPosition(100.f, 100.f);
        scene()->addChild(table);
        table->reloadData();
        return table;
    }
};

TEST_F(TableViewTest, OpensAtTheTopWithOnlyTheVisibleCells) {
    Source source(10);
    TableView* table = makeTable(source);
    EXPECT_EQ(table->getContentSize(), Size(200.f, 1000.f));
    // 300 - 1000 = -700 shows content y 700 to 1000, which is exactly cells 0, 1 and 2.
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -700.f);
    EXPECT_EQ(visibleIndexes(table), (std::vector<ssize_t>{0, 1, 2}));
    // Cell 0 at the top of the content.
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0.f, 900.f));
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(0.f, 700.f));
    EXPECT_EQ(table->cellAtIndex(0)->getContentSize(), Size(200.f, 100.f));
}

TEST_F(TableViewTest, BottomUpPutsTheFirstCellAtTheBottom) {
    Source source(10);
    TableView* table = makeTable(source, TableView::VerticalFillOrder::BOTTOM_UP);
    // Offset 0 shows content y 0 to 300. Bottom-up order puts cell i at 100 * i, so these are the
    // first three cells, and cell 9 starts at 900.
    table->setContentOffset(Vec2(0.f, 0.f));
    EXPECT_EQ(visibleIndexes(table), (std::vector<ssize_t>{0, 1, 2}));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0.f, 0.f));
    EXPECT_EQ(table->offsetFromIndex(9), Vec2(0.f, 900.f));
}

TEST_F(TableViewTest, ScrollingRecyclesCellsIntoTheOnesItNeedsNext) {
    Source source(50);
    TableView* table = makeTable(source);
    const int madeAtStart = source.made;
    // The extra 50 stops each step halfway through a cell, so four cells are partly or fully in
    // view. Step 1 gives -4550 and shows cells 1 to 4; each later step drops one cell and needs
    // one new one.
    for (int step = 1; step <= 40; ++step) table->setContentOffset(Vec2(0.f, -4700.f + 100.f * step + 50.f));
    EXPECT_LE(table->getCellsUsed().size(), 4u);
    EXPECT_LE(source.made - madeAtStart, 1);  // at most the one extra half-visible cell
    EXPECT_GT(source.reused, 30);
    EXPECT_GT(source.recycled, 30);
    // Recycled cells must leave the container; if they stayed, the child count would exceed the
    // number of used cells.
    EXPECT_EQ(table->getContainer()->getChildrenCount(), table->getCellsUsed().size());
}

TEST_F(TableViewTest, PartlyVisibleCellsExistAndEdgesTouchingTheViewDoNot) {
    Source source(10);
    TableView* table = makeTable(source);
    // Cell 0 spans 900 to 1000 and cell 3 spans 600 to 700, so each is half in view.
    table->setContentOffset(Vec2(0.f, -650.f));  // shows content 650 .. 950 from the bottom
    EXPECT_EQ(visibleIndexes(table), (std::vector<ssize_t>{0, 1, 2, 3}));
    // The view now shows 600 to 900. Cell 0 starts at 900 and cell 4 ends at 600; sharing an edge
    // isn't enough to be created.
    table->setContentOffset(Vec2(0.f, -600.f));  // exactly cells 1 to 3
    EXPECT_EQ(visibleIndexes(table), (std::vector<ssize_t>{1, 2, 3}));
}

TEST_F(TableViewTest, CellSizesMayDifferPerIndex) {
    Source source(5);
    // Counted from the top of the 580 high content, cell 0 takes 330 to 580, cell 1 takes 300 to
    // 330 and cell 2 takes 200 to 300.
    source.sizes[0] = Size(200.f, 250.f);
    source.sizes[1] = Size(200.f, 30.f);
    TableView* table = makeTable(source);
    EXPECT_FLOAT_EQ(table->getContentSize().height, 250.f + 30.f + 300.f);
    EXPECT_EQ(visibleIndexes(table), (std::vector<ssize_t>{0, 1, 2}));
    EXPECT_EQ(table->cellAtIndex(1)->getPosition(), Vec2(0.f, 300.f));
    EXPECT_EQ(table->indexForContainerPoint(Vec2(10.f, 310.f)), 1);
    // One unit above the content no cell matches, which is reported as -1 and not as the nearest
    // index.
    EXPECT_EQ(table->indexForContainerPoint(Vec2(10.f, 581.f)), -1);
}

TEST_F(TableViewTest, HorizontalTablesRunLeftToRight) {
    Source source(9, 125.f);
    TableView* table = TableView::create(&source, Size(440.f, 80.f));
    table->setDirection(ScrollView::Direction::HORIZONTAL);
    table->setDelegate(&source);
    table->setPosition(50.f, 500.f);
    scene()->addChild(table);
    table->reloadData();
    EXPECT_EQ(table->getContentSize(), Size(1125.f, 80.f));
    EXPECT_EQ(table->getContentOffset(), Vec2(0.f, 0.f));
    // Cell 3 spans 375 to 500 and the view ends at 440, so it exists although it is cut off.
    EXPECT_EQ(visibleIndexes(table), (std::vector<ssize_t>{0, 1, 2, 3}));
    EXPECT_EQ(table->cellAtIndex(3)->getPosition(), Vec2(375.f, 0.f));

    tap(table->cellAtIndex(2));
    EXPECT_EQ(source.log, "H2 U2 T2 ");
    bot().drag(400.f, 540.f, 100.f, 540.f, 10);
    EXPECT_FLOAT_EQ(table->getContentOffset().x, -300.f);
    bot().advance(3.0);
    // The lower limit is 440 - 1125 = -685. For cell 8, which starts at 1000, to be visible, the
    // glide has to carry the offset from -300 to below -560.
    EXPECT_GE(table->getContentOffset().x, -(1125.f - 440.f));
    EXPECT_EQ(visibleIndexes(table).back(), 8);
}

TEST_F(TableViewTest, TapTouchesTheCellUnderTheFinger) {
    Source source(10);
    TableView* table = makeTable(source);
    tap(table->cellAtIndex(0));
    tap(table->cellAtIndex(2));
    // The highlight ends before the touch is reported, so a handler for the touch sees the cell
    // already back to normal.
    EXPECT_EQ(source.log, "H0 U0 T0 H2 U2 T2 ");
}

TEST_F(TableViewTest, DragUnhighlightsAndTouchesNothing) {
    Source source(10);
    TableView* table = makeTable(source);
    // World y 150 is content y 150 - 100 + 700 = 750, inside cell 2. The press highlights it, and
    // the movement then takes the highlight away without a touched event.
    bot().drag(150.f, 150.f, 150.f, 250.f, 10);
    EXPECT_EQ(source.log, "H2 U2 ");
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -600.f);
}

TEST_F(TableViewTest, ReloadKeepsTheDistanceFromTheTopAndClampsAShorterList) {
    Source source(10);
    TableView* table = makeTable(source);
    table->setContentOffset(Vec2(0.f, -500.f));  // 200 down from the top
    source.count = 20;
    table->reloadData();
    // Twenty cells put the top at 300 - 2000 = -1700; keeping the 200 already scrolled gives
    // -1500, where cells 2 to 4 show.
    EXPECT_FLOAT_EQ(table->getContentOffset().y, 300.f - 2000.f + 200.f);
    EXPECT_EQ(visibleIndexes(table), (std::vector<ssize_t>{2, 3, 4}));
    source.count = 3;
    table->reloadData();
    // Three cells fill the view exactly, leaving 0 as the only resting offset, so the old distance
    // can't be kept.
    EXPECT_FLOAT_EQ(table->getContentOffset().y, 0.f);
    source.count = 1;
    table->reloadData();
    EXPECT_FLOAT_EQ(table->getContentOffset().y, 200.f);  // one short row rests at the top
    EXPECT_EQ(table->cellAtIndex(0)->convertToWorldSpace(Vec2(0.f, 100.f)).y, 400.f);
    source.count = 0;
    table->reloadData();
    EXPECT_TRUE(table->getCellsUsed().empty());
}

TEST_F(TableViewTest, AListCreatedEmptyShowsItsTopWhenItGrowsAndTheViewChanges) {
    Source source(0);
    // The table is built directly because makeTable() would use a larger view and reload at once,
    // while this case needs a small view and no reload before the list has grown.
    TableView* table = TableView::create(&source, Size(80.f, 35.f));
    table->setDelegate(&source);
    scene()->addChild(table);
    source.count = 20;
    table->setViewSize(Size(80.f, 482.f));
    table->reloadData();
    // The top is worked out from the new view height of 482, not from the 35 it was created with.
    EXPECT_FLOAT_EQ(table->getContentOffset().y, 482.f - 2000.f);
    EXPECT_EQ(visibleIndexes(table).front(), 0);
}

TEST_F(TableViewTest, ATableRemovedByItsTouchedCallbackIsSafe) {
    Source source(10);
    source.removeOnTouch = true;
    TableView* table = makeTable(source);
    tap(table->cellAtIndex(0));
    bot().advance(0.1);
    // The touched event is the last entry: after the callback has removed the table, neither the
    // rest of the touch nor the following frames report anything more.
    EXPECT_EQ(source.log, "H0 U0 T0 ");
    EXPECT_TRUE(scene()->getChildren().empty());
}

TEST_F(TableViewTest, UpdateCellAtIndexAsksForThatCellAgain) {
    Source source(10);
    TableView* table = makeTable(source);
    // Opening the table already asked for cells 0 to 2; clearing the record leaves just the
    // requests caused by the updates.
    source.asked.clear();
    table->updateCellAtIndex(1);
    table->updateCellAtIndex(7);  // not visible: nothing to do
    EXPECT_EQ(source.asked, (std::vector<ssize_t>{1}));
    EXPECT_EQ(visibleIndexes(table), (std::vector<ssize_t>{0, 1, 2}));
}

}  // namespace
