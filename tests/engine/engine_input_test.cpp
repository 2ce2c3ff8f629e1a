/*
 * Exercises touch, keyboard, text and menu handling by feeding input in and comparing what the
 * callbacks logged. Touches go in either through bot(), which plays a whole gesture, or phase by
 * phase through input() where the state in between matters. The handlers append to one shared log,
 * so a single comparison checks both who was called and in which order. The menu tests extend the
 * touch fixture with a menu in front of the plain nodes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Transition.h"
#include "engine/Types.h"
#include "engine_testutil.h"

using namespace engine;

namespace {

class InputTest : public engine_test::Stage {
protected:
    // A full-screen node with a listener that logs its name for each touch phase.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, bool swallow, bool take = true) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The name and the answer are captured by value, because the listener is called long after
        // this helper has returned.
        l->onTouchBegan = [this, name, take](Touch*, Event*) {
            log.push_back(name + " began");
            return take;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + " moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + " ended"); };
        input()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    Node* child(Node* parent, int z) {
        Node* n = Node::create();
        parent->addChild(n, z);
        return n;
    }
    // Shared by all the listeners and menu callbacks of a test, so the order across nodes can be
    // read from it.
    std::vector<std::string> log;
};

TEST_F(InputTest, TouchesAreOfferedFrontToBackInDrawingOrder) {
    Node* back = child(scene(), 0);
    Node* front = child(scene(), 1);
    Node* frontChild = child(front, 0);      // drawn after front
    Node* behindFront = child(front, -1);    // drawn before front, after back
    listen(back, "back", false);
    listen(front, "front", false);
    listen(frontChild, "frontChild", false);
    listen(behindFront, "behindFront", false);
    // A tap has no move phase. All four listeners take the touch without swallowing it, so each
    // one also hears the end, in the same order.
    bot().tap(10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"frontChild began", "front began", "behindFront began", "back began",
                                             "frontChild ended", "front ended", "behindFront ended", "back ended"}));
}

TEST_F(InputTest, ASwallowingListenerThatTakesTheTouchKeepsIt) {
    Node* back = child(scene(), 0);
    Node* middle = child(scene(), 1);
    Node* front = child(scene(), 2);
    listen(back, "back", false);
    listen(middle, "middle", true);
    listen(front, "front", true, /*take=*/false);  // swallows only what it takes
    // Front refuses the touch, so it hears no later phase and its swallowing has no effect. Middle
    // takes and swallows it, so back is not even asked.
    input()->touchBegan(1, Vec2(5, 5));
    input()->touchMoved(1, Vec2(6, 6));
    input()->touchEnded(1, Vec2(6, 6));
    EXPECT_EQ(log, (std::vector<std::string>{"front began", "middle began", "middle moved", "middle ended"}));
}

TEST_F(InputTest, OnlyRunningUnpausedNodesListenAndRemovalDuringDispatchIsSafe) {
    Node* offStage = Node::create();
    // The node has no parent to own it, so this reference keeps it alive for the test.
    RefPtr<Node> keep(offStage);
    listen(offStage, "offStage", false);
    Node* paused = child(scene(), 0);
    listen(paused, "paused", false);
    paused->pause();
    Node* a = child(scene(), 1);
    Node* b = child(scene(), 2);
    EventListenerTouchOneByOne* la = listen(a, "a", false);
    // b removes a's listener while the touch is being offered.
    auto* lb = EventListenerTouchOneByOne::create();
    // b is in front of a and is asked first. It removes a's listener before its turn and adds a
    // new one, so the list changes while it is being walked; "a began" must not appear.
    lb->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("b began");
        input()->removeEventListener(la);
        input()->addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne::create(), b);
        // Refusing the touch means that b gets no end phase either, which leaves a single entry in
        // the log.
        return false;
    };
    input()->addEventListenerWithSceneGraphPriority(lb, b);
    bot().tap(1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b began"}));
}

