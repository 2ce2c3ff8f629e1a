// Pictures drawn at window scales that are not whole numbers: nine-patch pieces and
// neighbouring sprites meet without a gap row or a doubled row, and edges land on whole
// pixels (the letterbox offset included).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Types.h"
#include "engine/View.h"
#include "engine_testutil.h"

using namespace engine;
using engine_test::near;

namespace {

struct WindowCase {
    int width, height;
    const char* name;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.width << " x " << c.height; }

// The design is 640 x 1136; these windows give fractional scales, two with a letterbox
// offset that is not a whole pixel either.
const WindowCase kWindows[] = {
    {720, 1278, "scale_1_125"},
    {455, 808, "scale_0_711"},
    {1000, 1600, "scale_1_408_bars_side"},
    {853, 1516, "scale_1_333"},
    {1080, 1917, "scale_1_6875"},
};

class SeamTest : public engine_test::Stage, public ::testing::WithParamInterface<WindowCase> {
protected:
    int frameWidth() const override { return GetParam().width; }
    int frameHeight() const override { return GetParam().height; }

    // Window pixel rectangle [x0, x1) x [y0, y1) (rows from the top) that a design rectangle
    // covers once its edges go to the nearest pixel boundary (an edge within 1/128 pixel of a
    // half pixel counts as on it, and a half goes up).
    struct PixelBox {
        int x0, y0, x1, y1;
    };
    PixelBox pixelBox(const Rect& design) const {
        View* v = director()->getView();
        Vec2 tl = v->convertDesignToPixel(Vec2(design.getMinX(), design.getMaxY()));
        Vec2 br = v->convertDesignToPixel(Vec2(design.getMaxX(), design.getMinY()));
        auto snap = [](float f) { return int(std::floor(std::round(double(f) * 64.0) / 64.0 + 0.5)); };
        return {snap(tl.x), snap(tl.y), snap(br.x), snap(br.y)};
    }

