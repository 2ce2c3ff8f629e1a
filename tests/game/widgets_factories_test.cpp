/*
 * Checks the helpers that build sprites, icons, stretched boxes and buttons, and int2str, which
 * formats an integer into a shared buffer. The picture helpers meet in the sprite frame cache: a
 * picture loaded with the cache flag is stored under its file name, and later calls with that name
 * take their frame from there. Tests that need exact sizes first put a plain picture into the
 * cache, so the expected positions and scales can be worked out by hand. Bad pictures give null,
 * whereas a bad number format gives the plain decimal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/locale/SafeFormat.h"
#include "game/widgets/Factories.h"
#include "widgets_testutil.h"

using namespace engine;

namespace {

class FactoriesTest : public widgets_game_test::Stage {
protected:
    static SpriteFrameCache* frames() { return SpriteFrameCache::getInstance(); }

    // A plain picture of that size, known to the cache only.
    static void RegisterPicture(const std::string& name, int width, int height) {
        // Four bytes per pixel, all 255, make an opaque white picture, so no image file of this
        // size is needed.
        std::vector<unsigned char> pixels(std::size_t(width * height * 4), 255);
        Texture2D* texture = Texture2D::createWithRGBA(pixels.data(), width, height, name);
        frames()->addSpriteFrame(
            SpriteFrame::createWithTexture(texture, Rect(0.f, 0.f, float(width), float(height)), name), name);
    }
};

TEST_F(FactoriesTest, CreateSpriteALoadsAFileOnceAndThenServesTheCachedFrame) {
    // The name must not be cached beforehand, or the first call would not show that the file gets
    // loaded and stored.
    ASSERT_FALSE(frames()->isSpriteFrameInCache("cel_12.png"));
    Sprite* first = CreateSpriteA("cel_12.png", true);
    ASSERT_NE(first, nullptr);
    SpriteFrame* cached = frames()->getSpriteFrameByName("cel_12.png");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(first->getSpriteFrame(), cached);
    Sprite* second = CreateSpriteA(std::string("cel_12.png"), true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getSpriteFrame(), cached);
    // The frame is shared but the sprite is not: two calls give two nodes, which can have
    // different parents.
    EXPECT_NE(first, second);
}

TEST_F(FactoriesTest, CreateSpriteAWithoutTheCacheFlagLeavesTheCacheAlone) {
    EXPECT_NE(CreateSpriteA("btn_v.png", false), nullptr);
    EXPECT_FALSE(frames()->isSpriteFrameInCache("btn_v.png"));
}

// Failure leaves nothing behind: no cache entry for the missing name and no child on the parent.
// Null and empty names count as missing, and AddIcon also returns null when there is no parent,
// even if the picture exists.
TEST_F(FactoriesTest, MissingPicturesGiveNull) {
    EXPECT_EQ(CreateSpriteA("no_such_picture.png", true), nullptr);
    EXPECT_FALSE(frames()->isSpriteFrameInCache("no_such_picture.png"));
    EXPECT_EQ(CreateSpriteA(static_cast<const char*>(nullptr), true), nullptr);
    EXPECT_EQ(CreateSpriteA("", true), nullptr);
    EXPECT_EQ(Create9Box("no_such_picture.png", 100, 40), nullptr);
    Node* parent = Node::create();
    EXPECT_EQ(AddIcon(parent, "no_such_picture.png", 7), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(AddIcon(nullptr, "btn_menu.png", 7), nullptr);
}

TEST_F(FactoriesTest, AddIconCentresOnTheScaledParent) {
    RegisterPicture("test_parent.png", 100, 60);
    Sprite* parent = CreateSpriteA("test_parent.png", true);
    parent->setScale(2.f);
    Sprite* icon = AddIcon(parent, "btn_menu.png", 7);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getParent(), parent);
    // The icon goes to half of the parent's scaled size: 100 x 2 / 2 = 100 and 60 x 2 / 2 = 60.
    // Half of the unscaled size would be (50, 30).
    EXPECT_EQ(icon->getPosition(), Vec2(100.f, 60.f));
    EXPECT_EQ(icon->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(icon->getLocalZOrder(), 100);
    EXPECT_EQ(icon->getTag(), 7);
    EXPECT_TRUE(frames()->isSpriteFrameInCache("btn_menu.png"));
}

TEST_F(FactoriesTest, Create9BoxHasThePreferredSizeAndACentreAnchor) {
    Scale9Sprite* box = Create9Box("cel_12.png", 400, 80);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getContentSize(), Size(400.f, 80.f));
    EXPECT_EQ(box->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The box takes its frame from the cache, so building it also leaves the picture there for
    // other helpers.
    EXPECT_EQ(box->getSpriteFrame(), frames()->getSpriteFrameByName("cel_12.png"));
}

// The caption shrinks once its width plus 10 exceeds the body's width. A caption 190 wide on this
// 150 body gets 150 / (190 + 10) = 0.75 and is drawn 142.5 wide. The scale changes while the font
// size stays 30, and the caption sits at (75, 30), the middle of the body.
TEST_F(FactoriesTest, ButtonTextIsShrunkToItsBodyWithTenUnitsToSpare) {
    RegisterPicture("test_body.png", 150, 60);
    struct Case {
        const char* text;
        bool shrinks;
    };
    for (const Case& c : {Case{"A rather long caption", true}, Case{"Go", false}}) {
        MenuItemLabel* button = CreateButton("test_body.png", c.text, "fonts/MF_Yayuan.otf", Color3B(1, 2, 3), nullptr,
                                             nullptr);
        ASSERT_NE(button, nullptr);
        // With a picture, the button's "label" is the body image, and the caption is a child of
        // that image, found by its content tag.
        auto* body = dynamic_cast<MenuItemImage*>(button->getLabel());
        ASSERT_NE(body, nullptr);
        auto* label = dynamic_cast<Label*>(body->getChildByTag(kButtonContentTag));
        ASSERT_NE(label, nullptr);
        const float width = label->getContentSize().width;
        // A font that failed to load would give zero width, and the comparisons below would then
        // say nothing about shrinking.
        ASSERT_GT(width, 0.f) << "font missing";
        EXPECT_EQ(label->getFontSize(), 30.f);
        EXPECT_EQ(label->getColor(), Color3B(1, 2, 3));
        EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
        EXPECT_EQ(label->getPosition(), Vec2(75.f, 30.f));
        EXPECT_EQ(label->getLocalZOrder(), 0);
        if (c.shrinks) {
            // Confirms that the long caption really is too wide for the body; otherwise the
            // expected scale would be above 1.
            ASSERT_GT(width + 10.f, 150.f);
            EXPECT_FLOAT_EQ(label->getScaleX(), 150.f / (width + 10.f));
        } else {
            EXPECT_FLOAT_EQ(label->getScaleX(), 1.f);
        }
    }
}

TEST_F(FactoriesTest, ButtonBodyComesFromTheCacheOrFromTheFile) {
    MenuItemLabel* fromFile = CreateButton("btn_no.png", nullptr, "fonts/MF_Yayuan.otf", Color3B::WHITE, nullptr, nullptr);
    ASSERT_NE(fromFile, nullptr);
    auto* image = dynamic_cast<MenuItemImage*>(fromFile->getLabel());
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->getNormalImage(), nullptr);
    EXPECT_GT(fromFile->getContentSize().width, 0.f);

    RegisterPicture("test_cached_body.png", 90, 40);
    // With an empty text the null font does no harm, and the button takes exactly the size of its
    // cached picture.
    MenuItemLabel* fromCache = CreateButton("test_cached_body.png", "", nullptr, Color3B::WHITE, nullptr, nullptr);
    ASSERT_NE(fromCache, nullptr);
    auto* cachedImage = dynamic_cast<MenuItemImage*>(fromCache->getLabel());
    ASSERT_NE(cachedImage, nullptr);
    auto* normal = dynamic_cast<Sprite*>(cachedImage->getNormalImage());
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->getSpriteFrame(), frames()->getSpriteFrameByName("test_cached_body.png"));
    EXPECT_EQ(fromCache->getContentSize(), Size(90.f, 40.f));
}

// Without a picture there is no body in between: the caption itself is the item's label and
// carries the tag that otherwise marks the body's child. Code looking for the caption has to
// handle both layouts.
TEST_F(FactoriesTest, TextOnlyButtonIsALabelItemWhoseLabelCarriesTheContentTag) {
    MenuItemLabel* button = CreateButton(nullptr, "Retry", "fonts/MF_Yayuan.otf", Color3B(9, 9, 9), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    auto* label = dynamic_cast<Label*>(button->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTag(), kButtonContentTag);
    EXPECT_EQ(label->getString(), "Retry");
}

TEST_F(FactoriesTest, ButtonWithNeitherPictureNorTextIsNull) {
    EXPECT_EQ(CreateButton(nullptr, nullptr, "fonts/MF_Yayuan.otf", Color3B::WHITE, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateButton("", "", "fonts/MF_Yayuan.otf", Color3B::WHITE, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateButton("no_such_picture.png", nullptr, "fonts/MF_Yayuan.otf", Color3B::WHITE, nullptr, nullptr),
              nullptr);
}

TEST_F(FactoriesTest, PressingAButtonCallsItsCallbackWithTheButton) {
    // The owner lives on the stack and is passed by address, so it must outlast the taps below.
    // The callback may be a member function or a lambda, and both receive the button as sender.
    struct Owner : Ref {
        void onPress(Ref* sender) { pressed = sender; }
        Ref* pressed = nullptr;
    } owner;
    Ref* seen = nullptr;
    MenuItemLabel* bound = CreateButton("btn_v.png", nullptr, nullptr, Color3B::WHITE, &owner, &Owner::onPress);
    MenuItemLabel* lambda = CreateButton("btn_x.png", nullptr, nullptr, Color3B::WHITE, &owner,
                                         [&seen](Ref* sender) { seen = sender; });
    ASSERT_NE(bound, nullptr);
    ASSERT_NE(lambda, nullptr);
    bound->setPosition(200.f, 500.f);
    lambda->setPosition(450.f, 500.f);
    Menu* menu = Menu::create({bound, lambda});
    // With the menu at the origin, the button positions are also positions on the layer, far
    // enough apart for one tap to reach one button.
    menu->setPosition(0.f, 0.f);
    layer()->addChild(menu);
    tap(bound);
    tap(lambda);
    EXPECT_EQ(owner.pressed, bound);
    EXPECT_EQ(seen, lambda);
}

TEST_F(FactoriesTest, Int2strFormatsOneIntegerAndNeverTrustsTheFormat) {
    struct Case {
        int value;
        const char* format;
        std::string expected;
    };
    // A format is used when it holds at most one plain int conversion; "%%" counts as text, so
    // "%d%%" with 3 gives "3%". A format without a conversion comes back unchanged, even an empty
    // one, while null gives the decimal. One with a lone "%" at the end, as in "100%", is replaced
    // as a whole by the number.
    const Case cases[] = {
        {7, nullptr, "7"},
        {-42, nullptr, "-42"},
        {12, "Level %d", "Level 12"},
        {5, "avator_%02d.png", "avator_05.png"},
        {3, "%d%%", "3%"},
        {9, "step_%i", "step_9"},
        {-5, "%+d", "-5"},
        {255, "%x", "ff"},
        {4, "no number", "no number"},
        {4, "", ""},
        // Anything that would read other arguments falls back to the decimal.
        {3, "%s", "3"},
        {3, "%d and %d", "3"},
        {3, "%n", "3"},
        {3, "%*d", "3"},
        {3, "%.*d", "3"},
        {3, "%ld", "3"},
        {3, "%lld", "3"},
        {3, "%f", "3"},
        {3, "%", "3"},
        {3, "100%", "3"},
        {3, "%1$d", "3"},
        {3, "%9999d", "3"},
    };
    // The result is copied into a string at once, because the next call overwrites the buffer it
    // points to.
    for (const Case& c : cases) EXPECT_EQ(std::string(int2str(c.value, c.format)), c.expected) << c.format;
}

// Number formats and table formats pass one check, so a text that a label would show
// unformatted never reaches printf through int2str either.
TEST_F(FactoriesTest, Int2strTakesExactlyTheFormatsOfTheTableCheck) {
    const char* formats[] = {"Level %d", "%03d", "%+d", "%#x", "%999d", "%d%%", "100%% %i", "plain",
                             "%'d", "%hd", "%hhd", "%zd", "%jd", "%d %s", "%s", "%c", "%5.2f", "%.3d",
                             "%1000d", "%-3d|", "%"};
    for (const char* format : formats) {
        // The expected text comes from the table check itself, so the two rules cannot drift apart
        // unnoticed. The 127 is the longest result int2str returns, which matters for "%999d",
        // whose padded output is cut there.
        const std::string expected = FormatMatches(format, "d") ? FormatInt(format, 70000, 127) : "70000";
        EXPECT_EQ(std::string(int2str(70000, format)), expected) << format;
    }
    // Read as a 16-bit value, 70000 would become 70000 - 65536 = 4464; the length modifier is
    // refused and the full number returned.
    EXPECT_STREQ(int2str(70000, "%hd"), "70000");  // no narrowing of the value
    EXPECT_STREQ(int2str(3, "Level %'d"), "3");
}

TEST_F(FactoriesTest, Int2strCutsLongResultsAtACharacterBoundary) {
    EXPECT_EQ(std::strlen(int2str(1, "%200d")), 127u);
    // The two-byte character fills bytes 127 and 128, so a cut at 127 would keep half of it. The
    // result stops before it, at 126.
    const std::string ascii = std::string(126, 'a') + "\xC3\xA9%d";  // the e-acute would straddle the cut
    EXPECT_EQ(std::string(int2str(9, ascii.c_str())), std::string(126, 'a'));
    // 124 letters and three digits make exactly 127, the longest text that survives whole.
    const std::string fits = std::string(124, 'b') + "%d";
    EXPECT_EQ(std::string(int2str(123, fits.c_str())), std::string(124, 'b') + "123");
}

// Both calls return the same address, so the first pointer reads "2" after the second call. A
// caller who needs two results together has to copy the first.
TEST_F(FactoriesTest, Int2strReusesOneBuffer) {
    const char* first = int2str(1);
    const char* second = int2str(2);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "2");
}

}  // namespace
