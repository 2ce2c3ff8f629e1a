/*
 * Two nodes that draw a picture taken from a SpriteFrame: Sprite stretches it over its content
 * size as one quad, while Scale9Sprite cuts it into up to nine pieces so that the corners keep
 * their size. The factories funnel into createWithSpriteFrame, which gives nullptr for a null
 * frame and otherwise initialises the new node. Setters store state and request a redraw; draw()
 * then reads that state and hands quads to the Renderer.
 */
#include "engine/Sprite.h"

#include <algorithm>

#include "engine/Renderer.h"

namespace engine {

namespace {
}  // namespace

// --- Sprite -------------------------------------------------------------------------------

Sprite::Sprite() = default;

Sprite* Sprite::create(const std::string& file) {
    SpriteFrame* frame = SpriteFrame::create(file);
    return frame ? createWithSpriteFrame(frame) : nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    // Rectangles are in texture pixels, so this one covers the whole picture.
    return createWithTexture(texture, Rect(0.f, 0.f, float(texture->getPixelsWide()), float(texture->getPixelsHigh())));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rectPixels) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rectPixels);
    return frame ? createWithSpriteFrame(frame) : nullptr;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    auto* s = new Sprite();
    return autoreleased(s, s->initWithSpriteFrame(frame));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

bool Sprite::init() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!init()) return false;
    setSpriteFrame(frame);
    return true;
}

// Also resets the content size to the frame's, so a custom size must be set again after changing
// the picture. A null frame is accepted: the size becomes zero and draw() stops for lack of a
// texture.
void Sprite::setSpriteFrame(SpriteFrame* frame) {
    frame_ = frame;
    rect_ = frame ? frame->getRect() : Rect::ZERO;
    setContentSize(rect_.size);
    requestRedraw();
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    // When the lookup gives no frame, the current picture stays.
    if (SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName)) setSpriteFrame(f);
}

Texture2D* Sprite::getTexture() const { return frame_ ? frame_->getTexture() : nullptr; }

void Sprite::setFlippedX(bool flipped) {
    if (flipX_ == flipped) return;
    flipX_ = flipped;
    requestRedraw();
}

void Sprite::setFlippedY(bool flipped) {
    if (flipY_ == flipped) return;
    flipY_ = flipped;
    requestRedraw();
}

// The source is rect_ and the target is the content size, so changing the content size stretches
// the picture.
void Sprite::draw(Renderer& renderer, const AffineTransform& transform) {
    Texture2D* texture = getTexture();
    if (!texture || drawOpacity() == 0) return;
    const Size& s = getContentSize();
    Rect local(0.f, 0.f, s.width, s.height);
    Rect src = rect_;
    // The mirror maps x to width - x: in a sprite 100 wide, 30 goes to 70 and the box still spans
    // 0 to 100. It must act on local points before the node's transform, or the sprite would flip
    // about its parent's axes and move away.
    if (flipX_ || flipY_) {
        // Flipping mirrors the local rectangle: draw it with a mirrored transform.
        AffineTransform mirror(flipX_ ? -1.f : 1.f, 0.f, 0.f, flipY_ ? -1.f : 1.f, flipX_ ? s.width : 0.f,
                               flipY_ ? s.height : 0.f);
        renderer.drawTexture(texture, src, transform.concat(mirror), local, Color4B(drawColor(), drawOpacity()));
        return;
    }
    renderer.drawTexture(texture, src, transform, local, Color4B(drawColor(), drawOpacity()));
}

void Sprite::describe(NodeInfo& info) const {
    info.kind = "Sprite";
    info.picture = frame_ ? frame_->getName() : std::string();
}

// --- Scale9Sprite -------------------------------------------------------------------------

Scale9Sprite::Scale9Sprite() = default;

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    SpriteFrame* frame = SpriteFrame::create(file);
    return frame ? createWithSpriteFrame(frame) : nullptr;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    // All-zero insets stand for the default split into thirds, worked out in getCapInsets().
    return createWithSpriteFrame(frame, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame) return nullptr;
    auto* s = new Scale9Sprite();
    return autoreleased(s, s->initWithSpriteFrame(frame, capInsets));
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

bool Scale9Sprite::init() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!init()) return false;
    insets_ = capInsets;
    setSpriteFrame(frame);
    return true;
}

// Only a frame set while there was none decides the content size. Later swaps keep the box as it
// is, unlike Sprite::setSpriteFrame, so a resized panel can change its picture without losing its
// size.
void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    bool first = !frame_;
    frame_ = frame;
    if (first && frame) setContentSize(frame->getOriginalSize());
    requestRedraw();
}