    // Every pixel of the box's inside is `expected`; the first bad row or column is reported.
    static void expectUniform(const RefPtr<Texture2D>& picture, const PixelBox& b, const Color4B& expected,
                              const std::string& what) {
        for (int y = b.y0; y < b.y1; ++y) {
            for (int x = b.x0; x < b.x1; ++x) {
                const Color4B c = picture->getPixel(x, y);
                if (!near(c, expected, 2)) {
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << c << ", not " << expected
                                  << " (box x " << b.x0 << ".." << b.x1 << ", y " << b.y0 << ".." << b.y1 << ")";
                    return;
                }
            }
        }
    }
};

TEST_P(SeamTest, TintedNinePatchHasNoSeamRowOrColumn) {
    const Color4B background(0, 0, 255, 255);
    scene()->addChild(LayerColor::create(background));
    writePicture("plain.png", 24, 24, Color4B(255, 255, 255, 255));
    struct Box {
        Rect design;
        uint8_t opacity;
    };
    // Sizes and places with fractions, so that the inner edges of the nine pieces fall
    // between pixels; a see-through box shows a doubled row as a darker line.
    const Box boxes[] = {
        {Rect(100.3f, 200.7f, 300.6f, 77.3f), 255},
        {Rect(37.9f, 420.45f, 411.1f, 95.55f), 255},
        {Rect(250.5f, 640.25f, 120.75f, 60.6f), 180},
        {Rect(20.2f, 801.9f, 598.7f, 250.3f), 140},
    };
    for (const Box& b : boxes) {
        Scale9Sprite* box = Scale9Sprite::create("plain.png");
        ASSERT_NE(box, nullptr);
        box->setAnchorPoint(Vec2::ZERO);
        box->setPosition(b.design.origin);
        box->setPreferredSize(b.design.size);
        box->setColor(Color3B(242, 120, 75));
        box->setOpacity(b.opacity);
        scene()->addChild(box);
    }
    auto picture = shot();
    ASSERT_TRUE(picture);
    for (const Box& b : boxes) {
        const PixelBox px = pixelBox(b.design);
        const std::string what = "box at (" + std::to_string(b.design.origin.x) + ", " +
                                 std::to_string(b.design.origin.y) + ") opacity " + std::to_string(b.opacity);
        const Color4B inside = picture->getPixel((px.x0 + px.x1) / 2, (px.y0 + px.y1) / 2);
        if (b.opacity == 255) {
            EXPECT_TRUE(near(inside, Color4B(242, 120, 75, 255))) << what << ": " << inside;
        } else {
            EXPECT_FALSE(near(inside, background, 20)) << what << " is not drawn";
        }
        expectUniform(picture, px, inside, what);
        // The box ends on its snapped edges: the pixels just outside show the background.
        const int midX = (px.x0 + px.x1) / 2, midY = (px.y0 + px.y1) / 2;
        EXPECT_TRUE(near(picture->getPixel(px.x0 - 1, midY), background)) << what << ": left";
        EXPECT_TRUE(near(picture->getPixel(px.x1, midY), background)) << what << ": right";
        EXPECT_TRUE(near(picture->getPixel(midX, px.y0 - 1), background)) << what << ": top";
        EXPECT_TRUE(near(picture->getPixel(midX, px.y1), background)) << what << ": bottom";
    }
}

TEST_P(SeamTest, NeighbouringSpritesMeetWithoutAGap) {
    // Board cells: sprites of one picture side by side, 64 units apart, under a scaled board
    // node, as the game lays its boards out. Each cell reaches its edges through its own
    // offset, so neighbours compute a shared edge by different sums.
    const Color4B background(0, 0, 0, 255);
    writePicture("cell.png", 64, 64, Color4B(255, 255, 255, 255));
    struct Layout {
        int columns, rows;
        float scale;  // of the board node
        Vec2 at;      // the board node's position
        const char* what;
    };
    const Layout layouts[] = {
        {9, 4, 1.f, Vec2(32.37f, 300.61f), "unscaled, between pixels"},
        // 600 units across for 9 cells from x = 20: on a 1.125 window every edge is at a half pixel.
        {9, 9, 600.f / 576.f, Vec2(20.f, 250.f), "9 across in 600 units"},
        {13, 13, 600.f / 832.f, Vec2(20.f, 250.f), "13 across in 600 units"},
        {20, 20, 600.f / 1280.f, Vec2(20.f, 250.f), "20 across in 600 units"},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        Scene* stage = Scene::create();
        stage->addChild(LayerColor::create(background));
        Node* board = Node::create();
        board->setScale(l.scale);
        board->setPosition(l.at);
        stage->addChild(board);
        for (int y = 0; y < l.rows; ++y) {
            for (int x = 0; x < l.columns; ++x) {
                Sprite* cell = Sprite::create("cell.png");
                ASSERT_NE(cell, nullptr);
                cell->setAnchorPoint(Vec2::ZERO);
                cell->setPosition(64.f * x, 64.f * y);
                cell->setColor(Color3B(27, 163, 156));
                board->addChild(cell);
            }
        }
        director()->replaceScene(stage);
        frames(1);
        auto picture = shot();
        ASSERT_TRUE(picture);
        const PixelBox px =
            pixelBox(Rect(l.at.x, l.at.y, 64.f * l.columns * l.scale, 64.f * l.rows * l.scale));
        expectUniform(picture, px, Color4B(27, 163, 156, 255), l.what);
        EXPECT_TRUE(near(picture->getPixel(px.x0 - 1, (px.y0 + px.y1) / 2), background));
        EXPECT_TRUE(near(picture->getPixel(px.x1, (px.y0 + px.y1) / 2), background));
    }
}

TEST_P(SeamTest, ClipEdgesMatchTheEdgesOfWhatTheyClip) {
    // A clipped list whose clip and items both start between pixels: the first item's top row
    // is neither cut off nor does the row above it leak through.
    const Color4B background(0, 0, 0, 255);
    scene()->addChild(LayerColor::create(background));
    struct Clipper : Node {
        Rect clip;
        void visit(Renderer& r, const AffineTransform& t, const Color3B& c, uint8_t o) override {
            r.pushClip(clip);
            Node::visit(r, t, c, o);
            r.popClip();
        }
    };
    auto* clipper = new Clipper();
    clipper->init();
    clipper->autorelease();
    clipper->clip = Rect(60.4f, 200.3f, 400.7f, 300.55f);
    // Red reaches beyond the clip on every side; green fills exactly the clip.
    LayerColor* outside = LayerColor::create(Color4B(255, 0, 0, 255), 600.f, 500.f);
    outside->setPosition(10.f, 100.f);
    clipper->addChild(outside);
    LayerColor* inside = LayerColor::create(Color4B(0, 255, 0, 255), clipper->clip.size.width, clipper->clip.size.height);
    inside->setPosition(clipper->clip.origin);
    clipper->addChild(inside);
    scene()->addChild(clipper);
    auto picture = shot();
    ASSERT_TRUE(picture);
    const PixelBox px = pixelBox(clipper->clip);
    expectUniform(picture, px, Color4B(0, 255, 0, 255), "clipped");
    const int midX = (px.x0 + px.x1) / 2, midY = (px.y0 + px.y1) / 2;
    EXPECT_TRUE(near(picture->getPixel(px.x0 - 1, midY), background)) << picture->getPixel(px.x0 - 1, midY);
    EXPECT_TRUE(near(picture->getPixel(px.x1, midY), background)) << picture->getPixel(px.x1, midY);
    EXPECT_TRUE(near(picture->getPixel(midX, px.y0 - 1), background)) << picture->getPixel(midX, px.y0 - 1);
    EXPECT_TRUE(near(picture->getPixel(midX, px.y1), background)) << picture->getPixel(midX, px.y1);
}

TEST_P(SeamTest, LetterboxBarsAndDesignMeetOnOnePixelEdge) {
    LayerColor* full = LayerColor::create(Color4B(255, 255, 255, 255), 2000.f, 3000.f);
    full->setPosition(-500.f, -500.f);
    scene()->addChild(full);
    auto picture = shot();
    ASSERT_TRUE(picture);
    const PixelBox design = pixelBox(Rect(0.f, 0.f, 640.f, 1136.f));
    ASSERT_GE(design.x0, 0);
    ASSERT_GE(design.y0, 0);
    ASSERT_LE(design.x1, picture->getPixelsWide());
    ASSERT_LE(design.y1, picture->getPixelsHigh());
    expectUniform(picture, design, Color4B(255, 255, 255, 255), "design rectangle");
    for (int y = 0; y < picture->getPixelsHigh(); y += 7) {
        if (design.x0 > 0) { EXPECT_TRUE(near(picture->getPixel(design.x0 - 1, y), Color4B(0, 0, 0, 255))) << y; }
        if (design.x1 < picture->getPixelsWide()) {
            EXPECT_TRUE(near(picture->getPixel(design.x1, y), Color4B(0, 0, 0, 255))) << y;
        }
    }
    for (int x = 0; x < picture->getPixelsWide(); x += 7) {
        if (design.y0 > 0) { EXPECT_TRUE(near(picture->getPixel(x, design.y0 - 1), Color4B(0, 0, 0, 255))) << x; }
        if (design.y1 < picture->getPixelsHigh()) {
            EXPECT_TRUE(near(picture->getPixel(x, design.y1), Color4B(0, 0, 0, 255))) << x;
        }
    }
}

TEST_P(SeamTest, TurnedAndMirroredPicturesKeepTheirOrientation) {
    // Quarters of one picture: red top left, green top right, blue bottom left, white bottom
    // right. Upright pictures are blitted, turned ones filled as triangles; both must agree.
    const Color4B red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), white(255, 255, 255, 255);
    writePicture("quarters.png", 64, 64, [&](int x, int y) {
        return y < 32 ? (x < 32 ? red : green) : (x < 32 ? blue : white);
    });
    scene()->addChild(LayerColor::create(Color4B(0, 0, 0, 255)));
    struct Case {
        float rotation;
        bool flipX, flipY;
        Color4B topLeft, topRight, bottomLeft, bottomRight;  // as seen on screen
    };
    const Case cases[] = {
        {0.f, false, false, red, green, blue, white},    {0.f, true, false, green, red, white, blue},
        {0.f, false, true, blue, white, red, green},     {180.f, false, false, white, blue, green, red},
        {90.f, false, false, blue, red, white, green},   {270.f, false, false, green, white, red, blue},
        {180.f, true, false, blue, white, red, green},
    };
    std::vector<Vec2> centres;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Sprite* sprite = Sprite::create("quarters.png");
        ASSERT_NE(sprite, nullptr);
        const Vec2 at(80.3f + 120.f * float(i % 4), 300.7f + 150.f * float(i / 4));
        sprite->setPosition(at);
        sprite->setRotation(cases[i].rotation);
        sprite->setFlippedX(cases[i].flipX);
        sprite->setFlippedY(cases[i].flipY);
        scene()->addChild(sprite);
        centres.push_back(at);
    }
    auto picture = shot();
    ASSERT_TRUE(picture);
    View* view = director()->getView();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto at = [&](float dx, float dy) {
            const Vec2 p = view->convertDesignToPixel(centres[i] + Vec2(dx, dy));
            return picture->getPixel(int(p.x), int(p.y));
        };
        const std::string what = "case " + std::to_string(i);
        EXPECT_TRUE(near(at(-16, 16), c.topLeft, 8)) << what << " top left " << at(-16, 16);
        EXPECT_TRUE(near(at(16, 16), c.topRight, 8)) << what << " top right " << at(16, 16);
        EXPECT_TRUE(near(at(-16, -16), c.bottomLeft, 8)) << what << " bottom left " << at(-16, -16);
        EXPECT_TRUE(near(at(16, -16), c.bottomRight, 8)) << what << " bottom right " << at(16, -16);
    }
}