TEST_F(InputTest, ANodeRemovedInItsTouchHandlerStaysAliveForTheCall) {
    Node* n = child(scene(), 0);
    // Running a frame lets go of the temporary hold on a newly created node. The scene is then its
    // only owner, so removing it in the handler would destroy it if the dispatcher did not hold on
    // to it.
    frames(1);
    auto* l = EventListenerTouchOneByOne::create();
    bool ended = false;
    l->onTouchBegan = [&](Touch*, Event*) { return true; };
    l->onTouchEnded = [&, n](Touch*, Event*) {
        n->removeFromParent();
        n->setVisible(false);  // the node is still valid here
        ended = true;
    };
    input()->addEventListenerWithSceneGraphPriority(l, n);
    bot().tap(3, 3);
    EXPECT_TRUE(ended);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    frames(1);
}

TEST_F(InputTest, TouchLocationsTrackTheFinger) {
    Node* n = child(scene(), 0);
    std::vector<Vec2> seen;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        seen.push_back(t->getLocation());
        return true;
    };
    l->onTouchMoved = [&](Touch* t, Event*) {
        seen.push_back(t->getDelta());
        seen.push_back(t->getStartLocation());
    };
    input()->addEventListenerWithSceneGraphPriority(l, n);
    // Three steps cover 60 units, 20 at a time. The beginning logs one point and each move logs
    // two, which makes 1 + 3 x 2 = 7.
    bot().drag(100, 100, 100, 160, 3);
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], Vec2(100, 100));
    EXPECT_EQ(seen[1], Vec2(0, 20));
    // The start location stays at the first contact while the finger moves on.
    EXPECT_EQ(seen[2], Vec2(100, 100));
}