// The result is the rectangle of the stretchable centre piece, measured from the picture's top
// left, not four margins. With nothing set, a 30 x 60 frame gives x 10, y 20, width 10, height 20.
// The default is computed on each call, so it follows a change of frame.
Rect Scale9Sprite::getCapInsets() const {
    if (!frame_) return insets_;
    if (insets_.size.width > 0.f || insets_.size.height > 0.f || insets_.origin != Vec2::ZERO) return insets_;
    const Size s = frame_->getOriginalSize();
    return Rect(s.width / 3.f, s.height / 3.f, s.width / 3.f, s.height / 3.f);
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!frame_ || !frame_->getTexture() || drawOpacity() == 0) return;
    const Rect fr = frame_->getRect();
    const Rect cap = getCapInsets();
    const Size size = getContentSize();
    // Written as a negated test so that a size that is not a number also ends here.
    if (!(size.width > 0.f && size.height > 0.f)) return;
    // Source columns and rows in frame pixels (rows from the top of the picture).
    const float srcW[3] = {cap.getMinX(), cap.size.width, fr.size.width - cap.getMaxX()};
    const float srcH[3] = {cap.getMinY(), cap.size.height, fr.size.height - cap.getMaxY()};
    // Destination: corners keep their size unless the box is smaller than both corners together.
    float left = srcW[0], right = srcW[2], top = srcH[0], bottom = srcH[2];
    // Both corners shrink by one factor and keep their proportion: 10 and 10 in a box 15 wide
    // become 7.5 each, leaving no room for the middle column.
    if (left + right > size.width && left + right > 0.f) {
        float k = size.width / (left + right);
        left *= k;
        right *= k;
    }
    if (top + bottom > size.height && top + bottom > 0.f) {
        float k = size.height / (top + bottom);
        top *= k;
        bottom *= k;
    }
    // Edges of the grid, shared by the pieces on either side: each inner edge is computed once,
    // so neighbouring pieces meet at exactly the same world point and land on the same pixel.
    const float xs[4] = {0.f, left, std::clamp(size.width - right, left, size.width), size.width};
    // These run downward because local y grows upward: height 100 with top and bottom of 10 gives
    // 100, 90, 10, 0. The clamp keeps the inner edges from crossing when rounding in the scaling
    // above would push one past the other.
    const float ys[4] = {size.height, size.height - top, std::clamp(bottom, 0.f, size.height - top),
                         0.f};  // from the top down
    // Source edges start at the frame's own corner, since the frame may be just a part of a larger
    // texture.
    const float us[4] = {fr.getMinX(), fr.getMinX() + srcW[0], fr.getMinX() + srcW[0] + srcW[1], fr.getMaxX()};
    const float vs[4] = {fr.getMinY(), fr.getMinY() + srcH[0], fr.getMinY() + srcH[0] + srcH[1], fr.getMaxY()};
    // Indexed by row edge first, then column edge, with row 0 at the top.
    Vec2 world[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) world[j][i] = transform.apply(Vec2(xs[i], ys[j]));
    Texture2D* texture = frame_->getTexture();
    // Must come before the divisions by the texture size below.
    if (texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return;
    const float tw = float(texture->getPixelsWide()), th = float(texture->getPixelsHigh());
    const Color4B color(drawColor(), drawOpacity());
    // One command serves all the pieces, because drawQuad() stores a copy; the loop changes just
    // the corners and texture coordinates. The renderer's own alpha is applied there as well, so
    // the colour here must not include it.
    DrawCommand quad;
    quad.type = DrawCommand::Type::TexturedQuad;
    quad.texture = texture;
    for (auto& c : quad.color) c = color;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Drops pieces with no source pixels or no room on the target, such as the middle
            // column of a box that is too narrow. The row test is reversed because ys descends.
            if (!(srcW[col] > 0.f && srcH[row] > 0.f && xs[col + 1] > xs[col] && ys[row] > ys[row + 1])) continue;
            // Corners: bottom-left, bottom-right, top-right, top-left.
            quad.position[0] = world[row + 1][col];
            quad.position[1] = world[row + 1][col + 1];
            quad.position[2] = world[row][col + 1];
            quad.position[3] = world[row][col];
            // v0 is the upper edge of the piece in the picture, so the two bottom corners take v1.
            const float u0 = us[col] / tw, u1 = us[col + 1] / tw, v0 = vs[row] / th, v1 = vs[row + 1] / th;
            quad.texCoord[0] = Vec2(u0, v1);
            quad.texCoord[1] = Vec2(u1, v1);
            quad.texCoord[2] = Vec2(u1, v0);
            quad.texCoord[3] = Vec2(u0, v0);
            renderer.drawQuad(quad);
        }
    }
}

void Scale9Sprite::describe(NodeInfo& info) const {
    info.kind = "Scale9Sprite";
    info.picture = frame_ ? frame_->getName() : std::string();
}

}  // namespace engine
