/*
 * Fits a design resolution into the window frame at one uniform scale, centred, with bars on the
 * sides left over. Both size setters recompute the scale and viewport, which the two point
 * conversions then read. A factory must be set before createWithTitle can return a view.
 */
#include "engine/View.h"

#include <algorithm>

#include "engine/Director.h"

namespace engine {

namespace {
View::Factory& factory() {
    static View::Factory f;
    return f;
}
}  // namespace

View* View::createWithTitle(const std::string& title) {
    if (!factory()) return nullptr;
    return factory()(title);
}

void View::setFactory(Factory f) { factory() = std::move(f); }

View::View(const std::string& title) : title_(title) {}

void View::setFrameSize(float width, float height) {
    frameSize_ = Size(std::max(width, 1.f), std::max(height, 1.f));
    updateMapping();
}

void View::setDesignResolutionSize(float width, float height) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    if (!(width > 0.f) || !(height > 0.f)) return;
    designSize_ = Size(width, height);
    updateMapping();
}

void View::setBackgroundOverBars(bool on) {
    if (backgroundOverBars_ == on) return;
    backgroundOverBars_ = on;
    Director::getInstance()->setNeedsRedraw();
}

void View::updateMapping() {
    // Until a design size is set, the frame stands in for it, which gives scale 1 and no bars.
    const Size design = (designSize_.width > 0.f && designSize_.height > 0.f) ? designSize_ : frameSize_;
    if (design.width <= 0.f || design.height <= 0.f || frameSize_.width <= 0.f) return;
    // The smaller ratio keeps the whole design visible. A 960x640 design in a 1920x1080 frame gets
    // min(2, 1.6875), so the viewport is 1620x1080 with 150 pixels free on the left and right.
    const float scale = std::min(frameSize_.width / design.width, frameSize_.height / design.height);
    scaleX_ = scale;
    scaleY_ = scale;
    const float w = design.width * scale, h = design.height * scale;
    viewport_ = Rect((frameSize_.width - w) / 2.f, (frameSize_.height - h) / 2.f, w, h);
    Director::getInstance()->setNeedsRedraw();
}

Vec2 View::convertPixelToDesign(const Vec2& p) const {
    const Size design = (designSize_.width > 0.f) ? designSize_ : frameSize_;
    // Pixel y grows downwards and design y upwards, hence the flip. In that example pixel (960,
    // 540) becomes (480, 320).
    return Vec2((p.x - viewport_.origin.x) / scaleX_, design.height - (p.y - viewport_.origin.y) / scaleY_);
}

Vec2 View::convertDesignToPixel(const Vec2& d) const {
    const Size design = (designSize_.width > 0.f) ? designSize_ : frameSize_;
    return Vec2(viewport_.origin.x + d.x * scaleX_, viewport_.origin.y + (design.height - d.y) * scaleY_);
}

}  // namespace engine