TEST_F(InputTest, KeyboardListenersHearBackAndEnter) {
    Node* n = child(scene(), 0);
    std::vector<KeyCode> released;
    auto* l = EventListenerKeyboard::create();
    l->onKeyReleased = [&](KeyCode k, Event*) { released.push_back(k); };
    input()->addEventListenerWithSceneGraphPriority(l, n);
    EXPECT_TRUE(bot().key("back"));
    EXPECT_TRUE(bot().key("enter"));
    EXPECT_TRUE(bot().key("q"));
    std::string error;
    // An unknown key name is refused with an error text and must not reach the listener, so three
    // releases remain in the list.
    EXPECT_FALSE(bot().key("nonsense", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(released, (std::vector<KeyCode>{KeyCode::BACK, KeyCode::ENTER, keyCodeForChar('q')}));
}

TEST_F(InputTest, TextGoesToTheAttachedTarget) {
    struct Box : TextInputTarget {
        void insertText(const std::string& s) override { text += s; }
        void deleteBackward() override {
            // Takes off one byte, which is enough here because the character deleted in this test
            // is a plain "x".
            if (!text.empty()) text.pop_back();
        }
        void confirmInput() override { confirmed = true; }
        void focusLost() override { lost = true; }
        std::string text;
        bool confirmed = false, lost = false;
    };
    // With nothing attached the text has nowhere to go, and the call says so.
    EXPECT_FALSE(bot().type("nobody"));
    Box first, second;
    TextInput::attach(&first);
    EXPECT_TRUE(bot().type("héllo"));
    EXPECT_TRUE(bot().key("x"));
    EXPECT_TRUE(bot().key("backspace"));
    // Enter confirms the input and adds nothing to the text.
    EXPECT_TRUE(bot().key("enter"));
    EXPECT_EQ(first.text, "héllo");
    EXPECT_TRUE(first.confirmed);
    // Only one target can be attached at a time, so attaching another tells the previous one that
    // it lost the focus.
    TextInput::attach(&second);
    EXPECT_TRUE(first.lost);
    TextInput::detach(&first);  // not the current one: no effect
    EXPECT_EQ(TextInput::current(), &second);
    // The boxes live on the stack, so the current target has to be detached before they go out of
    // scope.
    TextInput::detach(&second);
    EXPECT_EQ(TextInput::current(), nullptr);
}

// --- menus ----------------------------------------------------------------------------------

class MenuTest : public InputTest {
protected:
    void SetUp() override {
        // The base fixture must be set up first, because it provides the scene that the menu is
        // added to.
        InputTest::SetUp();
        menu = Menu::create();
        scene()->addChild(menu, 5);
    }
    // A 100 x 50 item centred at (x, y) whose content is a plain node.
    MenuItemLabel* item(float x, float y, const std::string& name) {
        Node* content = Node::create();
        content->setContentSize(Size(100, 50));
        auto* it = MenuItemLabel::create(content, [this, name](Ref*) { log.push_back(name); });
        it->setPosition(x, y);
        menu->addChild(it);
        return it;
    }
    Menu* menu = nullptr;
};

// The zoom multiplies the item's own scale: 1.5 x 1.2 = 1.8. After three frames it is still under
// way and after six it is complete.
TEST_F(MenuTest, PressZoomsToOnePointTwoOverATenthAndReleaseActivates) {
    MenuItemLabel* a = item(200, 300, "a");
    a->setScale(1.5f);
    input()->touchBegan(1, Vec2(200, 300));
    EXPECT_TRUE(a->isSelected());
    frames(3);
    EXPECT_GT(a->getScale(), 1.5f);
    EXPECT_LT(a->getScale(), 1.8f);
    frames(3);
    EXPECT_FLOAT_EQ(a->getScale(), 1.8f);
    // The finger has moved a little but is still on the item, so the release activates it and the
    // scale returns at once, without another frame.
    input()->touchEnded(1, Vec2(210, 310));
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_FLOAT_EQ(a->getScale(), 1.5f);
    EXPECT_FALSE(a->isSelected());
}

TEST_F(MenuTest, LeavingTheItemUnselectsAndReturningReselects) {
    MenuItemLabel* a = item(200, 300, "a");
    item(400, 300, "b");
    input()->touchBegan(1, Vec2(200, 300));
    input()->touchMoved(1, Vec2(400, 300));  // onto b: a is let go, b is not taken
    EXPECT_FALSE(a->isSelected());
    // Letting go shrinks the item back over time, so the frames have to run before its scale is
    // compared.
    frames(6);
    EXPECT_FLOAT_EQ(a->getScale(), 1.f);
    // The item spans 150 to 250 by 275 to 325, so (220, 290) is on it again and the same touch may
    // select it once more.
    input()->touchMoved(1, Vec2(220, 290));
    EXPECT_TRUE(a->isSelected());
    input()->touchMoved(1, Vec2(400, 300));
    // The finger is lifted over b, but the touch began on a and is no longer on it, so neither is
    // activated.
    input()->touchEnded(1, Vec2(400, 300));
    EXPECT_TRUE(log.empty());
}

TEST_F(MenuTest, FrontMostEnabledVisibleItemIsHit) {
    MenuItemLabel* low = item(200, 300, "low");
    MenuItemLabel* high = item(210, 300, "high");
    // The items span x 150 to 250 and 160 to 260, so 205 lies on both. The one added later is in
    // front and wins until it is disabled or hidden.
    bot().tap(205, 300);
    high->setEnabled(false);
    bot().tap(205, 300);
    high->setEnabled(true);
    high->setVisible(false);
    bot().tap(205, 300);
    low->setEnabled(false);
    bot().tap(205, 300);  // nothing left under the finger
    EXPECT_EQ(log, (std::vector<std::string>{"high", "low", "low"}));
}

TEST_F(MenuTest, DisabledOrHiddenMenusTakeNoTouchesAndLetThemThrough) {
    item(200, 300, "a");
    Node* under = child(scene(), 0);
    // This listener swallows and lies behind the menu, so it hears a tap only when the menu lets
    // it through.
    listen(under, "under", true);
    menu->setEnabled(false);
    bot().tap(200, 300);
    menu->setEnabled(true);
    Node* holder = Node::create();
    scene()->addChild(holder, 6);
    // Taking the menu out of the scene would otherwise drop its last owner before the holder has
    // it.
    RefPtr<Menu> keep(menu);
    menu->removeFromParentAndCleanup(false);
    holder->addChild(menu);
    holder->setVisible(false);  // an invisible ancestor
    bot().tap(200, 300);
    holder->setVisible(true);
    // Everything is enabled and visible again, so the menu takes the tap and the node behind it
    // hears nothing.
    bot().tap(200, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"under began", "under ended", "under began", "under ended", "a"}));
}

