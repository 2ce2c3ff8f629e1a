/*
 * Checks the engine's coordinate arithmetic against values worked out by hand: bounding boxes,
 * conversion between node and world space, affine inverses, rectangles, and the fitting of a
 * design area into a window. Node space has y pointing up and positive rotation turns clockwise,
 * while window pixels have y pointing down, so several expected values depend on a flip. The
 * window cases create a fresh headless host for each size; the others run on the fixture's stage.
 */
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/Host.h"
#include "engine/Node.h"
#include "engine/Types.h"
#include "engine/View.h"
#include "engine_testutil.h"

using namespace engine;

namespace {

// Compares with a tolerance, since rotated boxes go through sine and cosine and do not come out
// exact.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-3f);
    EXPECT_NEAR(r.origin.y, y, 1e-3f);
    EXPECT_NEAR(r.size.width, w, 1e-3f);
    EXPECT_NEAR(r.size.height, h, 1e-3f);
}

class GeometryTest : public engine_test::Stage {};

TEST_F(GeometryTest, BoundingBoxIncludesAnchorScaleAndRotation) {
    struct Case {
        Vec2 anchor;
        float sx, sy, rotation;
        Rect expected;  // in the parent's space, node at (100, 200), content 40 x 20
    };
    // Third row: the content grows to 40 x 2 = 80 by 20 x 3 = 60, and the centred anchor puts the
    // corner at 100 - 40 = 60 and 200 - 30 = 170. Last row: turned clockwise about its corner, the
    // 40-long side points down from y 200 to 160 and the 20-long side points right, which gives
    // (100, 160, 20, 40).
    const Case cases[] = {
        {Vec2(0.f, 0.f), 1.f, 1.f, 0.f, Rect(100, 200, 40, 20)},
        {Vec2(0.5f, 0.5f), 1.f, 1.f, 0.f, Rect(80, 190, 40, 20)},
        {Vec2(0.5f, 0.5f), 2.f, 3.f, 0.f, Rect(60, 170, 80, 60)},
        {Vec2(1.f, 1.f), 0.5f, 0.5f, 0.f, Rect(80, 190, 20, 10)},
        // A quarter turn swaps width and height around the anchor.
        {Vec2(0.5f, 0.5f), 1.f, 1.f, 90.f, Rect(90, 180, 20, 40)},
        {Vec2(0.5f, 0.5f), 1.f, 1.f, 180.f, Rect(80, 190, 40, 20)},
        {Vec2(0.f, 0.f), 1.f, 1.f, 90.f, Rect(100, 160, 20, 40)},
    };
    for (const Case& c : cases) {
        // The node gets no parent; the box is expressed in the parent's space, so none is needed.
        Node* n = Node::create();
        n->setContentSize(Size(40, 20));
        n->setPosition(100, 200);
        n->setAnchorPoint(c.anchor);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor << " scale " << c.sx << "," << c.sy << " rot "
                                        << c.rotation);
        expectRect(n->getBoundingBox(), c.expected.origin.x, c.expected.origin.y, c.expected.size.width,
                   c.expected.size.height);
    }
}

TEST_F(GeometryTest, RotationIsClockwise) {
    // Without a parent and at the origin, the node's world space differs from its own only by the
    // rotation.
    Node* n = Node::create();
    n->setRotation(90.f);
    // Clockwise with y up: the local x axis points down.
    Vec2 p = n->convertToWorldSpace(Vec2(10, 0));
    EXPECT_NEAR(p.x, 0.f, 1e-4f);
    EXPECT_NEAR(p.y, -10.f, 1e-4f);
}

TEST_F(GeometryTest, WorldAndNodeSpaceConvertBothWaysThroughNestedParents) {
    Node* outer = Node::create();
    outer->setPosition(50, 60);
    outer->setScale(2.f);
    outer->setRotation(30.f);
    Node* inner = Node::create();
    inner->setContentSize(Size(10, 10));
    inner->setAnchorPoint(Vec2(0.5f, 0.5f));
    inner->setPosition(7, 9);
    inner->setScale(0.5f, 1.5f);
    inner->setRotation(-45.f);
    outer->addChild(inner);
    // The two nodes differ in position, scale and rotation, and inner's scale is uneven, so
    // transforms combined in the wrong order would not go unnoticed.
    scene()->addChild(outer);

    // The last point lies outside the 10 x 10 content; conversion must not clamp to the node's
    // size.
    for (Vec2 local : {Vec2(0, 0), Vec2(5, 5), Vec2(-3, 12)}) {
        Vec2 world = inner->convertToWorldSpace(local);
        Vec2 back = inner->convertToNodeSpace(world);
        EXPECT_NEAR(back.x, local.x, 1e-3f);
        EXPECT_NEAR(back.y, local.y, 1e-3f);
    }
    // The anchor point lands on the node's position in its parent.
    Vec2 anchorWorld = inner->convertToWorldSpace(Vec2(5, 5));
    Vec2 expected = outer->convertToWorldSpace(Vec2(7, 9));
    EXPECT_NEAR(anchorWorld.x, expected.x, 1e-3f);
    EXPECT_NEAR(anchorWorld.y, expected.y, 1e-3f);
    // This variant measures from the anchor point instead of the lower left corner, so the anchor
    // itself comes out as (0, 0).
    Vec2 ar = inner->convertToNodeSpaceAR(expected);
    EXPECT_NEAR(ar.x, 0.f, 1e-3f);
    EXPECT_NEAR(ar.y, 0.f, 1e-3f);
}

