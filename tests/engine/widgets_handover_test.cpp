// Presses inside scrolling lists: a drag that begins on a button scrolls the list, a tap
// still presses the button, and buttons elsewhere behave as they always did.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Director.h"
#include "engine/Input.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/ScrollView.h"
#include "engine/TableView.h"
#include "engine/Types.h"
#include "engine_testutil.h"

using namespace engine;

namespace {

constexpr float kThreshold = ScrollView::kTouchMoveThreshold;
constexpr int kTouchId = 7;

// Rows of 100 with one 200 x 80 button centred in each (cell x 100 .. 300, y 10 .. 90).
// A press records "P<row>", a tap on a row (outside its button) "T<row>".
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    Size cellSizeForTable(TableView*) override { return Size(400.f, 100.f); }
    ssize_t numberOfCellsInTableView(TableView*) override { return 10; }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        TableViewCell* cell = table->dequeueCell();
        if (cell) cell->removeAllChildren();
        else cell = TableViewCell::create();
        MenuItem* item = MenuItem::create([this, idx](Ref*) { log += "P" + std::to_string(idx) + " "; });
        item->setContentSize(Size(200.f, 80.f));
        item->setPosition(200.f, 50.f);
        Menu* menu = Menu::create({item});
        menu->setPosition(0.f, 0.f);
        cell->addChild(menu);
        return cell;
    }
    void tableCellTouched(TableView*, TableViewCell* cell) override { log += "T" + std::to_string(cell->getIdx()) + " "; }

    std::string log;
};

class HandOverTest : public engine_test::Stage {
protected:
    // A 400 x 300 list at (100, 100), opened at its top: row 0 fills y 300 .. 400 on screen,
    // row 1 200 .. 300, row 2 100 .. 200; the buttons span x 200 .. 400.
    TableView* makeList() {
        TableView* table = TableView::create(&rows_, Size(400.f, 300.f));
        table->setDirection(ScrollView::Direction::VERTICAL);
        table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        table->setDelegate(&rows_);
        table->setPosition(100.f, 100.f);
        scene()->addChild(table);
        table->reloadData();
        return table;
    }

    MenuItem* buttonOfRow(TableView* table, ssize_t idx) {
        TableViewCell* cell = table->cellAtIndex(idx);
        if (!cell || cell->getChildren().empty() || cell->getChildren()[0]->getChildren().empty()) return nullptr;
        return dynamic_cast<MenuItem*>(cell->getChildren()[0]->getChildren()[0]);
    }

    static EventDispatcher* input() { return Director::getInstance()->getEventDispatcher(); }

    // The centre of a button wholly inside the view, and its row (-1 when there is none).
    std::pair<Vec2, ssize_t> buttonInView(TableView* table) {
        for (ssize_t idx = 0; idx < 10; ++idx) {
            MenuItem* button = buttonOfRow(table, idx);
            if (!button) continue;
            const Rect box = button->rect();
            if (box.getMinY() >= 100.f && box.getMaxY() <= 400.f) return {Vec2(box.getMidX(), box.getMidY()), idx};
        }
        return {Vec2::ZERO, -1};
    }

    Rows rows_;
};

constexpr float kTop = -700.f;  // the list's offset at its top

TEST_F(HandOverTest, GesturesStartingOnAButtonInAVerticalList) {
    struct Case {
        const char* name;
        Vec2 from, to;
        const char* log;   // what the rows heard
        float scrolled;    // how far the content moved up, at least (at most this + threshold)
    };
    const Case cases[] = {
        {"tap-like wobble", Vec2(300.f, 150.f), Vec2(300.f, 150.f + kThreshold - 2.f), "P2 ", 0.f},
        {"sideways on the button", Vec2(250.f, 150.f), Vec2(350.f, 156.f), "P2 ", 0.f},
        {"sideways off the button", Vec2(250.f, 150.f), Vec2(450.f, 150.f), "", 0.f},
        {"up the list", Vec2(300.f, 150.f), Vec2(300.f, 350.f), "", 200.f - kThreshold},
        {"diagonally", Vec2(250.f, 150.f), Vec2(350.f, 250.f), "", 100.f - kThreshold},
        {"a short drag ending on the button", Vec2(300.f, 120.f), Vec2(300.f, 120.f + 3.f * kThreshold), "",
         2.f * kThreshold},
    };
    TableView* table = makeList();
    for (const Case& c : cases) {
        table->setContentOffset(Vec2(0.f, kTop));
        rows_.log.clear();
        bot().drag(c.from.x, c.from.y, c.to.x, c.to.y, 10);
        const float moved = table->getContentOffset().y - kTop;
        EXPECT_EQ(rows_.log, c.log) << c.name;
        EXPECT_GE(moved, c.scrolled - 0.01f) << c.name;
        EXPECT_LE(moved, c.scrolled + (c.scrolled > 0.f ? kThreshold : 0.f) + 0.01f) << c.name;
        bot().advance(2.0);  // any glide ends before the next case
    }
}

