/*
 * Checks a scroll bar tied to a table: the slider's length and position follow the table's
 * content, and dragging or tapping the bar scrolls the table. The table's content offset is the
 * state they share. The bar picks up changes to it on the next frame, so the tests advance one
 * frame after altering the table and before reading the slider. Most expectations use 12 rows,
 * 1200 units of content in a 600 view, where offsets run from -600 (top shown) to 0 (bottom
 * shown).
 */
#include <gtest/gtest.h>

#include "game/widgets/ScrollBar.h"
#include "widgets_testutil.h"

using namespace engine;

namespace {

// Rows of 100 in a 400 x 600 view.
class Rows : public TableViewDataSource {
public:
    explicit Rows(ssize_t n) : count(n) {}
    Size cellSizeForTable(TableView*) override { return Size(400.f, 100.f); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t) override {
        // A cell that has scrolled out of view is reused if there is one; the rows have no
        // content, so nothing needs resetting.
        TableViewCell* cell = table->dequeueCell();
        return cell ? cell : TableViewCell::create();
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }
    // Changing the count has no effect on the table until reloadData asks for it again.
    ssize_t count;
};

class ScrollBarTest : public widgets_game_test::Stage {
protected:
    // The table at (100, 200); the bar's middle at (88, 500), 12 wide, just left of it
    // unless `overlap` puts it over the table's left edge as the level list does.
    void build(ssize_t rows, bool overlap = false) {
        rows_.count = rows;
        table_ = TableView::create(&rows_, Size(400.f, 600.f));
        table_->setDirection(ScrollView::Direction::VERTICAL);
        table_->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        table_->setPosition(100.f, 200.f);
        layer()->addChild(table_);
        table_->reloadData();
        bar_ = ScrollBar::create("bar_bg.png", "bar_button.png", table_, SclBarVertical);
        ASSERT_NE(bar_, nullptr);
        bar_->setPosition(overlap ? 100.f : 88.f, 500.f);
        bar_->SetWidth(12);
        layer()->addChild(bar_);
        // One frame lets the bar measure the freshly loaded table before a test reads its slider.
        bot().advance(1.0 / 60.0);
    }
    float sliderY() const { return bar_->getSlider()->getPositionY(); }
    float sliderLength() const { return bar_->getSlider()->getContentSize().height; }
    float offset() const { return table_->getContentOffset().y; }
    void setOffset(float y) {
        table_->setContentOffset(Vec2(0.f, y));
        bot().advance(1.0 / 60.0);
    }

