/*
 * Drives a 200 by 300 scroll view over a red content layer with simulated touches and time, then
 * checks where the content rests, who receives a touch and what is drawn. An offset is the
 * container's position inside the view, so for tall content it runs from view height minus content
 * height, which shows the top, up to 0, which shows the bottom. A typical test builds the view
 * through the fixture, sets a starting offset, acts through bot() and reads the offset back.
 * Glides, springs and animations progress only as bot().advance() lets time pass.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/ScrollView.h"
#include "engine/Types.h"
#include "engine_testutil.h"

using namespace engine;

namespace {

// The count is compared with zero and not with an exact number, so the tests don't depend on how
// many notifications one drag produces.
class ScrollCounter : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    int scrolls = 0;
};

class ScrollViewTest : public engine_test::Stage {
protected:
    // A 200 x 300 view at (100, 100) on a 200 x 900 red content layer.
    ScrollView* makeView(float contentHeight = 900.f) {
        // The clipping test recognises the content by this pure red, so a change of colour here
        // has to be matched there.
        LayerColor* content = LayerColor::create(Color4B(255, 0, 0, 255), 200.f, contentHeight);
        ScrollView* view = ScrollView::create(Size(200.f, 300.f), content);
        // The sideways drag test depends on this: with another direction the same drag could move
        // the content along x.
        view->setDirection(ScrollView::Direction::VERTICAL);
        view->setPosition(100.f, 100.f);
        scene()->addChild(view);
        return view;
    }
};

TEST_F(ScrollViewTest, OffsetIsTheContainerPositionAndItsEndsShowTopAndBottom) {
    ScrollView* view = makeView();
    EXPECT_EQ(view->getContentSize(), Size(200.f, 900.f));
    EXPECT_EQ(view->getViewSize(), Size(200.f, 300.f));
    // The lower end is 300 - 900 = -600. There is no play in x because content and view are both
    // 200 wide.
    EXPECT_EQ(view->minContainerOffset(), Vec2(0.f, -600.f));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0.f, 0.f));

    // At this offset the content's top lies at world y 100 - 600 + 900 = 400, which is the view's
    // position plus its height.
    view->setContentOffset(Vec2(0.f, -600.f));
    EXPECT_EQ(view->getContainer()->getPosition(), Vec2(0.f, -600.f));
    // The content's top edge meets the view's top edge.
    EXPECT_FLOAT_EQ(view->getContainer()->convertToWorldSpace(Vec2(0.f, 900.f)).y, 400.f);
    view->setContentOffset(Vec2(0.f, 0.f));
    EXPECT_FLOAT_EQ(view->getContainer()->convertToWorldSpace(Vec2(0.f, 0.f)).y, 100.f);
}

// On an axis where the content is larger than the view, the range is view minus content up to 0.
// Where it is smaller, a single resting point remains: 300 - 100 = 200 vertically, 0 horizontally.
TEST_F(ScrollViewTest, RestingRangeKeepsShortContentAtTheTopLeft) {
    struct Case {
        Size content;
        Vec2 asked;
        Vec2 rests;
    };
    // The 500 wide case stops at 200 - 500 = -300 although the view scrolls vertically: the
    // direction doesn't switch off the range of the other axis.
    const Case cases[] = {
        {Size(200.f, 900.f), Vec2(0.f, 50.f), Vec2(0.f, 0.f)},
        {Size(200.f, 900.f), Vec2(0.f, -700.f), Vec2(0.f, -600.f)},
        {Size(200.f, 900.f), Vec2(0.f, -250.f), Vec2(0.f, -250.f)},
        {Size(200.f, 100.f), Vec2(0.f, 0.f), Vec2(0.f, 200.f)},   // short: top-aligned
        {Size(500.f, 300.f), Vec2(-400.f, 0.f), Vec2(-300.f, 0.f)},
        {Size(50.f, 300.f), Vec2(30.f, 0.f), Vec2(0.f, 0.f)},     // narrow: left-aligned
    };
    ScrollView* view = makeView();
    for (const Case& c : cases) {
        // One view serves the whole table of cases, so the size must be set before the query that
        // depends on it.
        view->setContentSize(c.content);
        EXPECT_EQ(view->clampedOffset(c.asked), c.rests) << c.content.width << "x" << c.content.height;
    }
}

TEST_F(ScrollViewTest, DragMovesTheContentWithTheFingerThenDeceleratesWithinRange) {
    ScrollView* view = makeView();
    ScrollCounter counter;
    view->setDelegate(&counter);
    view->setContentOffset(Vec2(0.f, -600.f));
    // Setting the offset may itself notify the delegate; clearing the count leaves only what the
    // drag reports.
    counter.scrolls = 0;

    // Ten steps carry the finger up by 100, and the offset goes from -600 to -500: the distance
    // used up by the touch threshold is not lost.
    bot().drag(200.f, 200.f, 200.f, 300.f, 10);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -500.f);
    EXPECT_GT(counter.scrolls, 0);
    EXPECT_TRUE(view->isScrolling());  // released while moving: it glides on

    // Three seconds must be enough for the glide to end. The exact resting place is left open, and
    // 0 is allowed because the glide may reach the end of the range.
    bot().advance(3.0);
    EXPECT_FALSE(view->isScrolling());
    EXPECT_GT(view->getContentOffset().y, -500.f);
    EXPECT_LE(view->getContentOffset().y, 0.f);
}

TEST_F(ScrollViewTest, MovementWithinTheThresholdDoesNotScroll) {
    ScrollView* view = makeView();
    // Halfway through the range the content could move either way, so an unchanged offset can't be
    // the result of clamping.
    view->setContentOffset(Vec2(0.f, -300.f));
    bot().drag(200.f, 200.f, 200.f, 200.f + ScrollView::kTouchMoveThreshold - 1.f, 4);
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -300.f);
}

// Beyond an end the content follows at half the finger's distance: a pull of 100 from -600 gives
// -650, not -700. The offset outside the range lasts only until the spring has had time to run.
TEST_F(ScrollViewTest, DraggingPastAnEndRubberBandsAndSpringsBack) {
    ScrollView* view = makeView();
    view->setContentOffset(Vec2(0.f, -600.f));
    bot().drag(200.f, 300.f, 200.f, 200.f, 10);  // pulls the top further down
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -650.f);
    bot().advance(1.0);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -600.f);
}

TEST_F(ScrollViewTest, WithoutBounceTheOffsetStopsAtTheEnd) {
    ScrollView* view = makeView();
    view->setBounceable(false);
    view->setContentOffset(Vec2(0.f, -600.f));
    bot().drag(200.f, 300.f, 200.f, 150.f, 10);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -600.f);
    // With bouncing off, an offset set from code is limited as well: 80 lies above the maximum, so
    // it becomes 0.
    view->setContentOffset(Vec2(0.f, 80.f));
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 0.f);
}

TEST_F(ScrollViewTest, DirectionFiltersTheOtherAxis) {
    ScrollView* view = makeView();
    view->setContentOffset(Vec2(0.f, -300.f));
    bot().drag(150.f, 200.f, 250.f, 200.f, 5);  // sideways only
    // The gesture still counts as a move, although none of its 100 units reach the offset.
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_EQ(view->getContentOffset(), Vec2(0.f, -300.f));
}

TEST_F(ScrollViewTest, AnimatedOffsetArrivesAfterTheBounceDuration) {
    ScrollView* view = makeView();
    view->setContentOffset(Vec2(0.f, -600.f));
    // An animated call leaves the offset alone until time passes; one frame later it must lie
    // strictly between start and target.
    view->setContentOffset(Vec2(0.f, -100.f), true);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -600.f);
    bot().advance(1.0 / 60.0);
    EXPECT_GT(view->getContentOffset().y, -600.f);
    EXPECT_LT(view->getContentOffset().y, -100.f);
    // The extra 0.05 seconds keeps the check from depending on which frame completes the
    // animation.
    bot().advance(ScrollView::kBounceDuration + 0.05);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -100.f);
}

TEST_F(ScrollViewTest, TouchesInsideAreSwallowedUnlessAskedOtherwiseAndOutsideOnesPassOn) {
    testsupport::TouchCounter behind(scene());
    ScrollView* view = makeView();
    tap(view);
    EXPECT_EQ(behind.began, 0);
    // This point lies outside the view, which covers x 100 to 300 and y 100 to 400.
    bot().tap(500.f, 800.f);
    EXPECT_EQ(behind.began, 1);
    view->setSwallowTouches(false);
    tap(view);
    EXPECT_EQ(behind.began, 2);
}

TEST_F(ScrollViewTest, InvisibleOrDisabledViewsIgnoreTouches) {
    testsupport::TouchCounter behind(scene());
    ScrollView* view = makeView();
    // Only touch handling is off here; the view is still shown, and the touch falls through to the
    // node behind.
    view->setTouchEnabled(false);
    tap(view);
    EXPECT_EQ(behind.began, 1);
    view->setTouchEnabled(true);
    view->setVisible(false);
    bot().tap(200.f, 200.f);  // where the hidden view stands
    EXPECT_EQ(behind.began, 2);
}

TEST_F(ScrollViewTest, DrawingIsClippedToTheView) {
    ScrollView* view = makeView();
    view->setContentOffset(Vec2(0.f, -300.f));  // content spans y -200 .. 700 on screen
    bot().advance(1.0 / 60.0);
    const Color4B inside = pixelAt(200.f, 250.f);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.g, 0);
    // The first two points lie over the content but beyond the view's edges at y 400 and 100, so
    // clipping alone keeps them from being red. The third is left of the content as well.
    for (const Vec2& outside : {Vec2(200.f, 600.f), Vec2(200.f, 50.f), Vec2(50.f, 250.f)}) {
        const Color4B c = pixelAt(outside.x, outside.y);
        EXPECT_FALSE(c.r == 255 && c.g == 0 && c.b == 0) << outside.x << "," << outside.y;
    }
    view->setClippingToBounds(false);
    const Color4B unclipped = pixelAt(200.f, 600.f);
    EXPECT_EQ(unclipped.r, 255);
    EXPECT_EQ(unclipped.g, 0);
}

// Callers use the view like a plain node, yet the child has to land in the container, or it would
// stay put while the content scrolls.
TEST_F(ScrollViewTest, ChildrenAddedToTheViewGoIntoTheContainer) {
    ScrollView* view = makeView();
    Node* child = Node::create();
    view->addChild(child, 3, 42);
    EXPECT_EQ(child->getParent(), view->getContainer());
    EXPECT_EQ(view->getContainer()->getChildByTag(42), child);
}

TEST_F(ScrollViewTest, ViewRemovedDuringItsOwnCallbackSurvivesTheFrame) {
    struct Remover : ScrollViewDelegate {
        void scrollViewDidScroll(ScrollView* v) override {
            if (armed) {
                // Disarming comes before the removal, so a further notification can't remove the
                // view a second time.
                armed = false;
                v->removeFromParent();
            }
        }
        bool armed = false;
    } remover;
    ScrollView* view = makeView();
    view->setDelegate(&remover);
    view->setContentOffset(Vec2(0.f, -600.f));
    // Arming waits until the starting offset is set; otherwise that call could trigger the removal
    // before the drag begins.
    remover.armed = true;
    bot().drag(200.f, 200.f, 200.f, 300.f, 5);
    bot().advance(0.5);
    const auto& children = scene()->getChildren();
    // After the removal the pointer is only compared with the scene's children and not used to
    // reach the view.
    EXPECT_EQ(std::count(children.begin(), children.end(), static_cast<Node*>(view)), 0);
}

TEST_F(ScrollViewTest, HiddenPartsOfTheContentCannotBeTouched) {
    testsupport::TouchCounter behind(scene());
    ScrollView* view = makeView();
    view->setContentOffset(Vec2(0.f, -300.f));  // content y 300 .. 600 visible
    int presses = 0;
    MenuItem* item = MenuItem::create([&presses](Ref*) { ++presses; });
    item->setContentSize(Size(100.f, 200.f));
    // With the view at y 100 and the offset at -300, content y 200 to 400 appears at world y 0 to
    // 200, and the view's lower edge cuts it at 100.
    item->setPosition(100.f, 300.f);  // content y 200 .. 400: half above the view's lower edge
    Menu* menu = Menu::create({item});
    menu->setPosition(0.f, 0.f);
    view->getContainer()->addChild(menu);

    bot().tap(200.f, 50.f);  // the hidden half, below the view
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(behind.began, 1);  // what lies there gets the touch
    bot().tap(200.f, 150.f);     // the visible half, at once (no frame in between)
    EXPECT_EQ(presses, 1);
    // A second hidden tap, this time followed by a frame, checks that turning the touch away
    // leaves neither menu nor item paused; the visible half must still respond.
    bot().tap(200.f, 50.f);
    bot().advance(1.0 / 60.0);
    EXPECT_FALSE(menu->isPaused());
    EXPECT_FALSE(item->isPaused());
    bot().tap(200.f, 150.f);
    EXPECT_EQ(presses, 2);

    view->setClippingToBounds(false);  // nothing hidden: everything can be touched
    bot().tap(200.f, 50.f);
    EXPECT_EQ(presses, 3);
}

}  // namespace