TEST_F(HandOverTest, TheButtonIsPressedUntilTheDragBecomesAScrollThenReleasedWithoutFiring) {
    TableView* table = makeList();
    MenuItem* button = buttonOfRow(table, 2);
    ASSERT_NE(button, nullptr);

    input()->touchBegan(kTouchId, Vec2(300.f, 150.f));
    EXPECT_TRUE(button->isSelected());
    input()->touchMoved(kTouchId, Vec2(300.f, 150.f + kThreshold / 2.f));
    EXPECT_TRUE(button->isSelected());
    EXPECT_FALSE(table->isDragging());
    EXPECT_FLOAT_EQ(table->getContentOffset().y, kTop);

    // Just past the threshold: the list takes over where the finger is, without a jump.
    input()->touchMoved(kTouchId, Vec2(300.f, 150.f + kThreshold + 1.f));
    EXPECT_FALSE(button->isSelected());
    EXPECT_TRUE(table->isDragging());
    EXPECT_FLOAT_EQ(table->getContentOffset().y, kTop + 1.f);

    // From there the content follows the finger one for one, also back over the button.
    input()->touchMoved(kTouchId, Vec2(300.f, 150.f + kThreshold + 61.f));
    EXPECT_FLOAT_EQ(table->getContentOffset().y, kTop + 61.f);
    input()->touchMoved(kTouchId, Vec2(300.f, 150.f + kThreshold + 31.f));
    EXPECT_FLOAT_EQ(table->getContentOffset().y, kTop + 31.f);
    EXPECT_FALSE(button->isSelected());
    input()->touchEnded(kTouchId, Vec2(300.f, 150.f + kThreshold + 31.f));
    EXPECT_EQ(rows_.log, "");
    EXPECT_FALSE(table->isDragging());
}

TEST_F(HandOverTest, AFlungListGlidesOnAfterTheFingerLiftsAndStaysInRange) {
    TableView* table = makeList();
    bot().drag(300.f, 120.f, 300.f, 380.f, 6);
    EXPECT_TRUE(table->isScrolling());
    const float released = table->getContentOffset().y;
    bot().advance(3.0);
    EXPECT_FALSE(table->isScrolling());
    EXPECT_GT(table->getContentOffset().y, released);
    EXPECT_LE(table->getContentOffset().y, 0.f);
    EXPECT_EQ(rows_.log, "");
}

TEST_F(HandOverTest, TapsStillPressButtonsAndTouchTheRowsAroundThem) {
    TableView* table = makeList();
    tap(buttonOfRow(table, 2));
    bot().tap(150.f, 250.f);  // row 1, beside its button
    tap(buttonOfRow(table, 0));
    EXPECT_EQ(rows_.log, "P2 T1 P0 ");
    EXPECT_FLOAT_EQ(table->getContentOffset().y, kTop);
}

TEST_F(HandOverTest, AHorizontalListTakesOnlySidewaysDrags) {
    int presses = 0;
    Node* content = Node::create();
    content->setContentSize(Size(1200.f, 300.f));
    MenuItem* item = MenuItem::create([&presses](Ref*) { ++presses; });
    item->setContentSize(Size(200.f, 200.f));
    item->setPosition(200.f, 150.f);  // screen x 200 .. 400, y 150 .. 350
    Menu* menu = Menu::create({item});
    menu->setPosition(0.f, 0.f);
    content->addChild(menu);
    ScrollView* view = ScrollView::create(Size(400.f, 300.f), content);
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    view->setPosition(100.f, 100.f);
    scene()->addChild(view);

    bot().drag(300.f, 200.f, 300.f, 300.f, 10);  // across the scroll direction, on the button
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(view->getContentOffset(), Vec2::ZERO);

    bot().drag(350.f, 200.f, 250.f, 200.f, 10);  // along it
    EXPECT_EQ(presses, 1);
    EXPECT_GE(view->getContentOffset().x, -100.f - 0.01f);
    EXPECT_LE(view->getContentOffset().x, -100.f + kThreshold + 0.01f);
}

