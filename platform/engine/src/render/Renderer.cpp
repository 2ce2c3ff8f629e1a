/*
 * Records drawing as a flat list of commands in call order, which playDrawList later walks to
 * paint the frame. Corners are transformed, and colours multiplied by the current alpha, at record
 * time, so a later change to either leaves recorded commands alone. Clips are resolved against the
 * enclosing clip here too, so each clip command carries its final rectangle. Textures in the list
 * stay retained until clear().
 */
#include "engine/Renderer.h"

#include <algorithm>

#include "engine/Texture.h"

namespace engine {

namespace {
// Negative factors count as 0, and the added 0.5 rounds to nearest: alpha 255 at factor 0.5 gives
// 127.5, then 128.
Color4B withAlpha(const Color4B& c, float factor) {
    if (factor >= 1.f) return c;
    float a = float(c.a) * std::max(factor, 0.f);
    return Color4B(c.r, c.g, c.b, static_cast<uint8_t>(std::min(a + 0.5f, 255.f)));
}

// Rectangles that don't meet give size 0, not a negative size: x spans 0-10 and 20-30 yield x 20,
// width 0. A negative width has its own meaning in popClip().
Rect intersect(const Rect& a, const Rect& b) {
    float minX = std::max(a.getMinX(), b.getMinX());
    float minY = std::max(a.getMinY(), b.getMinY());
    float maxX = std::min(a.getMaxX(), b.getMaxX());
    float maxY = std::min(a.getMaxY(), b.getMaxY());
    return Rect(minX, minY, std::max(0.f, maxX - minX), std::max(0.f, maxY - minY));
}
}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() { clear(); }

void Renderer::clear() {
    for (DrawCommand& c : commands_)
        if (c.texture) c.texture->release();
    commands_.clear();
    clipStack_.clear();
    alpha_ = 1.f;
}

void Renderer::drawTexture(Texture2D* texture, const Rect& tr, const AffineTransform& t, const Rect& local,
                           const Color4B& color) {
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return;
    DrawCommand c;
    c.type = DrawCommand::Type::TexturedQuad;
    c.texture = texture;
    c.position[0] = t.apply(Vec2(local.getMinX(), local.getMinY()));
    c.position[1] = t.apply(Vec2(local.getMaxX(), local.getMinY()));
    c.position[2] = t.apply(Vec2(local.getMaxX(), local.getMaxY()));
    c.position[3] = t.apply(Vec2(local.getMinX(), local.getMaxY()));
    const float tw = float(texture->getPixelsWide()), th = float(texture->getPixelsHigh());
    const float u0 = tr.getMinX() / tw, u1 = tr.getMaxX() / tw;
    const float v0 = tr.getMinY() / th, v1 = tr.getMaxY() / th;  // v0: top row
    // Picture rows count from the top but local y grows upward, so the bottom corners take v1.
    // Rows 16 to 48 of a 64-pixel texture give v0 0.25 and v1 0.75.
    c.texCoord[0] = Vec2(u0, v1);
    c.texCoord[1] = Vec2(u1, v1);
    c.texCoord[2] = Vec2(u1, v0);
    c.texCoord[3] = Vec2(u0, v0);
    const Color4B col = withAlpha(color, alpha_);
    // Leaving before retain() matters: clear() releases only textures that reached the list.
    if (col.a == 0) return;
    for (auto& v : c.color) v = col;
    texture->retain();
    commands_.push_back(c);
}

void Renderer::drawSolidRect(const AffineTransform& t, const Rect& local, const Color4B& color) {
    DrawCommand c;
    c.type = DrawCommand::Type::SolidQuad;
    c.position[0] = t.apply(Vec2(local.getMinX(), local.getMinY()));
    c.position[1] = t.apply(Vec2(local.getMaxX(), local.getMinY()));
    c.position[2] = t.apply(Vec2(local.getMaxX(), local.getMaxY()));
    c.position[3] = t.apply(Vec2(local.getMinX(), local.getMaxY()));
    const Color4B col = withAlpha(color, alpha_);
    if (col.a == 0) return;
    for (auto& v : c.color) v = col;
    commands_.push_back(c);
}

// Takes corners already in world space. Clip commands are refused because they would bypass
// clipStack_.
void Renderer::drawQuad(const DrawCommand& command) {
    if (command.type != DrawCommand::Type::TexturedQuad && command.type != DrawCommand::Type::SolidQuad) return;
    DrawCommand c = command;
    for (auto& v : c.color) v = withAlpha(v, alpha_);
    if (c.texture) c.texture->retain();
    commands_.push_back(c);
}

void Renderer::pushClip(const Rect& worldRect) {
    Rect r = clipStack_.empty() ? worldRect : intersect(clipStack_.back(), worldRect);
    clipStack_.push_back(r);
    DrawCommand c;
    c.type = DrawCommand::Type::PushClip;
    c.clip = r;
    commands_.push_back(c);
}

void Renderer::popClip() {
    // A pop without a matching push records nothing.
    if (clipStack_.empty()) return;
    clipStack_.pop_back();
    DrawCommand c;
    c.type = DrawCommand::Type::PopClip;
    // Width -1 tells playDrawList that no clip is left; otherwise the enclosing clip, already
    // intersected when pushed, is restored.
    c.clip = clipStack_.empty() ? Rect(0.f, 0.f, -1.f, -1.f) : clipStack_.back();
    commands_.push_back(c);
}

}  // namespace engine