    // The table keeps a pointer to this source, so it is a fixture member and not a local of
    // build.
    Rows rows_{0};
    TableView* table_ = nullptr;
    ScrollBar* bar_ = nullptr;
};

TEST_F(ScrollBarTest, SliderLengthAndVisibilityFollowTheContent) {
    struct Case {
        ssize_t rows;  // content = rows x 100 in a 600 view
        bool shown;
        float length;
    };
    // The slider's length is the view's share of the content times the track: 600 x 600 / 1200 =
    // 300. Content no taller than the view hides the bar.
    const Case cases[] = {
        {12, true, 300.f},   // half the content visible
        {60, true, 60.f},    // 600 x 0.1 = 60, above the minimum 48
        {120, true, 48.f},   // 30 raised to four times the width
        {6, false, 0.f},     // fits exactly
        {4, false, 0.f},
    };
    for (const Case& c : cases) {
        build(c.rows);
        EXPECT_EQ(bar_->isVisible(), c.shown) << c.rows;
        if (c.shown) {
            EXPECT_FLOAT_EQ(sliderLength(), c.length) << c.rows;
        }
        EXPECT_EQ(bar_->getTrack()->getContentSize(), Size(12.f, 600.f));
        EXPECT_EQ(bar_->getTrack()->getPosition(), Vec2(6.f, 0.f));
        EXPECT_FLOAT_EQ(bar_->getSlider()->getContentSize().width, 12.f);
        EXPECT_FLOAT_EQ(bar_->getSlider()->getPositionX(), 6.f);
        // Removing the table and bar keeps the next round's pair from overlapping them; the
        // fixture's pointers are not used again until build replaces them.
        layer()->removeAllChildren();
    }
}

// A slider of 300 in a track of 600 can travel 300, so its centre runs from 150 at offset -600 to
// -150 at offset 0, measured from the track's middle.
TEST_F(ScrollBarTest, SliderEndsMatchTheContentEnds) {
    build(12);
    EXPECT_FLOAT_EQ(offset(), -600.f);
    EXPECT_FLOAT_EQ(sliderY(), 150.f);
    setOffset(0.f);
    EXPECT_FLOAT_EQ(sliderY(), -150.f);
    setOffset(-300.f);
    EXPECT_FLOAT_EQ(sliderY(), 0.f);
}

TEST_F(ScrollBarTest, ContentChangesAreNoticedOnTheNextFrame) {
    build(4);
    EXPECT_FALSE(bar_->isVisible());
    rows_.count = 60;
    table_->reloadData();
    bot().advance(1.0 / 60.0);
    EXPECT_TRUE(bar_->isVisible());
    EXPECT_FLOAT_EQ(sliderLength(), 60.f);
    // A slider of 60 leaves 540 of travel, so its highest centre is 540 / 2 = 270.
    EXPECT_FLOAT_EQ(sliderY(), 270.f);  // top of the content shown
}

// The content can move 600 while the slider can move 300, hence the factor of 2: dragging up by
// 100 takes the offset from -300 to -500. The finger starts at x = 94, the middle of the bar.
TEST_F(ScrollBarTest, DraggingTheSliderScrollsTheTableTwiceAsFar) {
    build(12);
    setOffset(-300.f);
    bot().drag(94.f, 500.f, 94.f, 600.f, 5);
    EXPECT_FLOAT_EQ(offset(), -500.f);
    EXPECT_FALSE(bar_->isDragging());
    bot().advance(1.0 / 60.0);
    EXPECT_FLOAT_EQ(sliderY(), 100.f);
}

TEST_F(ScrollBarTest, DraggingBeyondTheTrackStopsAtTheEnd) {
    build(12);
    setOffset(-300.f);
    // The finger moves 400 although the slider has just 150 left above it. The offset stops at
    // -600 without overshooting.
    bot().drag(94.f, 500.f, 94.f, 900.f, 8);
    EXPECT_FLOAT_EQ(offset(), -600.f);
    bot().drag(94.f, 650.f, 94.f, 100.f, 8);
    EXPECT_FLOAT_EQ(offset(), 0.f);
}

// The slider edge facing the tap moves to the touched point. Tapping 250 puts the upper edge
// there, so the centre is 100 and the offset -500. The slider then covers -50 to 250, and a tap at
// -200 moves its lower edge, giving centre -50 and offset -200.
TEST_F(ScrollBarTest, TappingTheTrackJumpsTheSliderEdgeToThePoint) {
    build(12);
    setOffset(0.f);  // slider at the bottom: -300 .. 0
    bot().tap(94.f, 500.f + 250.f);
    EXPECT_FLOAT_EQ(offset(), -500.f);
    bot().advance(1.0 / 60.0);
    EXPECT_FLOAT_EQ(sliderY() + sliderLength() / 2.f, 250.f);  // upper edge at the point

    bot().tap(94.f, 500.f - 200.f);  // below the middle: the lower edge goes there
    bot().advance(1.0 / 60.0);
    EXPECT_FLOAT_EQ(sliderY() - sliderLength() / 2.f, -200.f);
    EXPECT_FLOAT_EQ(offset(), -200.f);
}

TEST_F(ScrollBarTest, TouchesBesideTheTrackAreNotTaken) {
    build(12);
    setOffset(-300.f);
    // The bar covers 88 to 100 across and 200 to 800 up, so this tap is too far left and the next
    // one too high. Both also miss the table.
    bot().tap(60.f, 750.f);
    bot().tap(94.f, 850.f);  // above the track's end
    EXPECT_FLOAT_EQ(offset(), -300.f);
}

TEST_F(ScrollBarTest, HiddenBarIgnoresTouches) {
    // Five rows are 500 high and fit the view, so the bar is hidden; the tap goes where its track
    // would be.
    build(5);
    const float before = offset();
    bot().tap(94.f, 750.f);
    EXPECT_FLOAT_EQ(offset(), before);
}

TEST_F(ScrollBarTest, BouncingLeavesTheSliderAtTheEnd) {
    build(12);
    EXPECT_FLOAT_EQ(sliderY(), 150.f);
    // Pull the content's top down past its end: the table rubber-bands to -650.
    bot().drag(300.f, 600.f, 300.f, 500.f, 10);
    EXPECT_LT(offset(), -600.f);
    EXPECT_FLOAT_EQ(sliderY(), 150.f);
    bot().advance(1.0);
    EXPECT_FLOAT_EQ(offset(), -600.f);
    EXPECT_FLOAT_EQ(sliderY(), 150.f);
}

// The bar lies over the table's left edge, so x = 106 hits both. Were the table to follow the
// finger as well, the content would also shift by the finger's 100 and the offset would miss -500.
// Table scrolling has to work again once the bar is released, which the last drag proves.
TEST_F(ScrollBarTest, TableUnderTheBarDoesNotScrollWithTheSameFinger) {
    build(12, true);
    setOffset(-300.f);
    bot().drag(106.f, 500.f, 106.f, 600.f, 5);
    EXPECT_FLOAT_EQ(offset(), -500.f);
    bot().advance(1.0);
    EXPECT_FLOAT_EQ(offset(), -500.f);  // no glide either
    EXPECT_TRUE(table_->isTouchEnabled());
    bot().drag(300.f, 500.f, 300.f, 550.f, 5);  // the table itself still scrolls
    EXPECT_FLOAT_EQ(offset(), -450.f);
}

TEST_F(ScrollBarTest, MissingPicturesOrTableGiveNull) {
    // Provides a valid table, so each null below is due to the one argument that is missing.
    build(12);
    EXPECT_EQ(ScrollBar::create("no_such.png", "bar_button.png", table_, SclBarVertical), nullptr);
    EXPECT_EQ(ScrollBar::create("bar_bg.png", nullptr, table_, SclBarVertical), nullptr);
    EXPECT_EQ(ScrollBar::create("bar_bg.png", "bar_button.png", nullptr, SclBarVertical), nullptr);
}

}  // namespace