TEST_F(HandOverTest, ButtonsOutsideScrollViewsKeepTheirPress) {
    TableView* table = makeList();
    int presses = 0;
    // In front of the list but not inside it, and one elsewhere on the screen.
    MenuItem* over = MenuItem::create([&presses](Ref*) { ++presses; });
    over->setContentSize(Size(200.f, 200.f));
    over->setPosition(300.f, 200.f);  // y 100 .. 300, over rows 1 and 2
    MenuItem* away = MenuItem::create([&presses](Ref*) { presses += 10; });
    away->setContentSize(Size(200.f, 200.f));
    away->setPosition(300.f, 800.f);
    Menu* menu = Menu::create({over, away});
    menu->setPosition(0.f, 0.f);
    scene()->addChild(menu);

    bot().drag(300.f, 120.f, 300.f, 280.f, 10);  // a long drag that stays on the button
    EXPECT_EQ(presses, 1);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, kTop);
    EXPECT_FALSE(table->isScrolling());

    bot().drag(300.f, 720.f, 300.f, 880.f, 10);
    EXPECT_EQ(presses, 11);
    bot().drag(300.f, 800.f, 300.f, 1000.f, 10);  // lifted off the button
    EXPECT_EQ(presses, 11);
    EXPECT_FALSE(away->isSelected());
    EXPECT_EQ(rows_.log, "");
}

TEST_F(HandOverTest, HiddenButtonsStayOutOfReachOfDragsToo) {
    testsupport::TouchCounter behind(scene());
    TableView* table = makeList();
    table->setContentOffset(Vec2(0.f, kTop + 50.f));  // row 3's button spans y 60 .. 140
    ASSERT_NE(buttonOfRow(table, 3), nullptr);

    bot().drag(300.f, 80.f, 300.f, 280.f, 10);  // begins on its hidden half, below the view
    EXPECT_EQ(rows_.log, "");
    EXPECT_EQ(behind.began, 1);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, kTop + 50.f);

    bot().drag(300.f, 120.f, 300.f, 280.f, 10);  // its visible half
    EXPECT_EQ(rows_.log, "");
    EXPECT_GT(table->getContentOffset().y, kTop + 50.f);
}

TEST_F(HandOverTest, ADisabledListLeavesThePressToTheButton) {
    TableView* table = makeList();
    table->setTouchEnabled(false);
    bot().drag(300.f, 120.f, 300.f, 180.f, 10);
    EXPECT_EQ(rows_.log, "P2 ");
    EXPECT_FLOAT_EQ(table->getContentOffset().y, kTop);
}

// Touches on a list in motion: the first one stops it and is no press.
TEST_F(HandOverTest, ATouchOnAMovingListStopsItWherePressingNothingAndSettlesOnRelease) {
    struct Case {
        const char* name;
        std::function<void(TableView*)> start;  // sets the content moving
        bool settles;  // beyond an end when stopped: back in range after the release
    };
    const Case cases[] = {
        {"gliding after a fling", [this](TableView*) { bot().drag(150.f, 120.f, 150.f, 380.f, 6); }, false},
        {"springing back from beyond the top", [this](TableView*) { bot().drag(150.f, 300.f, 150.f, 200.f, 10); },
         true},
        {"running an animated offset", [](TableView* table) { table->setContentOffset(Vec2(0.f, kTop + 250.f), true); },
         false},
    };
    TableView* table = makeList();
    for (const Case& c : cases) {
        table->setContentOffset(Vec2(0.f, kTop));
        rows_.log.clear();
        c.start(table);
        bot().advance(2.0 / 60.0);
        ASSERT_TRUE(table->isScrolling()) << c.name;
        const float stoppedAt = table->getContentOffset().y;
        const auto [point, row] = buttonInView(table);
        ASSERT_GE(row, 0) << c.name;
        MenuItem* button = buttonOfRow(table, row);

        input()->touchBegan(kTouchId, point);
        EXPECT_FALSE(table->isScrolling()) << c.name;
        EXPECT_TRUE(table->didTouchStopScrolling()) << c.name;
        EXPECT_FALSE(button->isSelected()) << c.name;
        bot().advance(0.5);  // held still: the content waits under the finger
        EXPECT_FLOAT_EQ(table->getContentOffset().y, stoppedAt) << c.name;
        input()->touchEnded(kTouchId, point);
        bot().advance(1.0);
        EXPECT_EQ(rows_.log, "") << c.name;
        EXPECT_FALSE(table->isScrolling()) << c.name;
        const float rests = c.settles ? table->clampedOffset(Vec2(0.f, stoppedAt)).y : stoppedAt;
        EXPECT_FLOAT_EQ(table->getContentOffset().y, rests) << c.name;

        // At rest the same button presses again.
        const auto [again, sameRow] = buttonInView(table);
        ASSERT_GE(sameRow, 0) << c.name;
        bot().tap(again.x, again.y);
        EXPECT_EQ(rows_.log, "P" + std::to_string(sameRow) + " ") << c.name;
        EXPECT_FALSE(table->didTouchStopScrolling()) << c.name;
    }
}

