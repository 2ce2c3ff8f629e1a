/*
 * Tests the AlertBox dialog on a simulated stage: its layout per type, its slide in and out, the
 * delegate call each button makes and the touches it keeps from the screen below. A test opens a
 * dialog on the layer, advances the clock 0.35 s so that the sheet comes to rest, taps, and reads
 * the owner's log. Closing takes time as well, so the clock has to advance again before the dialog
 * is gone from the layer. The waiting dialog is the exception: it has no menu and stays until it
 * is removed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "game/widgets/AlertBox.h"
#include "widgets_testutil.h"

using namespace engine;

namespace {

// Writes down each call with the tag the dialog has at that moment, such as "ok:24 ". The tag
// becomes -1 on closing, so the log also shows that the call came first.
class Owner : public AlertDelegate {
public:
    void onAlertOk(AlertBox* alert) override { log += "ok:" + std::to_string(alert->getTag()) + " "; }
    void onAlertCancel(AlertBox* alert) override { log += "cancel:" + std::to_string(alert->getTag()) + " "; }
    std::string log;
};

class AlertBoxTest : public widgets_game_test::Stage {
protected:
    // Without a delegate the fixture's owner_ is used. The dialog goes in at order 1, above screen
    // items that tests add at 0, and its slide begins with the frames that follow.
    AlertBox* open(int type, int tag = 24, AlertDelegate* delegate = nullptr, const char* text = "Hello") {
        AlertBox* alert = AlertBox::create(text, tag, delegate ? delegate : &owner_, type, 0);
        EXPECT_NE(alert, nullptr);
        layer()->addChild(alert, 1, tag);
        return alert;
    }
    // The panel is the menu's MenuItemSprite child; the result is null when there is none.
    static MenuItemSprite* panelOf(AlertBox* alert) {
        for (Node* child : alert->GetMenu()->getChildren())
            if (auto* panel = dynamic_cast<MenuItemSprite*>(child)) return panel;
        return nullptr;
    }
    // Looks at MenuItemLabel children only, so the panel, or a plain MenuItem added by a test, is
    // not taken for a built-in button even if its tag matches.
    static MenuItem* button(AlertBox* alert, int tag) {
        for (Node* child : alert->GetMenu()->getChildren()) {
            auto* item = dynamic_cast<MenuItemLabel*>(child);
            if (item && item->getTag() == tag) return item;
        }
        return nullptr;
    }
    Owner owner_;
};

TEST_F(AlertBoxTest, YesNoSheetLayoutOnTheReferenceHeight) {
    AlertBox* alert = open(AlertYesNo);
    EXPECT_EQ(alert->GetMenu()->getPosition(), Vec2(0.f, -568.f));  // slides in from below
    // The tag is also kept as a number inside the user data pointer, which is therefore not an
    // address to follow.
    EXPECT_EQ(reinterpret_cast<intptr_t>(alert->getUserData()), 24);
    bot().advance(0.35);
    EXPECT_EQ(alert->GetMenu()->getPosition(), Vec2(0.f, 0.f));
    EXPECT_EQ(alert->GetMenu()->getTag(), AlertBox::kMenuTag);

    MenuItemSprite* panel = panelOf(alert);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPosition(), Vec2(320.f, 128.f));
    EXPECT_EQ(panel->getContentSize(), Size(640.f, 568.f));
    // The panel sits in the menu like the buttons but is disabled, so it serves as background and
    // cannot be pressed.
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_EQ(panel->getColor(), Color3B(242, 120, 75));

    MenuItem* ok = button(alert, AlertBox::kOkTag);
    MenuItem* cancel = button(alert, AlertBox::kCancelTag);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->getPosition(), Vec2(480.f, 180.f));
    EXPECT_EQ(cancel->getPosition(), Vec2(160.f, 180.f));

    // The message hangs from the panel's top, centred, in its own colour.
    Label* message = nullptr;
    // The message is a child of the panel's image, so its position is relative to the panel: 538
    // is 30 below the top edge at 568.
    for (Node* child : panel->getNormalImage()->getChildren())
        if (auto* label = dynamic_cast<Label*>(child)) message = label;
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getString(), "Hello");
    EXPECT_EQ(message->getAnchorPoint(), Vec2(0.5f, 1.f));
    EXPECT_EQ(message->getPosition(), Vec2(320.f, 538.f));
    // White in spite of the panel's tint, so the tint must not pass down to the message.
    EXPECT_EQ(message->getDisplayedColor(), Color3B::WHITE);
}

TEST_F(AlertBoxTest, LeftButtonCancelsWhileTheTagStandsThenTheDialogSlidesAway) {
    AlertBox* alert = open(AlertYesNo);
    bot().advance(0.35);
    tap(button(alert, AlertBox::kCancelTag));
    EXPECT_EQ(owner_.log, "cancel:24 ");
    EXPECT_EQ(alert->getTag(), -1);
    // With the tag cleared at once, a search for 24 no longer finds the closing dialog, even
    // though it is still a child of the layer until the slide ends.
    EXPECT_EQ(layer()->getChildByTag(24), nullptr);
    // Disabled from the first press on, so a second tap during the slide cannot call the owner
    // again.
    EXPECT_FALSE(alert->GetMenu()->isEnabled());
    bot().advance(0.2);
    EXPECT_EQ(alert->getParent(), layer());  // still sliding out
    bot().advance(0.15);
    EXPECT_TRUE(layer()->getChildren().empty());
}

TEST_F(AlertBoxTest, RightButtonIsOk) {
    AlertBox* alert = open(AlertYesNo);
    bot().advance(0.35);
    tap(button(alert, AlertBox::kOkTag));
    EXPECT_EQ(owner_.log, "ok:24 ");
}

// The design is 250 higher than twice 568. The panel's centre rises by half of that, from 128 to
// 253, the buttons by a quarter, from 180 to 242.5, and the panel grows from 568 to 630.
TEST_F(AlertBoxTest, TallerDesignsLiftTheSheet) {
    Restart(1386.f);
    AlertBox* alert = open(AlertYesNo);
    bot().advance(0.35);
    MenuItemSprite* panel = panelOf(alert);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getContentSize(), Size(640.f, 630.f));
    EXPECT_EQ(panel->getPosition(), Vec2(320.f, 693.f - 440.f));
    EXPECT_FLOAT_EQ(button(alert, 0)->getPositionY(), 242.5f);
    EXPECT_FLOAT_EQ(button(alert, 1)->getPositionY(), 242.5f);
}

TEST_F(AlertBoxTest, TouchesOutsideTheButtonsNeverReachTheScreenBelow) {
    testsupport::TouchCounter behind(layer());
    int pressed = 0;
    MenuItem* below = MenuItem::create([&pressed](Ref*) { ++pressed; });
    below->setContentSize(Size(200.f, 200.f));
    below->setPosition(320.f, 900.f);
    Menu* screen = Menu::create({below});
    layer()->addChild(screen, 0);

    // No time passes between opening and the first taps, so touches have to be blocked before the
    // sheet has moved into view.
    AlertBox* alert = open(AlertYesNo);
    // Above the sheet (on the screen's button), on the sheet, in a corner.
    for (const Vec2& p : {Vec2(320.f, 900.f), Vec2(320.f, 300.f), Vec2(10.f, 10.f)}) bot().tap(p.x, p.y);
    bot().advance(0.35);
    tap(below);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(behind.began, 0);
    EXPECT_EQ(owner_.log, "");

    // Also while it slides out.
    tap(button(alert, AlertBox::kOkTag));
    bot().advance(0.1);
    tap(below);
    EXPECT_EQ(pressed, 0);
    bot().advance(0.3);
    tap(below);
    // Also proves that the zeros above came from the dialog and not from a tap that missed the
    // button.
    EXPECT_EQ(pressed, 1);  // gone: the screen works again
}

// A null sender takes the same closing path, clearing the tag and sliding out, but names no
// button, so neither delegate method is called.
TEST_F(AlertBoxTest, AlertFuncWithoutSenderClosesSilently) {
    AlertBox* alert = open(AlertYesNo);
    bot().advance(0.35);
    alert->alertFunc(nullptr);
    EXPECT_EQ(alert->getTag(), -1);
    bot().advance(0.35);
    EXPECT_TRUE(layer()->getChildren().empty());
    EXPECT_EQ(owner_.log, "");
}

TEST_F(AlertBoxTest, ButtonsOfOtherTagsCloseWithoutACall) {
    AlertBox* alert = open(AlertPlain);
    MenuItem* extra = MenuItem::create([alert](Ref* sender) { alert->alertFunc(sender); });
    // Tag 5 is neither the OK nor the cancel tag. The item passes itself to alertFunc as the
    // sender, which then closes the dialog without telling the owner.
    extra->setTag(5);
    extra->setContentSize(Size(100.f, 100.f));
    extra->setPosition(320.f, 300.f);
    alert->GetMenu()->addChild(extra);
    bot().advance(0.35);
    tap(extra);
    bot().advance(0.35);
    EXPECT_EQ(owner_.log, "");
    EXPECT_TRUE(layer()->getChildren().empty());
}

TEST_F(AlertBoxTest, LayoutsByType) {
    struct Case {
        int type;
        int buttons;
        // Looked up only when the type has a button; -1 fills the rows without one.
        int tag;
        Vec2 position;
        float scale;
        const char* call;
    };
    // 7 is none of the types used elsewhere in these tests and gives the same result as
    // AlertPlain: a sheet without buttons.
    const Case cases[] = {
        {AlertDismiss, 1, 0, Vec2(560.f, 280.f), 0.8f, "ok:9 "},
        {AlertNoOnly, 1, 1, Vec2(220.f, 418.f), 1.f, "cancel:9 "},
        {AlertPlain, 0, -1, Vec2(), 1.f, ""},
        {7, 0, -1, Vec2(), 1.f, ""},
    };
    for (const Case& c : cases) {
        owner_.log.clear();
        AlertBox* alert = open(c.type, 9);
        bot().advance(0.35);
        int buttons = 0;
        // Counts label items alone, which leaves out the panel.
        for (Node* child : alert->GetMenu()->getChildren()) buttons += dynamic_cast<MenuItemLabel*>(child) != nullptr;
        EXPECT_EQ(buttons, c.buttons) << c.type;
        if (c.buttons) {
            MenuItem* b = button(alert, c.tag);
            ASSERT_NE(b, nullptr) << c.type;
            EXPECT_EQ(b->getPosition(), c.position);
            EXPECT_FLOAT_EQ(b->getScale(), c.scale);
            tap(b);
        } else {
            // With no button to tap, the dialog is closed directly, so that the layer is empty
            // before the next case.
            alert->alertFunc(nullptr);
        }
        EXPECT_EQ(owner_.log, c.call) << c.type;
        bot().advance(0.35);
        EXPECT_TRUE(layer()->getChildren().empty()) << c.type;
    }
}

TEST_F(AlertBoxTest, DismissMessageIsLeftAlignedInAWideColumn) {
    AlertBox* alert = AlertBox::create(std::string("Paused"), 26, &owner_, AlertDismiss, TextHAlignment::LEFT);
    layer()->addChild(alert, 1, 26);
    Label* message = nullptr;
    for (Node* child : panelOf(alert)->getNormalImage()->getChildren())
        if (auto* label = dynamic_cast<Label*>(child)) message = label;
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getAnchorPoint(), Vec2(0.f, 1.f));
    EXPECT_EQ(message->getPosition(), Vec2(50.f, 538.f));
    // From x 50 the column ends at 490, short of the close button, which this type places at x
    // 560.
    EXPECT_EQ(message->getDimensions().width, 440.f);
    EXPECT_EQ(message->getHorizontalAlignment(), TextHAlignment::LEFT);
}

// The dimming layer fades from 0 to 160 within half a second while the picture turns, and touches
// are blocked although there is no menu.
TEST_F(AlertBoxTest, WaitingDialogDimsSpinsAndBlocks) {
    testsupport::TouchCounter behind(layer());
    AlertBox* waiting = AlertBox::CreateWaitting(5, nullptr);
    ASSERT_NE(waiting, nullptr);
    layer()->addChild(waiting, 0, 5);
    EXPECT_EQ(waiting->getTag(), 5);
    EXPECT_EQ(waiting->GetMenu(), nullptr);
    Node* dim = waiting->getChildByTag(AlertBox::kDimTag);
    Node* spinner = waiting->getChildByTag(AlertBox::kPictureTag);
    ASSERT_NE(dim, nullptr);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(dim->getOpacity(), 0);
    EXPECT_EQ(spinner->getPosition(), Vec2(320.f, 568.f));
    bot().advance(0.5);
    EXPECT_EQ(dim->getOpacity(), 160);
    // Whole turns are taken off first, so the check holds however many the spinner has made; the
    // tolerance allows for the rounding of frame steps.
    EXPECT_NEAR(std::fmod(spinner->getRotation(), 360.f), 100.f, 0.5f);
    bot().tap(320.f, 900.f);
    EXPECT_EQ(behind.began, 0);
    // It stays until its owner removes it.
    waiting->alertFunc(nullptr);
    bot().advance(1.0);
    EXPECT_EQ(waiting->getParent(), layer());
    waiting->removeFromParent();
    bot().tap(320.f, 900.f);
    EXPECT_EQ(behind.began, 1);
}

TEST_F(AlertBoxTest, WaitingDialogTextSitsBelowTheSpinner) {
    AlertBox* waiting = AlertBox::CreateWaitting(5, "Connecting");
    layer()->addChild(waiting);
    Label* text = nullptr;
    for (Node* child : waiting->getChildren())
        if (auto* label = dynamic_cast<Label*>(child)) text = label;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Connecting");
    // 100 below the spinner, which stands at 568, and centred on the same x.
    EXPECT_EQ(text->getPosition(), Vec2(320.f, 468.f));
}

TEST_F(AlertBoxTest, DelegateTouchHandlersDecideAboutTouchesOnTheDialog) {
    struct Permissive : Owner {
        // Returning false lets the touch go on to the layer behind. With the plain Owner, which
        // does not override this method, the dialog keeps the touch.
        bool onTouchBegan(Touch*, Event*) override { return false; }
    } permissive;
    testsupport::TouchCounter behind(layer());
    open(AlertYesNo, 3, &permissive);
    bot().advance(0.35);
    bot().tap(320.f, 900.f);
    EXPECT_EQ(behind.began, 1);
}

TEST_F(AlertBoxTest, OwnerRemovingTheDialogInItsCallbackIsSafe) {
    struct Remover : Owner {
        void onAlertOk(AlertBox* alert) override {
            // Logged before the removal, while the dialog still has its tag.
            Owner::onAlertOk(alert);
            alert->removeFromParent();
        }
    } remover;
    AlertBox* alert = open(AlertYesNo, 8, &remover);
    bot().advance(0.35);
    tap(button(alert, AlertBox::kOkTag));
    // Longer than the slide out, so whatever the closing still has to do runs on a dialog that
    // already lost its parent. The log must hold one call and the layer must stay empty.
    bot().advance(0.5);
    EXPECT_EQ(remover.log, "ok:8 ");
    EXPECT_TRUE(layer()->getChildren().empty());
}

}  // namespace
