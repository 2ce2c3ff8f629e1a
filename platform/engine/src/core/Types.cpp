/*
 * Defines the shared constants for points, sizes and colours, and the rectangle and matrix
 * arithmetic that nodes use to place themselves. A matrix maps (x, y) to (a x + c y + tx, b x + d
 * y + ty).
 */
#include "engine/Types.h"

#include <algorithm>

namespace engine {

const Vec2 Vec2::ZERO(0.f, 0.f);
// Anchors are fractions of a node's size with y pointing up, so top is 1 and bottom is 0.
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.f, 0.f);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0.f, 1.f);
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT(1.f, 0.f);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1.f, 1.f);
const Vec2 Vec2::ANCHOR_MIDDLE_LEFT(0.f, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT(1.f, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_TOP(0.5f, 1.f);
const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM(0.5f, 0.f);

const Size Size::ZERO(0.f, 0.f);
const Rect Rect::ZERO(0.f, 0.f, 0.f, 0.f);

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);
const Color3B Color3B::MAGENTA(255, 0, 255);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);

const AffineTransform AffineTransform::IDENTITY;

// Returns the smallest rectangle that covers both: (0, 0, 10, 10) and (20, 5, 10, 10) give (0, 0,
// 30, 15). An empty rectangle is not skipped, so its position still stretches the result.
Rect Rect::unionWithRect(const Rect& r) const {
    float minX = std::min(getMinX(), r.getMinX());
    float minY = std::min(getMinY(), r.getMinY());
    float maxX = std::max(getMaxX(), r.getMaxX());
    float maxY = std::max(getMaxY(), r.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Under rotation or a negative scale any corner can become an extreme, so all four are mapped and
// then enclosed. A 10 by 10 square turned by 45 degrees gives a box about 14.14 wide.
Rect AffineTransform::apply(const Rect& r) const {
    Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
                 apply(Vec2(r.getMaxX(), r.getMaxY())), apply(Vec2(r.getMinX(), r.getMaxY()))};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// The result applies f first and then this matrix, so order matters. If this one shifts x by 10
// and f doubles, x = 1 becomes 12; the other way round it becomes 22.
AffineTransform AffineTransform::concat(const AffineTransform& f) const {
    // this ∘ f
    return AffineTransform(a * f.a + c * f.b, b * f.a + d * f.b, a * f.c + c * f.d, b * f.c + d * f.d,
                           a * f.tx + c * f.ty + tx, b * f.tx + d * f.ty + ty);
}

AffineTransform AffineTransform::invert() const {
    float det = a * d - b * c;
    // A matrix that flattens the plane, such as one with a zero scale, has no inverse. The
    // all-zero result avoids dividing by zero and sends every point to the origin.
    if (det == 0.f) return AffineTransform(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
    float inv = 1.f / det;
    // For a doubling with a shift of 10 in x, det is 4, the new a is 0.5 and the new tx is -5, so
    // 12 maps back to 1.
    return AffineTransform(d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv);
}

AffineTransform AffineTransform::scaled(float sx, float sy) const {
    // The scale acts on local coordinates before this matrix, so tx and ty stay as they are.
    return concat(AffineTransform(sx, 0.f, 0.f, sy, 0.f, 0.f));
}

}  // namespace engine