TEST_F(GeometryTest, AffineInverseUndoesTheTransform) {
    // The linear part has determinant 1.5 x 2 + 0.3 x 0.7 = 3.21, so an inverse exists, and
    // combining it with the original must give the identity.
    AffineTransform t(1.5f, 0.3f, -0.7f, 2.f, 10.f, -4.f);
    AffineTransform round = t.invert().concat(t);
    EXPECT_NEAR(round.a, 1.f, 1e-5f);
    EXPECT_NEAR(round.b, 0.f, 1e-5f);
    EXPECT_NEAR(round.c, 0.f, 1e-5f);
    EXPECT_NEAR(round.d, 1.f, 1e-5f);
    // The offsets start out larger than the other terms, so they are allowed a larger rounding
    // error.
    EXPECT_NEAR(round.tx, 0.f, 1e-4f);
    EXPECT_NEAR(round.ty, 0.f, 1e-4f);
    // A singular transform does not produce NaNs.
    AffineTransform flat(0, 0, 0, 0, 1, 1);
    Vec2 p = flat.invert().apply(Vec2(3, 4));
    EXPECT_FALSE(std::isnan(p.x));
}

TEST_F(GeometryTest, RectHelpers) {
    Rect r(10, 20, 30, 40);
    EXPECT_TRUE(r.containsPoint(Vec2(10, 20)));
    // The far edges count as inside: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_TRUE(r.containsPoint(Vec2(40, 60)));
    EXPECT_FALSE(r.containsPoint(Vec2(40.01f, 60)));
    // Overlaps by one unit at the far corner, while the next rectangle starts at x 41, beyond the
    // edge at 40.
    EXPECT_TRUE(r.intersectsRect(Rect(39, 59, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(41, 0, 5, 5)));
    // The union runs from the smaller origin (0, 0) to the larger far corner (40, 60).
    expectRect(r.unionWithRect(Rect(0, 0, 5, 5)), 0, 0, 40, 60);
    EXPECT_FLOAT_EQ(r.getMidX(), 25.f);
    EXPECT_FLOAT_EQ(r.getMaxY(), 60.f);
}

TEST(ShowAllTest, UniformScaleKeepsTheWholeDesignVisibleWithBarsOutside) {
    struct Case {
        Size frame, design;
        float scale;
        Rect viewport;  // pixels, origin top-left
    };
    // The scale is the smaller of the two frame-to-design ratios. For 1080 x 1920 these are 1080 /
    // 640 = 1.6875 and 1920 / 1136 = 1.690, so the width decides. The height is then 1136 x 1.6875
    // = 1917, and the 3 pixels left over are split into bars of 1.5, so the viewport may start on
    // a fraction of a pixel.
    const Case cases[] = {
        {Size(720, 1280), Size(640, 1137.7778f), 1.125f, Rect(0, 0, 720, 1280)},
        {Size(640, 1136), Size(640, 1136), 1.f, Rect(0, 0, 640, 1136)},
        {Size(800, 800), Size(1136, 1136), 800.f / 1136.f, Rect(0, 0, 800, 800)},
        {Size(1920, 1080), Size(2019.5555f, 1136), 1080.f / 1136.f, Rect(0, 0, 1920, 1080)},
        {Size(1440, 1920), Size(852, 1136), 1920.f / 1136.f, Rect(0, 0, 1440, 1920)},
        // A design of another shape: bars left and right, or above and below.
        {Size(1000, 1136), Size(640, 1136), 1.f, Rect(180, 0, 640, 1136)},
        {Size(640, 1500), Size(640, 1136), 1.f, Rect(0, 182, 640, 1136)},
        {Size(1080, 1920), Size(640, 1136), 1.6875f, Rect(0, 1.5f, 1080, 1917)},
    };
    engine::HostOptions options;
    options.headless = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " design " << c.design);
        options.width = int(c.frame.width);
        options.height = int(c.frame.height);
        // Each round has its own host, so the view fetched below belongs to this round and must
        // not be kept beyond it.
        Host host(options);
        std::string error;
        ASSERT_TRUE(host.init(&error)) << error;
        View* view = Director::getInstance()->getView();
        view->setDesignResolutionSize(c.design.width, c.design.height);
        EXPECT_NEAR(view->getScaleX(), c.scale, 1e-4f);
        EXPECT_NEAR(view->getScaleY(), c.scale, 1e-4f);
        expectRect(view->getViewportRect(), c.viewport.origin.x, c.viewport.origin.y, c.viewport.size.width,
                   c.viewport.size.height);
        // The director reports the design size, not the window's pixels.
        EXPECT_EQ(Director::getInstance()->getWinSize(), c.design);
        // The window's corners of the design rectangle map to the design's corners.
        Vec2 topLeft = view->convertPixelToDesign(c.viewport.origin);
        EXPECT_NEAR(topLeft.x, 0.f, 1e-2f);
        EXPECT_NEAR(topLeft.y, c.design.height, 1e-2f);
        // Pixels count downwards and the design upwards. In the 1000 x 1136 case, pixel (180, 0)
        // becomes (0, 1136) and pixel (820, 1136) becomes (640, 0).
        Vec2 bottomRight =
            view->convertPixelToDesign(Vec2(c.viewport.getMaxX(), c.viewport.getMaxY()));
        EXPECT_NEAR(bottomRight.x, c.design.width, 1e-2f);
        EXPECT_NEAR(bottomRight.y, 0.f, 1e-2f);
    }
}

}  // namespace