TEST_P(SeamTest, QuarterTurnedPicturesCoverTheirBoxExactly) {
    // A turned panel (the second player's colour buttons are turned by 180 degrees) covers the
    // same pixels as an upright one in its place would.
    const Color4B background(0, 0, 0, 255);
    scene()->addChild(LayerColor::create(background));
    writePicture("plain.png", 24, 24, Color4B(255, 255, 255, 255));
    const float turns[] = {90.f, 180.f, 270.f};
    std::vector<Rect> boxes;
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::create("plain.png");
        ASSERT_NE(s, nullptr);
        s->setScale(3.1f, 1.7f);  // 74.4 x 40.8 before the turn
        s->setRotation(turns[i]);
        const Vec2 at(110.35f + 190.f * float(i), 520.6f);
        s->setPosition(at);
        s->setColor(Color3B(244, 208, 63));
        scene()->addChild(s);
        const bool quarter = turns[i] != 180.f;
        const float w = quarter ? 24.f * 1.7f : 24.f * 3.1f, h = quarter ? 24.f * 3.1f : 24.f * 1.7f;
        boxes.push_back(Rect(at.x - w / 2.f, at.y - h / 2.f, w, h));
    }
    auto picture = shot();
    ASSERT_TRUE(picture);
    for (int i = 0; i < 3; ++i) {
        const PixelBox px = pixelBox(boxes[i]);
        const std::string what = "turned by " + std::to_string(int(turns[i]));
        expectUniform(picture, px, Color4B(244, 208, 63, 255), what);
        const int midX = (px.x0 + px.x1) / 2, midY = (px.y0 + px.y1) / 2;
        EXPECT_TRUE(near(picture->getPixel(px.x0 - 1, midY), background)) << what << ": left";
        EXPECT_TRUE(near(picture->getPixel(px.x1, midY), background)) << what << ": right";
        EXPECT_TRUE(near(picture->getPixel(midX, px.y0 - 1), background)) << what << ": top";
        EXPECT_TRUE(near(picture->getPixel(midX, px.y1), background)) << what << ": bottom";
    }
}