TEST_F(MenuTest, ALabelItemFollowsItsContentsSize) {
    Node* content = Node::create();
    content->setContentSize(Size(20, 20));
    auto* it = MenuItemLabel::create(content, [this](Ref*) { log.push_back("grown"); });
    it->setPosition(100, 100);
    menu->addChild(it);
    // The item is centred on x 100: at 20 wide it reaches 110, and at 80 wide it reaches 140. The
    // same tap at 125 therefore misses first and hits after the content has grown.
    bot().tap(125, 100);  // outside the 20 x 20 item
    content->setContentSize(Size(80, 20));  // the text of a label grew
    bot().tap(125, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"grown"}));
    EXPECT_EQ(bot().tree()["children"][0]["children"][0]["size"], nlohmann::json({80.0, 20.0}));
}

TEST_F(MenuTest, RotatedAndScaledItemsAreHitInTheirOwnShape) {
    MenuItemLabel* a = item(300, 300, "a");
    // The item now covers x 275 to 325 and y 250 to 350, so the tap at (300, 345) hits and the one
    // at (345, 300) misses.
    a->setRotation(90.f);  // now 50 wide, 100 high
    bot().tap(300, 345);
    bot().tap(345, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(MenuTest, DisabledColourShowsWhileDisabledAndTheItemColourOtherwise) {
    Node* content = Node::create();
    content->setContentSize(Size(10, 10));
    MenuItemLabel* a = MenuItemLabel::create(content);
    menu->addChild(a);
    a->setColor(Color3B(242, 120, 75));
    // The colour is set on the item but read from its content, so this also checks that it is
    // passed down.
    EXPECT_EQ(content->getDisplayedColor(), Color3B(242, 120, 75));
    a->setEnabled(false);
    // This grey is the label item's default for the disabled state.
    EXPECT_EQ(content->getDisplayedColor(), Color3B(126, 126, 126));
    a->setDisabledColor(Color3B(255, 0, 0));
    EXPECT_EQ(content->getDisplayedColor(), Color3B(255, 0, 0));
    a->setColor(Color3B(1, 2, 3));  // remembered for later
    EXPECT_EQ(content->getDisplayedColor(), Color3B(255, 0, 0));
    a->setEnabled(true);
    EXPECT_EQ(content->getDisplayedColor(), Color3B(1, 2, 3));
    NodeInfo info;
    a->describe(info);
    EXPECT_EQ(info.enabled, std::optional<bool>(true));
}

TEST_F(MenuTest, TintItemShowsThePressedColourInsteadOfZooming) {
    Node* content = Node::create();
    content->setContentSize(Size(100, 100));
    MenuItemTint* t = MenuItemTint::create(content, [&](Ref*) { log.push_back("t"); });
    t->setPosition(320, 500);
    t->setColor(Color3B(10, 20, 30));
    t->setPressedColor(Color3B(200, 0, 0));
    menu->addChild(t);
    input()->touchBegan(1, Vec2(320, 500));
    // These are enough frames for a label item's zoom to finish, so a scale of exactly 1 shows
    // that none was started.
    frames(6);
    EXPECT_EQ(t->getScale(), 1.f);
    EXPECT_EQ(content->getDisplayedColor(), Color3B(200, 0, 0));
    input()->touchEnded(1, Vec2(320, 500));
    EXPECT_EQ(content->getDisplayedColor(), Color3B(10, 20, 30));
    EXPECT_EQ(log, (std::vector<std::string>{"t"}));
}

TEST_F(MenuTest, ImageItemsSwapPicturesAndKeepTheirTintWhenDisabled) {
    Node* normal = Node::create();
    Node* selected = Node::create();
    normal->setContentSize(Size(80, 40));
    MenuItemSprite* s = MenuItemSprite::create(normal, selected, [&](Ref*) { log.push_back("s"); });
    s->setPosition(100, 100);
    menu->addChild(s);
    // The item takes its size from the normal picture; the selected one was given none.
    EXPECT_EQ(s->getContentSize(), Size(80, 40));
    input()->touchBegan(1, Vec2(100, 100));
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(selected->isVisible());
    input()->touchEnded(1, Vec2(100, 100));
    EXPECT_TRUE(normal->isVisible());
    s->setColor(Color3B(242, 120, 75));
    s->setEnabled(false);
    // Unlike a label item, a sprite item has no default disabled colour and changes only once one
    // has been set.
    EXPECT_EQ(normal->getDisplayedColor(), Color3B(242, 120, 75));  // a panel keeps its tint
    s->setDisabledColor(Color3B(126, 126, 126));
    EXPECT_EQ(normal->getDisplayedColor(), Color3B(126, 126, 126));
    // The item is still disabled, so this tap adds nothing and the log keeps the entry from the
    // first press.
    bot().tap(100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"s"}));
}