TEST_F(HandOverTest, ATapOnAGlidingListStopsItAtOnceAndTheNextTapPresses) {
    TableView* table = makeList();
    bot().drag(150.f, 120.f, 150.f, 380.f, 6);
    bot().advance(0.1);
    ASSERT_TRUE(table->isScrolling());
    const float before = table->getContentOffset().y;
    const auto [point, row] = buttonInView(table);
    ASSERT_GE(row, 0);

    bot().tap(point.x, point.y);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, before);
    EXPECT_FALSE(table->isScrolling());
    bot().tap(150.f, point.y);  // beside the button: the row hears it now the list rests
    bot().tap(point.x, point.y);
    EXPECT_EQ(rows_.log, "T" + std::to_string(row) + " P" + std::to_string(row) + " ");
    EXPECT_FLOAT_EQ(table->getContentOffset().y, before);
}

TEST_F(HandOverTest, ATouchThatStopsAGlideTouchesNoRowAndCanDragOnAtOnce) {
    TableView* table = makeList();
    bot().drag(150.f, 120.f, 150.f, 380.f, 6);
    bot().advance(0.1);
    ASSERT_TRUE(table->isScrolling());
    const float stoppedAt = table->getContentOffset().y;
    const auto [point, row] = buttonInView(table);
    ASSERT_GE(row, 0);

    bot().tap(150.f, point.y);  // on the row beside its button
    EXPECT_EQ(rows_.log, "");

    // Set moving again and caught on a button, the finger drags the list itself: no
    // hand-over lag behind the finger, as with any touch the list has from the start.
    table->setContentOffset(Vec2(0.f, stoppedAt - 200.f), true);
    bot().advance(1.0 / 60.0);
    ASSERT_TRUE(table->isScrolling());
    const float caughtAt = table->getContentOffset().y;
    const auto [onButton, buttonRow] = buttonInView(table);
    ASSERT_GE(buttonRow, 0);
    input()->touchBegan(kTouchId, onButton);
    input()->touchMoved(kTouchId, onButton + Vec2(0.f, 40.f));
    EXPECT_TRUE(table->isDragging());
    EXPECT_FLOAT_EQ(table->getContentOffset().y, caughtAt + 40.f);
    input()->touchEnded(kTouchId, onButton + Vec2(0.f, 40.f));
    bot().advance(2.0);
    EXPECT_EQ(rows_.log, "");
}

TEST_F(HandOverTest, WhatLiesOutsideAMovingListKeepsItsTouches) {
    testsupport::TouchCounter behind(scene());
    TableView* table = makeList();
    int presses = 0;
    MenuItem* away = MenuItem::create([&presses](Ref*) { ++presses; });
    away->setContentSize(Size(200.f, 200.f));
    away->setPosition(300.f, 800.f);
    Menu* menu = Menu::create({away});
    menu->setPosition(0.f, 0.f);
    scene()->addChild(menu);

    bot().drag(150.f, 120.f, 150.f, 380.f, 6);
    ASSERT_TRUE(table->isScrolling());
    tap(away);                // a button elsewhere
    bot().tap(300.f, 50.f);   // below the view, where row buttons hide
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(behind.began, 1);
    EXPECT_TRUE(table->isScrolling());

    // A list that takes no touches neither stops nor keeps its buttons from the finger.
    table->setTouchEnabled(false);
    const auto [point, row] = buttonInView(table);
    ASSERT_GE(row, 0);
    bot().tap(point.x, point.y);
    EXPECT_TRUE(table->isScrolling());
    EXPECT_EQ(rows_.log, "P" + std::to_string(row) + " ");
}

