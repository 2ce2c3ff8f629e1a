/*
 * Checks the row of six colour buttons and the marks drawn on them. The tests drive the panel
 * through Refresh, SetActive and ShowSymbols and read the outcome back from the node tree: the
 * panel holds the buttons under their colour numbers, and a button's label is the picture that
 * holds the cross and the symbol under tags of their own. The fixture makes a new panel for each
 * test, and its callback gathers the senders of presses.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "game/data/PlayerInfo.h"
#include "game/puzzle/BoardView.h"
#include "game/puzzle/ColourPanel.h"
#include "puzzle_testutil.h"

namespace {

using engine::MenuItemLabel;
using engine::Ref;
using engine::RefPtr;
using engine::Vec2;

class ColourPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        puzzle_test::RegisterBoardPictures();
        panel = ColourPanel::create([this](Ref* sender) { pressed.push_back(sender); });
        ASSERT_TRUE(panel);
    }
    void TearDown() override {
        // Let go before the pool is cleared, so that this reference does not keep the panel, whose
        // callback points at the fixture, alive any longer.
        panel = nullptr;
        engine::AutoreleasePool::getInstance()->clear();
    }

    RefPtr<ColourPanel> panel;
    std::vector<Ref*> pressed;
};

TEST_F(ColourPanelTest, SixButtonsInTheBoardColoursWithHiddenCrosses) {
    EXPECT_EQ(panel->getChildrenCount(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        auto* button = dynamic_cast<MenuItemLabel*>(panel->Button(i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(panel->getChildByTag(i), button);
        // The six places run from -250 to 250, so the row is centred on the panel's origin.
        EXPECT_EQ(button->getPosition(), Vec2(-250.f + 100.f * i, 0));
        EXPECT_FLOAT_EQ(button->getScale(), 1.40625f);
        EXPECT_TRUE(button->isEnabled());
        auto* picture = dynamic_cast<engine::MenuItemSprite*>(button->getLabel());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getNormalImage()->getDisplayedColor(), gameBoardColor[i]);
        engine::Sprite* cross = panel->Cross(i);
        ASSERT_NE(cross, nullptr);
        EXPECT_EQ(picture->getChildByTag(ColourPanel::kTagCross), cross);
        EXPECT_FALSE(cross->isVisible());
        EXPECT_FLOAT_EQ(cross->getScale(), 0.8f);
        // The cross hangs inside a tinted button, so this also checks that the button's colour is
        // not passed down to it.
        EXPECT_EQ(cross->getDisplayedColor(), engine::Color3B::WHITE);
    }
    for (int colour : {-1, 6}) {
        EXPECT_EQ(panel->Button(colour), nullptr);
        EXPECT_EQ(panel->Cross(colour), nullptr);
    }

    panel->Button(4)->activate();
    ASSERT_EQ(pressed.size(), 1u);
    // The sender is the button itself, not the picture inside it, so a receiver can compare it
    // with what Button returns.
    EXPECT_EQ(pressed[0], panel->Button(4));
}

TEST_F(ColourPanelTest, RefreshCrossesOutExactlyTheTakenColours) {
    struct Case {
        int takenA, takenB;
        const char* crossed;  // per colour 0..5: 'x' crossed out and disabled
    };
    const Case cases[] = {
        {0, 5, "x....x"}, {2, 3, "..xx.."}, {1, 4, ".x..x."},
        {3, 3, "...x.."},  // one device: the corners may share a colour
        {2, -1, "..x..."}, {-1, 0, "x....."}, {-1, -1, "......"},
        {6, 99, "......"},  // values that are no colour cross out nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.takenA << " " << c.takenB);
        // One panel goes through all the rows, so each Refresh must also free what the last one
        // took: after 0 and 5, the row with 2 and 3 has to uncross and enable 0 and 5 again.
        panel->Refresh(c.takenA, c.takenB);
        for (int i = 0; i < 6; ++i) {
            const bool crossed = c.crossed[i] == 'x';
            EXPECT_EQ(panel->Cross(i)->isVisible(), crossed) << i;
            EXPECT_EQ(panel->Button(i)->isEnabled(), !crossed) << i;
            EXPECT_EQ(panel->Cross(i)->getColor(), engine::Color3B::WHITE) << i;
            auto* button = dynamic_cast<MenuItemLabel*>(panel->Button(i));
            // Being disabled replaces the button's tint, so a freed button has to get its own
            // board colour back.
            EXPECT_EQ(button->getColor(), crossed ? button->getDisabledColor() : gameBoardColor[i]) << i;
        }
    }
}

TEST_F(ColourPanelTest, OnlyTheActivePanelIsOpaqueAndPressable) {
    for (bool active : {false, true, false}) {
        SCOPED_TRACE(active);
        panel->SetActive(active);
        EXPECT_EQ(panel->getOpacity(), active ? 255 : 150);
        EXPECT_EQ(panel->isEnabled(), active);
    }
    // Dimming leaves the crosses and the buttons' own state alone.
    panel->Refresh(1, 2);
    panel->SetActive(false);
    EXPECT_TRUE(panel->Cross(1)->isVisible());
    EXPECT_FALSE(panel->Button(1)->isEnabled());
    EXPECT_TRUE(panel->Button(0)->isEnabled());
}

// The colour-blind aid on the buttons: each picture carries its colour's symbol, white,
// centred, under the cross, without changing what the panel's tags find.
class ColourPanelSymbolsTest : public ColourPanelTest {
protected:
    // The symbol pictures must be registered before the base SetUp creates the panel, since a
    // panel made with the setting on has its symbols from the start.
    void SetUp() override {
        puzzle_test::RegisterSymbolPictures();
        ColourPanelTest::SetUp();
    }
    void ExpectSymbols(bool shown) {
        EXPECT_EQ(panel->getChildrenCount(), 6u);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            auto* button = dynamic_cast<MenuItemLabel*>(panel->Button(i));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(panel->getChildByTag(i), button);
            engine::Node* picture = button->getLabel();
            EXPECT_EQ(picture->getChildByTag(ColourPanel::kTagCross), panel->Cross(i));
            engine::Node* symbol = picture->getChildByTag(BoardView::kTagSymbol);
            EXPECT_EQ(panel->Symbol(i), shown ? symbol : nullptr);
            if (!shown) {
                // With the aid off, the node may be absent, if the panel has not shown symbols
                // yet, or present but hidden from earlier; both are accepted, and Symbol gives
                // null for both.
                if (symbol) {
                    EXPECT_FALSE(symbol->isVisible());
                }
                continue;
            }
            ASSERT_NE(symbol, nullptr);
            EXPECT_TRUE(symbol->isVisible());
            EXPECT_EQ(static_cast<engine::Sprite*>(symbol)->getSpriteFrame(), BoardView::SymbolFrame(i));
            EXPECT_EQ(symbol->getDisplayedColor(), engine::Color3B::WHITE);
            EXPECT_EQ(symbol->getPosition(), Vec2(32, 32));
            EXPECT_LT(symbol->getLocalZOrder(), panel->Cross(i)->getLocalZOrder());
        }
    }
};

TEST_F(ColourPanelSymbolsTest, SymbolsGoOnAndOffUnderTheCrosses) {
    panel->ShowSymbols(true);
    ExpectSymbols(true);
    // Crossing out and dimming keep the symbols; a crossed-out button shows both, its
    // symbol faded so that the white cross reads over the white shape.
    panel->Refresh(2, 5);
    panel->SetActive(false);
    ExpectSymbols(true);
    EXPECT_TRUE(panel->Cross(2)->isVisible());
    EXPECT_EQ(panel->Symbol(2)->getDisplayedColor(), engine::Color3B::WHITE);
    // Opacities as the waiting panel passes its own 150 down: 150 * 90 / 255, rounded.
    const struct {
        int colour;
        unsigned char own, displayed;
    } faded[] = {{0, 255, 150}, {2, 90, 53}, {3, 255, 150}, {5, 90, 53}};
    // A symbol's own opacity follows its cross; the dimmed panel changes just the displayed one,
    // so the free colours 0 and 3 keep 255 but show at 150.
    for (const auto& f : faded) {
        SCOPED_TRACE(f.colour);
        EXPECT_EQ(panel->Symbol(f.colour)->getOpacity(), f.own);
        EXPECT_EQ(panel->Symbol(f.colour)->getDisplayedOpacity(), f.displayed);
    }
    panel->ShowSymbols(false);
    ExpectSymbols(false);
    // Crossed out while the aid was off: the symbols made now are faded as well; a refresh
    // that frees a colour brings its symbol back to full.
    panel->Refresh(1, 2);
    panel->ShowSymbols(true);
    ExpectSymbols(true);
    // The panel is still inactive, but getOpacity reads the symbol's own value, so free colours
    // give 255 and not 150.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(panel->Symbol(i)->getOpacity(), i == 1 || i == 2 ? ColourPanel::kCrossedSymbolOpacity : 255) << i;
}

TEST_F(ColourPanelSymbolsTest, APanelStartsAsTheSettingsSay) {
    PlayerInfo::Create();
    PlayerInfo* settings = PlayerInfo::share();
    const bool saved = settings->aidOn;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        settings->aidOn = on;
        // The starting state comes from the setting at creation, so each value needs a new panel;
        // it replaces the fixture's own because ExpectSymbols looks at that member.
        panel = ColourPanel::create([](Ref*) {});
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->SymbolsShown(), on);
        ExpectSymbols(on);
    }
    // PlayerInfo is shared, so the setting is put back as it was for later tests.
    settings->aidOn = saved;
}

}  // namespace