TEST_F(MenuTest, AnItemCallbackMayRemoveTheWholeDialog) {
    Layer* dialog = Layer::create();
    scene()->addChild(dialog, 10);
    Menu* m = Menu::create();
    dialog->addChild(m);
    Node* content = Node::create();
    content->setContentSize(Size(100, 50));
    bool closed = false;
    // The callback destroys the dialog, and with it the menu that is calling and the item that was
    // pressed, so the menu has to keep them alive until the call returns.
    auto* close = MenuItemLabel::create(content, [&, dialog](Ref* sender) {
        dialog->removeFromParentAndCleanup(true);
        static_cast<Node*>(sender)->getTag();  // the sender is still valid
        closed = true;
    });
    close->setPosition(320, 300);
    m->addChild(close);
    frames(1);  // only the tree holds them now
    input()->touchBegan(1, Vec2(320, 300));
    // Lets the press animation get under way, so the item is removed while its zoom is still
    // running.
    frames(2);
    input()->touchEnded(1, Vec2(320, 300));
    EXPECT_TRUE(closed);
    EXPECT_EQ(scene()->getChildByTag(-1), menu);  // only the fixture's menu remains
    // Further frames show that nothing still scheduled reaches for the removed nodes.
    frames(2);
}

TEST_F(MenuTest, ATransitionKeepsTouchesOffBothScenes) {
    item(200, 300, "old");
    Scene* next = Scene::create();
    Menu* m = Menu::create();
    next->addChild(m);
    Node* content = Node::create();
    content->setContentSize(Size(100, 50));
    auto* it = MenuItemLabel::create(content, [&](Ref*) { log.push_back("new"); });
    // The same spot as the old scene's item, so one tap position tests both scenes.
    it->setPosition(200, 300);
    m->addChild(it);
    director()->replaceScene(TransitionCrossFade::create(0.5f, next));
    frames(1);
    bot().tap(200, 300);
    // The first tap comes just after the start of the fade and the second about halfway through;
    // neither menu may react.
    frames(15);
    bot().tap(200, 300);
    EXPECT_TRUE(log.empty());
    // Takes the total beyond the half second of the fade, after which the new scene itself is
    // running and no longer the transition.
    frames(16);
    EXPECT_EQ(director()->getRunningScene(), next);
    bot().tap(200, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"new"}));
}

}  // namespace
