/*
 * Keeps a slider and a table's scroll offset in step, in both directions. The table's offset is
 * the single source of truth: touches change only that offset, and the next update moves the
 * slider to match. Both directions use the same linear mapping between the slider's free travel
 * and the hidden part of the content. While a finger holds the bar, the table's own touch handling
 * is off, and endTouch gives it back.
 */
#include "game/widgets/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"

using namespace engine;

ScrollBar::ScrollBar() = default;

ScrollBar* ScrollBar::create(const char* trackFile, const char* sliderFile, TableView* table,
                             SclBarDirection direction) {
    if (trackFile == nullptr || sliderFile == nullptr || table == nullptr) return nullptr;
    Scale9Sprite* track = Scale9Sprite::create(trackFile);
    Scale9Sprite* slider = Scale9Sprite::create(sliderFile);
    if (track == nullptr || slider == nullptr) return nullptr;
    ScrollBar* bar = new ScrollBar();
    return engine::autoreleased(bar, bar->myInit(track, slider, table, direction));
}

bool ScrollBar::myInit(Scale9Sprite* track, Scale9Sprite* slider, TableView* table, SclBarDirection direction) {
    if (!Layer::init() || !track || !slider || !table) return false;
    tableView_ = table;
    track_ = track;
    slider_ = slider;
    direction_ = direction;
    contentSize_ = table->getContentSize();
    // Read once here and not refreshed by update, unlike the content size, so the track keeps this
    // height.
    viewSize_ = table->getViewSize();
    barWidth_ = track->getContentSize().width;

    track_->setPreferredSize(Size(barWidth_, viewSize_.height));
    track_->setPosition(barWidth_ / 2.f, 0.f);
    slider_->setPositionX(barWidth_ / 2.f);
    addChild(track_, 0);
    updateSlider();
    addChild(slider_, 1);

    scheduleUpdate();
    touchListener_ = EventListenerTouchOneByOne::create();
    // Touches are let through to other listeners, which is why onTouchBegan has to switch off the
    // table's own touch handling.
    touchListener_->setSwallowTouches(false);
    touchListener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touchListener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touchListener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    touchListener_->onTouchCancelled = [this](Touch*, Event*) { endTouch(); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener_, this);
    return true;
}

void ScrollBar::SetWidth(int width) {
    barWidth_ = float(width);
    track_->setPreferredSize(Size(barWidth_, viewSize_.height));
    track_->setPositionX(barWidth_ / 2.f);
    // The new width must be set before updateSlider runs, because the slider's minimum length is
    // taken from its width.
    slider_->setPreferredSize(Size(barWidth_, slider_->getContentSize().height));
    slider_->setPositionX(track_->getContentSize().width / 2.f);
    updateSlider();
}

void ScrollBar::updateSlider() {
    const float vH = viewSize_.height, cH = contentSize_.height;
    if (cH <= 0.f || vH <= 0.f) {
        setVisible(false);
        return;
    }
    const float ratio = vH / cH;
    const float width = slider_->getContentSize().width;
    // The slider gets the visible share of the track but at least four times its width, so it
    // stays easy to grab. With a view of 300 and a width of 20, content of 600 gives 150, while
    // content of 3000 would give 30 and gets 80.
    const float length = std::max(vH * ratio, 4.f * width);
    slider_->setPreferredSize(Size(width, length));
    setVisible(ratio < 1.f);
}

void ScrollBar::update(float /*dt*/) {
    const Size content = tableView_->getContentSize();
    if (std::fabs(content.width - contentSize_.width) > 0.00001f ||
        std::fabs(content.height - contentSize_.height) > 0.00001f) {
        contentSize_ = content;
        updateSlider();
    }
    const float vH = viewSize_.height, cH = contentSize_.height;
    // This also keeps the division below away from zero when content and view are equally high.
    if (cH <= vH) return;  // hidden; nothing to map
    const float sH = slider_->getContentSize().height;
    const float oy = tableView_->getContentOffset().y;
    const float limit = (vH - sH) / 2.f;
    // Maps the offset range vH - cH to 0 onto the slider's travel. With view 300, content 900 and
    // slider 100, offset -600 gives +100 (top), -300 gives 0 and 0 gives -100 (bottom).
    const float position = ((oy + (cH - vH) / 2.f) / (vH - cH)) * (vH - sH);
    // Beyond the limit the table is bouncing past an end: the slider stays at that end.
    if (std::fabs(position) <= std::fabs(limit) + 0.001f) slider_->setPositionY(std::max(-limit, std::min(position, limit)));
}

bool ScrollBar::isShownOnScreen() const {
    if (!isRunning()) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScrollBar::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (touch == nullptr || !isShownOnScreen()) return false;
    sliderStart_ = slider_->getPosition();
    offsetStart_ = tableView_->getContentOffset();
    touchStart_ = touch->getLocation();

    const Vec2 p = convertToNodeSpace(touch->getLocation());
    if (!track_->getBoundingBox().containsPoint(p)) return false;

    // The same finger must not also drag the table lying under the bar.
    tableTouchWasEnabled_ = tableView_->isTouchEnabled();
    tableView_->setTouchEnabled(false);
    holdingTable_ = true;

    if (slider_->getBoundingBox().containsPoint(p)) {
        dragging_ = true;
        return true;
    }
    const float vH = viewSize_.height, cH = contentSize_.height;
    const float sH = slider_->getContentSize().height;
    const float s = slider_->getPositionY();
    // Above the middle the slider ends with its upper edge at the point, below with its lower.
    const float delta = p.y > 0.f ? (p.y - s) - sH / 2.f : (p.y - s) + sH / 2.f;
    // Reverses the mapping in update, with the sign turned because the offset falls as the slider
    // rises: with the sizes used there, 30 up changes the offset by 30 * 600 / -200 = -90. The
    // test avoids dividing by zero when the slider fills the track.
    if (std::fabs(sH - vH) > 0.0001f)
        tableView_->setContentOffset(Vec2(0.f, offsetStart_.y + delta * (cH - vH) / (sH - vH)), false);
    // The touch is claimed although dragging_ stays false: moves are then ignored, but its end
    // still reaches endTouch, which restores the table.
    return true;
}

void ScrollBar::onTouchMoved(Touch* touch, Event* /*event*/) {
    if (!dragging_ || touch == nullptr) return;
    const float vH = viewSize_.height, cH = contentSize_.height;
    const float sH = slider_->getContentSize().height;
    const float limit = (vH - sH) / 2.f;
    float target = sliderStart_.y + (touch->getLocation().y - touchStart_.y);
    // Measured from the start of the drag, so rounding does not add up between moves. With a limit
    // of 100, a slider at 80 dragged up by 50 stops at 100, and only 20 counts.
    if (std::fabs(target) > limit) target = target > 0.f ? limit : -limit;
    const float delta = target - sliderStart_.y;
    if (std::fabs(sH - vH) > 0.0001f)
        tableView_->setContentOffset(Vec2(0.f, offsetStart_.y + delta * (cH - vH) / (sH - vH)), false);
}

void ScrollBar::onTouchEnded(Touch* /*touch*/, Event* /*event*/) { endTouch(); }

void ScrollBar::endTouch() {
    dragging_ = false;
    // Restores the earlier setting instead of plain true, so a table that was already disabled
    // stays so. The flag keeps a touch that never took the table from changing it.
    if (holdingTable_) {
        holdingTable_ = false;
        tableView_->setTouchEnabled(tableTouchWasEnabled_);
    }
}