// The dispatcher's part, with bare listeners: a child node's listener hands its touch to
// the nearest ancestor that accepts it.
class DispatcherHandOverTest : public engine_test::Stage {
protected:
    struct Probe {
        RefPtr<EventListenerTouchOneByOne> listener;
        std::string log;
        bool accept = true;
    };

    // A full-screen node with a listener that claims every touch and logs what it hears.
    Node* addNode(Node* parent, Probe& probe, bool offerable) {
        Node* node = Node::create();
        node->setContentSize(Size(640.f, 1136.f));
        parent->addChild(node);
        probe.listener = EventListenerTouchOneByOne::create();
        probe.listener->setSwallowTouches(false);
        probe.listener->onTouchBegan = [&probe](Touch*, Event*) {
            probe.log += "B";
            return true;
        };
        probe.listener->onTouchMoved = [&probe](Touch*, Event*) { probe.log += "M"; };
        probe.listener->onTouchEnded = [&probe](Touch*, Event*) { probe.log += "E"; };
        probe.listener->onTouchCancelled = [&probe](Touch*, Event*) { probe.log += "C"; };
        if (offerable)
            probe.listener->onTouchHandedOver = [&probe](Touch*, Event*) {
                probe.log += "H";
                return probe.accept;
            };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(probe.listener, node);
        return node;
    }
};

TEST_F(DispatcherHandOverTest, TheNearestAcceptingAncestorTakesTheTouchAndTheGiverIsCancelled) {
    Probe outer, refusing, plain, sibling, giver;
    Node* top = addNode(scene(), outer, true);
    Node* middle = addNode(top, refusing, true);
    Node* bare = addNode(middle, plain, false);  // an ancestor that cannot take touches over
    addNode(bare, sibling, true);                // not an ancestor of the giver
    addNode(bare, giver, false);                 // front-most
    refusing.accept = false;
    EventDispatcher* input = Director::getInstance()->getEventDispatcher();

    // Claimed by everyone (no listener swallows): the ancestors already follow the touch, so
    // none is offered it.
    RefPtr<Touch> touch;
    giver.listener->onTouchMoved = [&](Touch* t, Event*) {
        giver.log += "M";
        touch = t;
    };
    input->touchBegan(kTouchId, Vec2(10.f, 10.f));
    input->touchMoved(kTouchId, Vec2(10.f, 20.f));
    ASSERT_TRUE(touch);
    EXPECT_FALSE(input->handOverTouch(touch.get(), giver.listener.get()));
    EXPECT_EQ(refusing.log, "BM");
    EXPECT_EQ(outer.log, "BM");
    input->touchEnded(kTouchId, Vec2(10.f, 30.f));
    EXPECT_FALSE(input->handOverTouch(touch.get(), giver.listener.get()));  // the touch has ended
    EXPECT_EQ(giver.log, "BME");

    // The giver alone claims this one (it swallows): the outer listener takes it over.
    for (Probe* p : {&outer, &refusing, &plain, &sibling, &giver}) p->log.clear();
    giver.listener->setSwallowTouches(true);
    giver.listener->onTouchMoved = [&](Touch* t, Event*) {
        giver.log += "M";
        EXPECT_TRUE(Director::getInstance()->getEventDispatcher()->handOverTouch(t, giver.listener.get()));
        EXPECT_FALSE(Director::getInstance()->getEventDispatcher()->handOverTouch(t, giver.listener.get()));
    };
    input->touchBegan(kTouchId, Vec2(10.f, 10.f));
    input->touchMoved(kTouchId, Vec2(10.f, 20.f));  // handed over here
    input->touchMoved(kTouchId, Vec2(10.f, 30.f));
    input->touchEnded(kTouchId, Vec2(10.f, 30.f));
    EXPECT_EQ(giver.log, "BMC");
    EXPECT_EQ(refusing.log, "H");
    EXPECT_EQ(outer.log, "HME");
    EXPECT_EQ(sibling.log, "");
    EXPECT_EQ(plain.log, "");
}

}  // namespace
