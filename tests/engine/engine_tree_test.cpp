/*
 * Runs the node tree through a stage fixture and checks child order, reference counts, lifecycle
 * calls, scheduling, cascading colours and removal at awkward moments. Nodes come from create()
 * with one reference that belongs to the frame's pool, so a node used after frames() needs a
 * parent or a RefPtr by then. Probe writes its lifecycle calls into a vector owned by the test, so
 * their order can be compared as plain strings. Adding to scene() puts a node on stage at once,
 * without a frame in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "engine_testutil.h"

using namespace engine;

namespace {

class TreeTest : public engine_test::Stage {};

// Records its lifecycle calls into a shared log.
class Probe : public Node {
public:
    // log_ is set before init() and before the node can enter a scene, because the lifecycle
    // overrides use it without a null check. autorelease() hands the first reference to the pool,
    // so the caller owns nothing.
    static Probe* create(std::vector<std::string>* log, const std::string& name) {
        auto* p = new Probe();
        p->log_ = log;
        p->name_ = name;
        p->init();
        p->autorelease();
        return p;
    }
    // Logging comes before the base call, and Node::onEnter() goes on to the children, so a
    // parent's entry precedes theirs. onExit() and cleanup() follow the same pattern.
    void onEnter() override {
        log_->push_back("enter " + name_);
        Node::onEnter();
    }
    void onExit() override {
        log_->push_back("exit " + name_);
        Node::onExit();
    }
    void cleanup() override {
        log_->push_back("cleanup " + name_);
        Node::cleanup();
    }
    ~Probe() override {
        if (log_) log_->push_back("deleted " + name_);
    }

private:
    // Borrowed: the vector must outlive the Probe, whose destructor still writes to it.
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

std::vector<int> tags(const Node* parent) {
    std::vector<int> out;
    for (const Node* c : parent->getChildren()) out.push_back(c->getTag());
    return out;
}

TEST_F(TreeTest, ChildrenAreOrderedByZThenInsertion) {
    Node* parent = Node::create();
    parent->addChild(Node::create(), 1, 10);
    parent->addChild(Node::create(), 0, 11);
    parent->addChild(Node::create(), 1, 12);
    parent->addChild(Node::create(), -1, 13);
    parent->addChild(Node::create(), 0, 14);
    // z -1 gives 13, z 0 gives 11 and 14, z 1 gives 10 and 12; equal z keeps the order of adding.
    EXPECT_EQ(tags(parent), (std::vector<int>{13, 11, 14, 10, 12}));
    // Reordering moves the child behind the others of its new z.
    parent->reorderChild(parent->getChildByTag(11), 1);
    EXPECT_EQ(tags(parent), (std::vector<int>{13, 14, 10, 12, 11}));
    parent->getChildByTag(13)->setLocalZOrder(5);
    EXPECT_EQ(tags(parent), (std::vector<int>{14, 10, 12, 11, 13}));
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    parent->removeChildByTag(10);
    EXPECT_EQ(tags(parent), (std::vector<int>{14, 12, 11, 13}));
    EXPECT_EQ(parent->getChildrenCount(), 4u);
}

TEST_F(TreeTest, ReferenceCountsFollowCreateAddRemoveAndTheFrameDrain) {
    Node* n = Node::create();
    EXPECT_EQ(n->getReferenceCount(), 1u);  // held by the frame's pool only
    scene()->addChild(n);
    EXPECT_EQ(n->getReferenceCount(), 2u);
    frames(1);
    EXPECT_EQ(n->getReferenceCount(), 1u);  // the parent's reference
    // Without this reference removeFromParent() would drop the last one and delete n, and the next
    // lines would read freed memory.
    RefPtr<Node> keep(n);
    n->removeFromParent();
    EXPECT_EQ(n->getReferenceCount(), 1u);
    EXPECT_EQ(n->getParent(), nullptr);
    // A node with a parent is not added twice; adding it elsewhere needs a removal first.
    Node* other = Node::create();
    scene()->addChild(n);
    other->addChild(n);
    EXPECT_EQ(n->getParent(), scene());
}

TEST_F(TreeTest, EnterExitAndCleanupReachTheWholeSubtree) {
    std::vector<std::string> log;
    Probe* a = Probe::create(&log, "a");
    a->addChild(Probe::create(&log, "b"));
    scene()->addChild(a);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter b"}));
    EXPECT_TRUE(a->isRunning());
    log.clear();
    a->removeFromParentAndCleanup(true);
    EXPECT_EQ(log, (std::vector<std::string>{"exit a", "exit b", "cleanup a", "cleanup b"}));
    log.clear();
    frames(1);  // the pool had the last reference of both
    // The body of ~Probe logs before the Node part of a is destroyed and lets go of b, so the
    // parent comes first.
    EXPECT_EQ(log, (std::vector<std::string>{"deleted a", "deleted b"}));
}

TEST_F(TreeTest, CleanupStopsActionsAndSchedulesButARemovalWithoutCleanupKeepsThem) {
    Node* n = Node::create();
    scene()->addChild(n);
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, "tick");
    n->runAction(MoveBy::create(10.f, Vec2(100, 0)));
    frames(2);
    EXPECT_EQ(ticks, 2);
    // By now the pool has let go, so this is what keeps n alive through both removals below.
    RefPtr<Node> keep(n);
    n->removeFromParentAndCleanup(false);
    frames(2);
    EXPECT_EQ(ticks, 2);  // off stage: paused, not stopped
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    scene()->addChild(n);
    frames(1);
    EXPECT_EQ(ticks, 3);
    n->removeFromParentAndCleanup(true);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(n->isScheduled("tick"));
}

TEST_F(TreeTest, ColourAndOpacityCascadeOnlyFromCascadingParents) {
    // A cascading channel is the child's own value times the parent's over 255: red 128 * 255 /
    // 255 = 128, green 255 * 128 / 255 = 128, blue 255 * 0 / 255 = 0, opacity 255 * 128 / 255 =
    // 128. Without the flag the child's own value is shown.
    struct Case {
        bool cascadeColor, cascadeOpacity;
        Color3B childColor;
        uint8_t childOpacity;
    };
    // Parent (255, 128, 0) at 128; child (128, 255, 255) at 255.
    const Case cases[] = {
        {false, false, Color3B(128, 255, 255), 255},
        {true, false, Color3B(128, 128, 0), 255},
        {false, true, Color3B(128, 255, 255), 128},
        {true, true, Color3B(128, 128, 0), 128},
    };
    for (const Case& c : cases) {
        Node* parent = Node::create();
        parent->setColor(Color3B(255, 128, 0));
        parent->setOpacity(128);
        parent->setCascadeColorEnabled(c.cascadeColor);
        parent->setCascadeOpacityEnabled(c.cascadeOpacity);
        Node* child = Node::create();
        child->setColor(Color3B(128, 255, 255));
        // The parent is fully set up before the child joins, and no frame runs, so the displayed
        // values must be right as soon as addChild() returns.
        parent->addChild(child);
        EXPECT_EQ(child->getDisplayedColor(), c.childColor);
        EXPECT_EQ(child->getDisplayedOpacity(), c.childOpacity);
        EXPECT_EQ(child->getColor(), Color3B(128, 255, 255));  // its own colour is kept
    }
}

TEST_F(TreeTest, DefaultAnchorsAndCascadesOfTheNodeKinds) {
    struct Case {
        const char* kind;
        Node* node;
        Vec2 anchor;
        bool cascade;
    };
    // These nodes have no parent and belong to the pool; no frame may run before the loop is done,
    // or the pointers would dangle.
    const Case cases[] = {
        {"Node", Node::create(), Vec2(0, 0), false},
        {"Layer", Layer::create(), Vec2(0, 0), false},
        {"LayerColor", LayerColor::create(Color4B::RED), Vec2(0, 0), false},
        {"Scene", Scene::create(), Vec2(0, 0), false},
        {"Sprite", Sprite::create(), Vec2(0.5f, 0.5f), false},
        {"Label", Label::create(), Vec2(0.5f, 0.5f), false},
        {"Scale9Sprite", Scale9Sprite::create(), Vec2(0.5f, 0.5f), true},
        {"Menu", Menu::create(), Vec2(0, 0), true},
        {"MenuItemLabel", MenuItemLabel::create(Node::create()), Vec2(0.5f, 0.5f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.node->getAnchorPoint(), c.anchor);
        EXPECT_EQ(c.node->isCascadeColorEnabled(), c.cascade);
        EXPECT_EQ(c.node->isCascadeOpacityEnabled(), c.cascade);
    }
    EXPECT_EQ(Layer::create()->getContentSize(), Size(640, 1136));
    EXPECT_EQ(Menu::create()->getContentSize(), Size(640, 1136));
    EXPECT_EQ(LayerColor::create(Color4B::RED, 30, 40)->getContentSize(), Size(30, 40));
}

TEST_F(TreeTest, ANodeMayRemoveItselfFromItsOwnScheduleCallback) {
    std::vector<std::string> log;
    Probe* p = Probe::create(&log, "p");
    scene()->addChild(p);
    frames(1);  // only the parent holds it now
    int calls = 0;
    p->schedule(
        [&, p](float) {
            ++calls;
            p->removeFromParent();
            // Still alive here: the scheduler holds the node during its callback.
            p->setPosition(1, 1);
        },
        "bye");
    frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "deleted p"), log.end());
}

TEST_F(TreeTest, ACallbackActionMayRemoveItsTargetAndTheRestOfTheSequenceStops) {
    std::vector<std::string> log;
    Probe* p = Probe::create(&log, "p");
    scene()->addChild(p);
    frames(1);
    int after = 0;
    // The delay puts the removal in a later step of the sequence, and CallFuncN passes the target
    // in as n. Its removal must stop the sequence before the third action, so after stays 0.
    p->runAction(Sequence::create({DelayTime::create(0.1f), CallFuncN::create([](Node* n) { n->removeFromParent(); }),
                                   CallFunc::create([&] { ++after; })}));
    frames(10);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    EXPECT_NE(std::find(log.begin(), log.end(), "deleted p"), log.end());
}

TEST_F(TreeTest, RemoveSelfEndsANodeAndItsChildren) {
    std::vector<std::string> log;
    Probe* p = Probe::create(&log, "p");
    p->addChild(Probe::create(&log, "child"));
    scene()->addChild(p);
    p->runAction(Sequence::create({FadeTo::create(0.05f, 0), RemoveSelf::create()}));
    frames(3);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    // child was held by p alone once the pool had drained in the earlier frames, so its deletion
    // shows that the whole subtree was let go.
    frames(1);
    EXPECT_NE(std::find(log.begin(), log.end(), "deleted child"), log.end());
}

TEST_F(TreeTest, RemovingSiblingsDuringEnterIsSafe) {
    // A child whose onEnter removes its next sibling.
    struct Remover : Node {
        void onEnter() override {
            Node::onEnter();
            if (getParent()) getParent()->removeChildByTag(2);
        }
    };
    Node* parent = Node::create();
    auto* remover = new Remover();
    remover->init();
    remover->autorelease();
    parent->addChild(remover, 0, 1);
    Node* victim = Node::create();
    parent->addChild(victim, 0, 2);
    parent->addChild(Node::create(), 0, 3);
    // Entering walks the children while the first one removes the second from that same list. The
    // walk must neither touch the removed node nor skip tag 3, which moves up one place.
    scene()->addChild(parent);
    EXPECT_EQ(tags(parent), (std::vector<int>{1, 3}));
    EXPECT_TRUE(parent->getChildByTag(3)->isRunning());
    frames(1);
}

TEST_F(TreeTest, UserDataUserObjectAndNames) {
    Node* n = Node::create();
    int marker = 0;
    n->setUserData(&marker);
    EXPECT_EQ(n->getUserData(), &marker);
    EXPECT_EQ(n->getTag(), -1);
    Node* object = Node::create();
    n->setUserObject(object);
    // One reference from the pool and one from n, which retains its user object; user data is a
    // bare pointer handed back as it was given.
    EXPECT_EQ(object->getReferenceCount(), 2u);
    n->setName("panel");
    scene()->addChild(n);
    EXPECT_EQ(scene()->getChildByName("panel"), n);
}

}  // namespace
