/*
 * Pins actions, timers and per-frame updates to exact frame numbers of the director's fixed step
 * of 1/60 s. Each test puts nodes on the running scene, starts something on them and calls
 * frames(), which runs the main loop that many times without waiting for a clock. Expected frames
 * are seconds times 60, so checks come in pairs: not yet on the frame before, done on the frame
 * itself. The later tests cover pausing and the automation driver's advance(), which move the same
 * virtual time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/Types.h"
#include "engine_testutil.h"

using namespace engine;

namespace {

class TimeTest : public engine_test::Stage {
protected:
    // Returns a fresh node at (0, 0) that is already on stage, so its actions and timers run from
    // the next frame. The scene keeps it alive.
    Node* node() {
        Node* n = Node::create();
        scene()->addChild(n);
        return n;
    }
};

TEST_F(TimeTest, IntervalActionsEndOnTheirExactFrame) {
    struct Case {
        const char* name;
        float seconds;
        int frames;
    };
    // Frames are seconds times 60, for example 1.3 x 60 = 78. Values such as 0.1f are not exact in
    // binary, so a rounding error in the sum of steps must not push the end to the next frame.
    const Case cases[] = {{"0.1 s", 0.1f, 6}, {"0.3 s", 0.3f, 18}, {"0.5 s", 0.5f, 30}, {"1.3 s", 1.3f, 78}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = node();
        n->runAction(MoveTo::create(c.seconds, Vec2(300, 150)));
        // One frame short of the end: in the 0.1 s case x is 5/6 of 300, or 250. The next frame
        // must land exactly on the target and drop the action at once.
        frames(c.frames - 1);
        EXPECT_LT(n->getPositionX(), 300.f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        frames(1);
        EXPECT_EQ(n->getPosition(), Vec2(300, 150));
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(TimeTest, EachActionReachesItsEndState) {
    Node* n = node();
    n->setOpacity(0);
    n->runAction(FadeIn::create(0.2f));
    n->runAction(ScaleTo::create(0.2f, 1.5f, 0.5f));
    n->runAction(RotateBy::create(0.2f, 90.f));
    n->runAction(MoveBy::create(0.2f, Vec2(10, -20)));
    // Six of 12 frames, so the four actions, which run side by side, are half done; the opacity
    // lies strictly between its ends.
    frames(6);
    EXPECT_GT(n->getOpacity(), 0);
    EXPECT_LT(n->getOpacity(), 255);
    EXPECT_NEAR(n->getPositionX(), 5.f, 1e-3f);  // half way, linearly
    frames(6);
    EXPECT_EQ(n->getOpacity(), 255);
    EXPECT_EQ(n->getScaleX(), 1.5f);
    EXPECT_EQ(n->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(n->getRotation(), 90.f);
    EXPECT_EQ(n->getPosition(), Vec2(10, -20));
    n->runAction(FadeTo::create(0.1f, 160));
    // A duration of zero must still finish rather than hang. Two fades compete for the opacity
    // here, so the test looks only at the number of actions left.
    n->runAction(FadeTo::create(0.0f, 0));  // zero length: done on the next frame
    frames(6);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(TimeTest, SequenceCarriesTimeFromOneActionToTheNext) {
    Node* n = node();
    int calls = 0;
    n->runAction(Sequence::create({FadeIn::create(0.3f), DelayTime::create(1.f), CallFunc::create([&] { ++calls; }),
                                   MoveTo::create(0.5f, Vec2(50, 0))}));
    // 0.3 s + 1 s is 78 frames, so nothing may be called by frame 77. The call takes no time of
    // its own, and the 30-frame move after it ends on frame 108.
    frames(77);
    EXPECT_EQ(calls, 0);
    frames(1);  // 1.3 s after the start
    EXPECT_EQ(calls, 1);
    frames(29);
    EXPECT_LT(n->getPositionX(), 50.f);
    frames(1);
    EXPECT_EQ(n->getPositionX(), 50.f);
}

TEST_F(TimeTest, RepeatForeverRotatesAtItsRate) {
    Node* n = node();
    n->runAction(RepeatForever::create(RotateBy::create(0.1f, 20.f)));
    frames(60);
    // 20 degrees per 0.1 s is 200 a second. The angle is not wrapped at 360, so two seconds give
    // 400.
    EXPECT_NEAR(n->getRotation(), 200.f, 1e-2f);
    frames(60);
    EXPECT_NEAR(n->getRotation(), 400.f, 1e-2f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
}

TEST_F(TimeTest, TaggedActionsCanBeFoundAndStopped) {
    Node* n = node();
    Action* a = n->runAction(MoveBy::create(1.f, Vec2(60, 0)));
    a->setTag(7);
    EXPECT_EQ(n->getActionByTag(7), a);
    frames(30);
    // Stopping half way leaves the node where it is, near x 30; the action neither jumps to its
    // end nor goes back.
    n->stopActionByTag(7);
    EXPECT_EQ(n->getActionByTag(7), nullptr);
    float x = n->getPositionX();
    frames(10);
    EXPECT_EQ(n->getPositionX(), x);
}

TEST_F(TimeTest, StoppingEveryActionFromInsideASequenceIsSafe) {
    Node* n = node();
    int later = 0;
    // The first step stops the very sequence that is running it, so the engine must cope with its
    // action list being emptied in mid-step. The second step must then not run, and the separate
    // move goes too.
    n->runAction(Sequence::create({CallFuncN::create([](Node* t) { t->stopAllActions(); }),
                                   CallFunc::create([&] { ++later; })}));
    n->runAction(MoveBy::create(1.f, Vec2(10, 0)));
    frames(3);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(TimeTest, IntervalSchedulesFireOnTheirFrames) {
    struct Case {
        const char* name;
        float interval;
        unsigned int repeat;
        float delay;
        std::vector<int> frames;  // frames (from 1) where the callback runs, within 200
    };
    // The repeat count is in addition to the first run, so 2 means three runs. A delay replaces
    // the first interval: 1 s, then 0.5 s, gives frames 60 and 90. An interval of 0 fires on each
    // frame.
    const Case cases[] = {
        {"every second", 1.f, Node::kRepeatForever, 0.f, {60, 120, 180}},
        {"every 0.05 s, twice more", 0.05f, 2, 0.f, {3, 6, 9}},
        {"after a delay", 0.5f, 1, 1.f, {60, 90}},
        {"every frame, three runs", 0.f, 2, 0.f, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = node();
        std::vector<int> fired;
        int frame = 0;
        n->schedule([&](float) { fired.push_back(frame); }, c.interval, c.repeat, c.delay, "key");
        for (frame = 1; frame <= 200; ++frame) director()->mainLoop();
        EXPECT_EQ(fired, c.frames);
        // The callback refers to fired and frame, which fired ends with this pass of the loop;
        // taking the node off stage stops its timer before the next case runs.
        n->removeFromParent();
    }
}

TEST_F(TimeTest, ScheduleOnceUnscheduleAndRescheduling) {
    Node* n = node();
    int once = 0, repeated = 0;
    n->scheduleOnce([&](float) { ++once; }, 0.5f, "once");
    n->schedule([&](float) { ++repeated; }, 0.1f, "tick");
    EXPECT_TRUE(n->isScheduled("once"));
    frames(30);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(n->isScheduled("once"));
    // 30 frames hold five periods of 6 frames. The single timer is due on frame 30 as well and is
    // gone from the schedule once it has run.
    EXPECT_EQ(repeated, 5);
    n->unschedule("tick");
    frames(30);
    EXPECT_EQ(repeated, 5);
    // The same key again replaces the old timer instead of adding a second one.
    n->schedule([&](float) { ++repeated; }, 0.1f, "tick");
    n->schedule([&](float) { ++repeated; }, 0.1f, "tick");
    frames(6);
    // Six frames are one period, so the count goes from 5 to 6; two timers under the key would
    // have made it 7.
    EXPECT_EQ(repeated, 6);
}

TEST_F(TimeTest, TimersChangedInsideCallbacksTakeEffectSafely) {
    Node* n = node();
    int self = 0, added = 0;
    n->schedule(
        [&, n](float) {
            ++self;
            // The callback still uses n after removing its own timer, so the engine has to keep
            // the callback alive until it returns.
            n->unschedule("self");  // inside its own callback
            n->schedule([&](float) { ++added; }, "added");
        },
        "self");
    frames(1);
    EXPECT_EQ(self, 1);
    EXPECT_EQ(added, 0);  // starts on the next frame
    frames(2);
    EXPECT_EQ(self, 1);
    EXPECT_EQ(added, 2);
}

TEST_F(TimeTest, PerFrameUpdateGetsTheFixedStep) {
    struct Counter : Node {
        // Sums the steps in a double so that sixty additions of 1/60 stay close to 1.
        void update(float dt) override {
            ++calls;
            total += dt;
        }
        int calls = 0;
        double total = 0;
    };
    auto* c = new Counter();
    c->init();
    c->autorelease();
    scene()->addChild(c);
    c->scheduleUpdate();
    frames(60);
    EXPECT_EQ(c->calls, 60);
    EXPECT_NEAR(c->total, 1.0, 1e-4);
    c->unscheduleUpdate();
    frames(5);
    EXPECT_EQ(c->calls, 60);
}

TEST_F(TimeTest, PausedDirectorStopsUpdatesActionsAndTimersButKeepsState) {
    Node* n = node();
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, "tick");
    n->runAction(MoveBy::create(1.f, Vec2(60, 0)));
    frames(30);
    const double time = director()->getTotalTime();
    director()->pause();
    EXPECT_TRUE(director()->isPaused());
    // These frames pass with no virtual time: ticks, position and total time stay as they were,
    // and the move later resumes from x 30 at one unit a frame.
    frames(30);
    EXPECT_EQ(ticks, 30);
    EXPECT_NEAR(n->getPositionX(), 30.f, 1e-3f);
    EXPECT_EQ(director()->getTotalTime(), time);
    director()->resume();
    frames(30);
    EXPECT_EQ(ticks, 60);
    EXPECT_EQ(n->getPositionX(), 60.f);
}

TEST_F(TimeTest, APausedNodeWaitsWhileOthersRun) {
    Node* a = node();
    Node* b = node();
    a->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
    b->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
    // Paused before its first step, so a stays at 0. After resume() it still needs its full 30
    // frames; the time missed is not made up.
    a->pause();
    frames(30);
    EXPECT_EQ(a->getPositionX(), 0.f);
    EXPECT_EQ(b->getPositionX(), 30.f);
    a->resume();
    frames(30);
    EXPECT_EQ(a->getPositionX(), 30.f);
}

TEST_F(TimeTest, AdvanceRunsWholeFramesOfVirtualTime) {
    Node* n = node();
    n->runAction(MoveTo::create(0.3f, Vec2(90, 0)));
    const double start = director()->getTotalTime();
    // Runs 18 frames before it returns, so the move has ended by the next line and the total time
    // has grown by the same 0.3 s.
    bot().advance(0.3);
    EXPECT_EQ(n->getPositionX(), 90.f);
    EXPECT_NEAR(director()->getTotalTime() - start, 0.3, 1e-6);
}

}  // namespace
