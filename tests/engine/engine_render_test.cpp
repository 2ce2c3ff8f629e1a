/*
 * Draws small scenes on a headless stage, reads the result back as a texture and compares chosen
 * pixels with colours worked out by hand; other tests check loading, caching and label layout
 * without a picture. Nodes are built under scene(), then shot() takes a picture or frames() lets
 * the director run, so a node must be in place before either call. Positions are in design units,
 * 640 x 1136 with y up: atDesign() flips y into picture rows, while at() takes window pixels
 * counted from the top. Fixture subclasses change the window size to get side bars or a 2x scale.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Transition.h"
#include "engine/Types.h"
#include "engine_testutil.h"

using namespace engine;
using engine_test::near;

namespace {

// Keeps the default 640 x 1136 window, so one design unit is one pixel and samples need no
// scaling.
class RenderTest : public engine_test::Stage {};

TEST_F(RenderTest, ShotShowsLayersSpritesTintAndOpacity) {
    scene()->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    writePicture("white.png", 64, 64, Color4B(255, 255, 255, 255));
    Sprite* tinted = Sprite::create("white.png");
    ASSERT_NE(tinted, nullptr);
    // The picture is white, so multiplying it by the tint gives the tint itself as the expected
    // pixel.
    tinted->setColor(Color3B(242, 120, 75));
    tinted->setPosition(100, 100);  // covers 68..132
    scene()->addChild(tinted);
    Sprite* half = Sprite::create("white.png");
    half->setColor(Color3B(255, 0, 0));
    // Opacity 128 puts 128/255 of the red over 127/255 of the blue layer, hence (128, 0, 127). The
    // sprite covers 300..364 by 500..564, so the sample at (330, 530) lies well inside.
    half->setOpacity(128);
    half->setAnchorPoint(Vec2::ZERO);
    half->setPosition(300, 500);
    scene()->addChild(half);
    LayerColor* box = LayerColor::create(Color4B(0, 255, 0, 255), 50, 20);
    // Covers 10..60 by 1000..1020: y 1010 is inside, while y 1025 is just above the box and shows
    // the blue layer again.
    box->setPosition(10, 1000);
    scene()->addChild(box);

    auto picture = shot();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getPixelsWide(), 640);
    EXPECT_EQ(picture->getPixelsHigh(), 1136);
    EXPECT_TRUE(near(atDesign(picture, 100, 100), Color4B(242, 120, 75, 255))) << atDesign(picture, 100, 100);
    EXPECT_TRUE(near(atDesign(picture, 60, 100), Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(near(atDesign(picture, 330, 530), Color4B(128, 0, 127, 255), 3)) << atDesign(picture, 330, 530);
    EXPECT_TRUE(near(atDesign(picture, 30, 1010), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(near(atDesign(picture, 30, 1025), Color4B(0, 0, 255, 255)));
}

TEST_F(RenderTest, MissingPicturesGiveNull) {
    EXPECT_EQ(Sprite::create("no_such.png"), nullptr);
    EXPECT_EQ(Scale9Sprite::create("no_such.png"), nullptr);
    // Lookup by frame name fails the same way: nothing was registered under this name, so both the
    // sprite and the cache entry are null.
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no_such.png"), nullptr);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("no_such.png"), nullptr);
    // Bytes that are not a picture.
    std::filesystem::path p = path("broken.png");
    { std::ofstream(p) << "not a png"; }
    EXPECT_EQ(Sprite::create("broken.png"), nullptr);
}

TEST_F(RenderTest, SpriteFramesAreSharedThroughTheCaches) {
    writePicture("cell.png", 8, 4, Color4B(9, 9, 9, 255));
    Sprite* a = Sprite::create("cell.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getContentSize(), Size(8, 4));
    EXPECT_EQ(a->getSpriteFrame()->getName(), "cell.png");
    // A sprite made from a file does not need this step, but the lookup by frame name below does:
    // it finds the frame under the name given here.
    SpriteFrameCache::getInstance()->addSpriteFrame(a->getSpriteFrame(), "cell.png");
    Sprite* b = Sprite::createWithSpriteFrameName("cell.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getTexture(), a->getTexture());
    // Both sprites use the one texture loaded by the first create(), so the second sprite must not
    // add an entry.
    EXPECT_EQ(TextureCache::getInstance()->count(), 1u);
    NodeInfo info;
    b->describe(info);
    EXPECT_EQ(info.picture, std::optional<std::string>("cell.png"));
}

TEST_F(RenderTest, NinePatchKeepsCornersAndStretchesTheMiddle) {
    // 30 x 30 picture: a 10-pixel red frame around a green centre.
    writePicture("box.png", 30, 30, [](int x, int y) {
        // Columns and rows 0..9 and 20..29 are frame, 10..19 are centre, which matches the default
        // cap insets starting at (10, 10).
        bool edge = x < 10 || x >= 20 || y < 10 || y >= 20;
        return edge ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255);
    });
    Scale9Sprite* box = Scale9Sprite::create("box.png");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getCapInsets().origin, Vec2(10, 10));
    // The corners stay 10 x 10 and the middle grows from 10 x 10 to 180 x 80. With the box at
    // (100, 100), the frame covers x 100..110 and 290..300, and y 100..110 and 190..200.
    box->setPreferredSize(Size(200, 100));
    box->setAnchorPoint(Vec2::ZERO);
    box->setPosition(100, 100);
    scene()->addChild(box);
    auto picture = shot();
    EXPECT_TRUE(near(atDesign(picture, 105, 150), Color4B(255, 0, 0, 255), 8)) << atDesign(picture, 105, 150);
    EXPECT_TRUE(near(atDesign(picture, 295, 150), Color4B(255, 0, 0, 255), 8));
    EXPECT_TRUE(near(atDesign(picture, 200, 195), Color4B(255, 0, 0, 255), 8));
    EXPECT_TRUE(near(atDesign(picture, 200, 150), Color4B(0, 255, 0, 255), 8)) << atDesign(picture, 200, 150);
    // Tells a nine-patch from plain scaling: a 30 x 30 picture stretched to 200 x 100 would have a
    // left border 67 wide and a bottom border 33 high, and this point would be red.
    EXPECT_TRUE(near(atDesign(picture, 115, 115), Color4B(0, 255, 0, 255), 8));
    EXPECT_EQ(box->getBoundingBox().size, Size(200, 100));
    // The box passes its colour on by default.
    Node* child = Node::create();
    box->addChild(child);
    box->setColor(Color3B(100, 100, 100));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 100, 100));
}

TEST_F(RenderTest, RotatedAndScaledQuadsLandWhereTheTransformSays) {
    LayerColor* bar = LayerColor::create(Color4B(255, 255, 0, 255), 200, 20);
    bar->setAnchorPoint(Vec2(0.5f, 0.5f));
    bar->setPosition(320, 568);
    // Turning about the centre moves the bar from 220..420 by 558..578 to 310..330 by 468..668. So
    // (320, 650) is covered only after the turn, and (400, 568) only before it.
    bar->setRotation(90.f);  // now 20 wide, 200 high
    scene()->addChild(bar);
    auto picture = shot();
    EXPECT_TRUE(near(atDesign(picture, 320, 650), Color4B(255, 255, 0, 255)));
    EXPECT_TRUE(near(atDesign(picture, 400, 568), Color4B(0, 0, 0, 255)));
}

// A frame is drawn when something visible changed, not merely because the loop ran.
// lastFrameRendered() reports on the latest frame alone, whereas isAnimating() stays true while a
// timer is pending.
TEST_F(RenderTest, NothingIsRedrawnWhenNothingChanged) {
    scene()->addChild(LayerColor::create(Color4B(10, 10, 10, 255)));
    frames(1);
    EXPECT_TRUE(director()->lastFrameRendered());
    frames(1);
    EXPECT_FALSE(director()->lastFrameRendered());
    EXPECT_FALSE(director()->isAnimating());
    Node* n = Node::create();
    scene()->addChild(n);
    n->schedule([](float) {}, 0.1f, "idle");  // a timer that changes nothing
    // Adding the node may cause a redraw, so the check waits. At 60 frames a second the timer
    // fires on frames 6 and 12, so the frame checked is one where it has just run.
    frames(12);
    EXPECT_FALSE(director()->lastFrameRendered());
    EXPECT_TRUE(director()->isAnimating());
    n->runAction(MoveBy::create(0.1f, Vec2(5, 0)));
    frames(1);
    EXPECT_TRUE(director()->lastFrameRendered());
}

// The height leaves a scale of 1, so the 640 units of the design sit centred in 1000 pixels with a
// 180-pixel bar on each side: the design fills columns 180..819.
class LetterboxTest : public engine_test::Stage {
protected:
    // SetUp() reads this, not the constructor, so the override is already in force when the stage
    // is built.
    int frameWidth() const override { return 1000; }
};

TEST_F(LetterboxTest, BarsOutsideTheDesignStayBlack) {
    LayerColor* big = LayerColor::create(Color4B(255, 255, 255, 255), 2000, 2000);
    big->setPosition(-500, -500);  // reaches far outside the design rectangle
    scene()->addChild(big);
    auto picture = shot();
    ASSERT_EQ(picture->getPixelsWide(), 1000);
    // Columns 90 and 910 are the middles of the two bars. The white layer spans -500..1500 in both
    // directions and would cover them if drawing did not stop at the design.
    EXPECT_TRUE(near(at(picture, 90, 500), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(near(at(picture, 910, 500), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(near(at(picture, 500, 500), Color4B(255, 255, 255, 255)));
    // A tap in the middle of the window is the middle of the design.
    Vec2 p = director()->getView()->convertPixelToDesign(Vec2(500, 568));
    // 500 less the 180-pixel bar is 320; y 568 is half of 1136 and stays the same whichever way y
    // is counted.
    EXPECT_NEAR(p.x, 320.f, 1e-3f);
    EXPECT_NEAR(p.y, 568.f, 1e-3f);
}

// With the view's leave, what lies behind the whole design (a background, a dialog's dimming)
// reaches the window's edges; everything else still stops at the design rectangle.
TEST_F(LetterboxTest, BackgroundsReachOverTheBarsWhenTheViewLetsThem) {
    struct Clipper : Node {
        void visit(Renderer& r, const AffineTransform& t, const Color3B& c, uint8_t o) override {
            // The clip is exactly the design rectangle and cuts nothing inside it. What matters is
            // that a clip is active, which must keep the oversized child off the bars. The pop
            // after Node::visit() keeps the clip stack balanced for nodes drawn later.
            r.pushClip(Rect(0, 0, 640, 1136));
            Node::visit(r, t, c, o);
            r.popClip();
        }
    };
    director()->getView()->setBackgroundOverBars(true);
    scene()->addChild(LayerColor::create(Color4B(200, 100, 0, 255)));  // as large as the design
    LayerColor* low = LayerColor::create(Color4B(0, 0, 255, 255), 640, 100);
    scene()->addChild(low);  // the whole width, not the whole design: stays inside
    // Node::create() makes plain nodes, so the local subclass is set up by hand: init() before
    // use, autorelease() to give up the reference from new, and addChild() to keep it alive.
    auto* clip = new Clipper();
    clip->init();
    clip->autorelease();
    clip->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 2000, 2000));
    // The green child spans x -500..1500 and y 600..2600 here, so without the clip it would cover
    // the bars in the upper part of the window.
    clip->setPosition(-500, 600);
    scene()->addChild(clip);  // covers the design's top, but inside a clip
    auto picture = shot();
    ASSERT_EQ(picture->getPixelsWide(), 1000);
    // 0 and 179 are the outer and inner columns of the left bar, and 821 and 999 lie near the ends
    // of the right one. Row 1100 is at the height of the low blue layer and row 100 at that of the
    // clipped green one, so neither may leak sideways.
    for (int x : {0, 90, 179, 821, 910, 999}) {
        EXPECT_TRUE(near(at(picture, x, 500), Color4B(200, 100, 0, 255))) << x << ": " << at(picture, x, 500);
        EXPECT_TRUE(near(at(picture, x, 1100), Color4B(200, 100, 0, 255))) << x << ": " << at(picture, x, 1100);
        EXPECT_TRUE(near(at(picture, x, 100), Color4B(200, 100, 0, 255))) << x << ": " << at(picture, x, 100);
    }
    // atDesign() adds no bar offset, so column 320 is design x 140 here; both layers span the full
    // width, so the colour is the same.
    EXPECT_TRUE(near(atDesign(picture, 320, 50), Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(near(atDesign(picture, 320, 1000), Color4B(0, 255, 0, 255)));

    // A dimming layer over everything dims the bars as well.
    scene()->addChild(LayerColor::create(Color4B(0, 0, 0, 128)));
    picture = shot();
    // Black at 128/255 leaves 127/255 of what is below: 200 becomes 100, 100 becomes 50, and the
    // blue 255 becomes 127.
    EXPECT_TRUE(near(at(picture, 90, 500), Color4B(100, 50, 0, 255), 3)) << at(picture, 90, 500);
    EXPECT_TRUE(near(atDesign(picture, 320, 50), Color4B(0, 0, 127, 255), 3)) << atDesign(picture, 320, 50);

    director()->getView()->setBackgroundOverBars(false);
    picture = shot();
    EXPECT_TRUE(near(at(picture, 90, 500), Color4B(0, 0, 0, 255))) << "off again: black bars";
}

TEST_F(RenderTest, ClipRectanglesLimitDrawing) {
    struct Clipper : Node {
        void visit(Renderer& r, const AffineTransform& t, const Color3B& c, uint8_t o) override {
            // The clip covers 100..150 on both axes while the red child covers the whole design,
            // so any red beyond it would mean the clip was ignored.
            r.pushClip(Rect(100, 100, 50, 50));
            Node::visit(r, t, c, o);
            r.popClip();
        }
    };
    auto* clip = new Clipper();
    clip->init();
    clip->autorelease();
    clip->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 640, 1136));
    scene()->addChild(clip);
    auto picture = shot();
    EXPECT_TRUE(near(atDesign(picture, 120, 120), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(atDesign(picture, 200, 200), Color4B(0, 0, 0, 255)));
}

TEST_F(RenderTest, CrossFadeDrawsBothScenesAndEndsTheOldOne) {
    scene()->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    bool oldExited = false;
    // Reports when the old scene really leaves the stage. The flag pointer has to be set before
    // the node can exit, since onExit() writes through it unchecked.
    struct Watch : Node {
        bool* flag = nullptr;
        void onExit() override {
            Node::onExit();
            *flag = true;
        }
    };
    auto* watch = new Watch();
    watch->flag = &oldExited;
    watch->init();
    watch->autorelease();
    scene()->addChild(watch);
    Scene* next = Scene::create();
    next->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    director()->replaceScene(TransitionCrossFade::create(0.5f, next));
    // Half of the 0.5 s fade, which is 30 frames. Both scenes are live at this point: the new one
    // is running and the old one has not exited, so red and blue both show in the mix.
    frames(15);
    EXPECT_TRUE(next->isRunning());
    EXPECT_FALSE(oldExited);
    auto mid = shot();
    Color4B c = atDesign(mid, 320, 568);
    EXPECT_GT(c.r, 60);
    EXPECT_GT(c.b, 60);
    // 15 + 16 frames go one past the end of the fade. By then the transition has handed over to
    // next, which is the running scene itself.
    frames(16);
    EXPECT_TRUE(oldExited);
    EXPECT_EQ(director()->getRunningScene(), next);
    EXPECT_TRUE(near(atDesign(shot(), 320, 568), Color4B(0, 0, 255, 255)));
}

// --- labels ---------------------------------------------------------------------------------

using LabelTest = engine_test::Stage;

TEST_F(LabelTest, SizeFollowsTheTextAndWrapsAtTheLineWidth) {
    Label* one = Label::createWithTTF("Hello world", engine_test::kFont, 40);
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(one->hasFont());
    const Size s = one->getContentSize();
    EXPECT_GT(s.width, 100.f);
    EXPECT_GT(s.height, 30.f);
    EXPECT_EQ(one->getStringNumLines(), 1);

    Label* two = Label::createWithTTF("Hello\nworld", engine_test::kFont, 40);
    EXPECT_EQ(two->getStringNumLines(), 2);
    // Two lines take twice the height of one, while the width is that of the longer line and so
    // less than the whole phrase.
    EXPECT_NEAR(two->getContentSize().height, 2 * s.height, 2.f);
    EXPECT_LT(two->getContentSize().width, s.width);

    Label* wrapped = Label::createWithTTF("one two three four five six seven", engine_test::kFont, 40);
    // Measured before the limit is set; the check that it exceeds 200 proves that the text really
    // had to wrap.
    const float unwrapped = wrapped->getContentSize().width;
    wrapped->setMaxLineWidth(200);
    EXPECT_GT(wrapped->getStringNumLines(), 2);
    EXPECT_LE(wrapped->getContentSize().width, 200.f);
    EXPECT_GT(unwrapped, 200.f);

    // Text without spaces (CJK) wraps between characters.
    Label* cjk = Label::createWithTTF("色彩大战色彩大战色彩大战", engine_test::kFont, 40);
    // Twelve characters with no break between words: at a full 40 units each, four fit in 170
    // (160), which gives three lines.
    cjk->setMaxLineWidth(170);
    EXPECT_GE(cjk->getStringNumLines(), 3);

    // A fixed box is the content size whatever the text.
    Label* boxed = Label::createWithTTF("x", engine_test::kFont, 30, Size(300, 120), TextHAlignment::CENTER);
    EXPECT_EQ(boxed->getContentSize(), Size(300, 120));

    // Empty text gives a zero size but keeps the font, so setting the text again brings the
    // measured size back.
    one->setString("");
    EXPECT_EQ(one->getContentSize(), Size::ZERO);
    one->enableOutline(Color4B::BLACK, 3);
    one->setString("Hello world");
    // An outline of 3 adds 3 units on the left and 3 on the right, so the width grows by 6.
    EXPECT_NEAR(one->getContentSize().width, s.width + 6.f, 1.f);
}

// Unlike a sprite without its picture, a label without its font is not null: it keeps its string,
// measures zero and can still go through a frame on stage.
TEST_F(LabelTest, AMissingFontLeavesAnEmptyLabel) {
    Label* l = Label::createWithTTF("text", "fonts/none.otf", 30);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->hasFont());
    EXPECT_EQ(l->getContentSize(), Size::ZERO);
    EXPECT_EQ(l->getString(), "text");
    scene()->addChild(l);
    frames(1);
    // Bytes that are no font.
    std::ofstream(path("bad.otf")) << "garbage";
    Label* bad = Label::createWithTTF("text", "bad.otf", 30);
    EXPECT_EQ(bad->getContentSize(), Size::ZERO);
}

TEST_F(LabelTest, TextIsDrawnInItsColourAndAlignedInItsBox) {
    scene()->addChild(LayerColor::create(Color4B(0, 0, 0, 255)));
    struct Case {
        TextHAlignment align;
        float expectInLeft, expectInRight;  // fraction of the box where ink is expected
    };
    Label* l = Label::createWithTTF("WWW", engine_test::kFont, 60, Size(600, 100), TextHAlignment::LEFT,
                                    TextVAlignment::CENTER);
    l->setTextColor(Color4B(255, 255, 0, 255));
    l->setAnchorPoint(Vec2::ZERO);
    l->setPosition(20, 500);
    scene()->addChild(l);
    // Counts samples of nearly pure yellow in a vertical strip of the box, which spans 20..620 by
    // 500..600. The strict limits leave out blended glyph edges, and the callers ask for the first
    // and last 200 units.
    auto inkIn = [&](const RefPtr<Texture2D>& pic, float x0, float x1) {
        int n = 0;
        for (float x = x0; x < x1; x += 1.f)
            for (float y = 500; y < 600; y += 2.f) {
                Color4B c = atDesign(pic, x, y);
                if (c.r > 200 && c.g > 200 && c.b < 60) ++n;
            }
        return n;
    };
    auto left = shot();
    EXPECT_GT(inkIn(left, 20, 220), 50);
    EXPECT_EQ(inkIn(left, 420, 620), 0);
    l->setHorizontalAlignment(TextHAlignment::RIGHT);
    auto right = shot();
    EXPECT_EQ(inkIn(right, 20, 220), 0);
    EXPECT_GT(inkIn(right, 420, 620), 50);
    // The node colour tints the text colour.
    l->setColor(Color3B(0, 255, 255));
    auto tinted = shot();
    // Yellow (255, 255, 0) times (0, 255, 255) is green (0, 255, 0). The glyphs stay in place, but
    // red falls below the counter's limit, so no sample counts.
    EXPECT_EQ(inkIn(tinted, 420, 620), 0);
}

TEST_F(LabelTest, OutlineIsDrawnUnderTheFill) {
    scene()->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    Label* l = Label::createWithTTF("I", engine_test::kFont, 200);
    l->setTextColor(Color4B(255, 255, 255, 255));
    l->enableOutline(Color4B(255, 0, 0, 255), 8);
    l->setPosition(320, 568);
    scene()->addChild(l);
    auto picture = shot();
    // Walk across the middle of the stroke: blue, red outline, white fill, red, blue.
    bool sawRed = false, sawWhite = false;
    for (int x = 200; x < 440; ++x) {
        Color4B c = atDesign(picture, float(x), 568);
        if (c.r > 200 && c.g < 60 && c.b < 60) sawRed = true;
        // White must survive in the middle of the stroke: an outline painted over the fill would
        // hide it. The blue background fails both tests.
        if (c.r > 230 && c.g > 230 && c.b > 230) sawWhite = true;
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawWhite);
}

// Exactly twice the design in both directions, so the scale is 2 and no bars appear.
class CrispLabelTest : public LabelTest {
protected:
    int frameWidth() const override { return 1280; }
    int frameHeight() const override { return 2272; }
};

TEST_F(CrispLabelTest, LayoutIsInDesignUnitsWhateverTheWindowScale) {
    Label* l = Label::createWithTTF("Hello world", engine_test::kFont, 40);
    // Taken before the first frame, so the comparison shows that drawing at 2x leaves the measured
    // size exactly as it was.
    const Size designSize = l->getContentSize();
    scene()->addChild(l);
    frames(1);
    EXPECT_EQ(l->getContentSize(), designSize);  // drawing at 2x changes no layout
    EXPECT_FLOAT_EQ(director()->getView()->getScaleX(), 2.f);
}

}  // namespace