TEST_P(SeamTest, ButtonsOfAPanelTurnedUpsideDownCoverTheirBoxes) {
    // The second player's panel: a row of scaled buttons under a node turned by 180 degrees.
    // The turn leaves a skew in the last bits of every corner; the buttons must still land on
    // the pixels an upright row in their place covers.
    const Color4B background(0, 0, 0, 255);
    scene()->addChild(LayerColor::create(background));
    writePicture("plain.png", 64, 64, Color4B(255, 255, 255, 255));
    Node* panel = Node::create();
    panel->setPosition(320.f, 1036.f);
    panel->setRotation(180.f);
    scene()->addChild(panel);
    const float scale = 1.40625f;  // 64 units drawn 90 across
    for (int i = 0; i < 6; ++i) {
        Sprite* button = Sprite::create("plain.png");
        ASSERT_NE(button, nullptr);
        button->setScale(scale);
        button->setPosition(-250.f + 100.f * float(i), 0.f);
        button->setColor(Color3B(27, 163, 156));
        panel->addChild(button);
    }
    auto picture = shot();
    ASSERT_TRUE(picture);
    for (int i = 0; i < 6; ++i) {
        const float centreX = 320.f + 250.f - 100.f * float(i);
        const PixelBox px = pixelBox(Rect(centreX - 45.f, 1036.f - 45.f, 90.f, 90.f));
        const std::string what = "button " + std::to_string(i);
        expectUniform(picture, px, Color4B(27, 163, 156, 255), what);
        const int midX = (px.x0 + px.x1) / 2, midY = (px.y0 + px.y1) / 2;
        EXPECT_TRUE(near(picture->getPixel(px.x0 - 1, midY), background)) << what << ": left";
        EXPECT_TRUE(near(picture->getPixel(px.x1, midY), background)) << what << ": right";
        EXPECT_TRUE(near(picture->getPixel(midX, px.y0 - 1), background)) << what << ": top";
        EXPECT_TRUE(near(picture->getPixel(midX, px.y1), background)) << what << ": bottom";
    }
}

INSTANTIATE_TEST_SUITE_P(FractionalScales, SeamTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
