/*
 * Checks how engine::NotificationCenter delivers posts to callbacks registered under a target
 * pointer and an event name, above all when a callback adds or removes observers during a post.
 * The callbacks append to the fixture's log, so one comparison shows which of them ran and in what
 * order. The centre is a shared instance that outlives a test, so observers have to be removed
 * again at the end.
 */
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::NotificationCenter;
using engine::Ref;

namespace {

// Fake object identities: the centre only compares the pointers.
Ref* objectA() { return reinterpret_cast<Ref*>(0x1000); }
Ref* objectB() { return reinterpret_cast<Ref*>(0x2000); }

class NotificationCenterTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The callbacks capture the fixture by reference and would dangle if they stayed
        // registered after it is gone.
        for (int* t : {&a, &b, &c})
            nc->removeAllObservers(t);
    }

    NotificationCenter* nc = NotificationCenter::getInstance();
    // Only the addresses serve, as three distinct targets; the values are not used.
    int a = 0, b = 0, c = 0;
    std::vector<std::string> log;
};

TEST_F(NotificationCenterTest, DeliversSynchronouslyInOrderOfAdding)
{
    nc->addObserver(&a, "EV", [&](Ref*) { log.push_back("a"); });
    nc->addObserver(&b, "EV", [&](Ref*) { log.push_back("b"); });
    nc->addObserver(&c, "OTHER", [&](Ref*) { log.push_back("c"); });
    nc->postNotification("EV");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(nc->observerCount("EV"), 2);
    EXPECT_EQ(nc->observerCount("OTHER"), 1);
    EXPECT_EQ(nc->observerCount("NONE"), 0);
}

TEST_F(NotificationCenterTest, ASenderFiltersByObject)
{
    nc->addObserver(&a, "EV", [&](Ref* o) { log.push_back(o == objectA() ? "a:A" : "a:?"); }, objectA());
    nc->addObserver(&b, "EV", [&](Ref* o) { log.push_back(o == objectB() ? "b:B" : "b:other"); });
    nc->postNotification("EV", objectB());
    nc->postNotification("EV", objectA());
    nc->postNotification("EV");
    // The post from B skips a, which asked for A only. The post from A reaches both, in order of
    // adding. The post without a sender skips a again, and b receives a null object.
    EXPECT_EQ(log, (std::vector<std::string>{"b:B", "a:A", "b:other", "b:other"}));
}

TEST_F(NotificationCenterTest, ATargetObservesANameOnce)
{
    nc->addObserver(&a, "EV", [&](Ref*) { log.push_back("first"); });
    // Same target and same name, so this is ignored and the first callback stays. "EV2" is another
    // name and does count, which makes two removals below.
    nc->addObserver(&a, "EV", [&](Ref*) { log.push_back("second"); });
    nc->addObserver(&a, "EV2", [&](Ref*) { log.push_back("ev2"); });
    nc->postNotification("EV");
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    EXPECT_EQ(nc->removeAllObservers(&a), 2);
    EXPECT_EQ(nc->removeAllObservers(&a), 0);
    nc->postNotification("EV2");
    EXPECT_EQ(log, std::vector<std::string>{"first"});
}

TEST_F(NotificationCenterTest, RemovedDuringAPostIsNotCalledLaterInIt)
{
    nc->addObserver(&a, "EV", [&](Ref*) {
        log.push_back("a");
        nc->removeObserver(&b, "EV");
        // The callback drops its own registration, so its captures must remain usable until it
        // returns.
        nc->removeObserver(&a, "EV");  // itself, while running
    });
    nc->addObserver(&b, "EV", [&](Ref*) { log.push_back("b"); });
    nc->addObserver(&c, "EV", [&](Ref*) { log.push_back("c"); });
    nc->postNotification("EV");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(nc->observerCount("EV"), 1);
    nc->postNotification("EV");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "c"}));
}

TEST_F(NotificationCenterTest, AddedDuringAPostWaitsForTheNextOne)
{
    int adds = 0;
    nc->addObserver(&a, "EV", [&](Ref*) {
        log.push_back("a");
        // Enough additions to make the observer list grow while it is being walked.
        if (adds++ == 0) {
            nc->addObserver(&b, "EV", [&](Ref*) { log.push_back("b"); });
            // The addresses serve only as 64 distinct targets.
            for (int i = 1; i <= 64; ++i)
                nc->addObserver(&log + i, "FILL", [](Ref*) {});
        }
    });
    nc->postNotification("EV");
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    EXPECT_EQ(nc->observerCount("EV"), 2);
    nc->postNotification("EV");
    // adds is 1 by now, so a adds nothing more, and b, added during the first post, gets its first
    // call.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b"}));
    // TearDown knows only a, b and c, so these targets must be removed here.
    for (int i = 1; i <= 64; ++i)
        nc->removeAllObservers(&log + i);
    EXPECT_EQ(nc->observerCount("FILL"), 0);
}

TEST_F(NotificationCenterTest, RemoveAndAddAgainDuringAPostTakesEffectNextTime)
{
    bool swapped = false;
    nc->addObserver(&a, "EV", [&](Ref*) {
        log.push_back("a");
        if (swapped)
            return;
        swapped = true;
        nc->removeObserver(&b, "EV");
        nc->addObserver(&b, "EV", [&](Ref*) { log.push_back("b-new"); });
    });
    nc->addObserver(&b, "EV", [&](Ref*) { log.push_back("b-old"); });
    nc->postNotification("EV");
    // b-old was removed before its turn and b-new came too late for this post, so neither ran.
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    nc->postNotification("EV");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b-new"}));
}

TEST_F(NotificationCenterTest, NestedPostsSeeRemovalsOfTheOuterOne)
{
    nc->addObserver(&a, "OUTER", [&](Ref*) {
        log.push_back("outer-a");
        nc->postNotification("INNER");
    });
    nc->addObserver(&b, "INNER", [&](Ref*) {
        log.push_back("inner-b");
        // Runs inside the inner post while the outer one has yet to reach c, so the removal must
        // be seen by both levels.
        nc->removeAllObservers(&c);
    });
    nc->addObserver(&c, "OUTER", [&](Ref*) { log.push_back("outer-c"); });
    nc->postNotification("OUTER");
    EXPECT_EQ(log, (std::vector<std::string>{"outer-a", "inner-b"}));
    EXPECT_EQ(nc->observerCount("OUTER"), 1);
}

TEST_F(NotificationCenterTest, AnEmptyCallbackIsNotAdded)
{
    nc->addObserver(&a, "EV", nullptr);
    EXPECT_EQ(nc->observerCount("EV"), 0);
    // Posting to a name without observers has to pass quietly.
    nc->postNotification("EV");
}

}  // namespace
