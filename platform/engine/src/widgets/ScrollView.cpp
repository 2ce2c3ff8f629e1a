/*
 * Scrolls a container node behind a fixed view by dragging, by coasting after release and by timed
 * moves to an offset. Touch handlers turn finger movement into offsets and sample them for a
 * release speed; step() then moves the content each frame, and every change of offset passes
 * through applyOffset(), which informs the delegate. The delegate may change the view from inside
 * that call, so state is settled before it or checked again after it. A second listener on a guard
 * node on top pauses the content for touches it must not get. The view's size lives on the node
 * itself, the content's size on the container.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

namespace {

// The motion schedule runs on the view and the shield's on touchGuard_, each under its own key so
// that one can be stopped without the other.
const char* const kMotionKey = "engine.ScrollView.motion";
const char* const kShieldKey = "engine.ScrollView.shield";
// Velocity decay after release, per second (about 5% per frame at 60 frames a second).
constexpr float kFriction = 3.f;
// Much stronger decay once the content has run beyond an end.
constexpr float kOvershootFriction = 25.f;
// Below this speed (units per second) deceleration stops.
constexpr float kMinSpeed = 20.f;
constexpr float kMaxSpeed = 5000.f;
// Drag positions older than this do not count towards the release velocity.
constexpr double kVelocityWindow = 0.1;

// Expects lo <= hi; clampedOffset() arranges its limits so that this holds even for content
// smaller than the view.
float clampf(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

ScrollView::ScrollView() = default;

// The content may live on after the view if others hold it, so it must not be left paused.
ScrollView::~ScrollView() { releaseShield(); }

ScrollView* ScrollView::create() { return create(Size(200.f, 200.f), nullptr); }

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    ScrollView* view = new ScrollView();
    return autoreleased(view, view->initWithViewSize(viewSize, container));
}

bool ScrollView::init() { return initWithViewSize(Size(200.f, 200.f), nullptr); }

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init()) return false;
    // Sets the size of the view; the overridden setContentSize() would resize the container once
    // there is one.
    Node::setContentSize(viewSize);
    setContainer(container);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(swallowTouches_);
    listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    listener_->onTouchHandedOver = [this](Touch* t, Event* e) { return onTouchHandedOver(t, e); };

    touchGuard_ = Node::create();
    if (!touchGuard_) return false;
    // Added through Layer because addChild() of this class would put the guard into the container.
    // The highest order places it above the content, so its listener sees a touch before the
    // content's listeners do.
    Layer::addChild(touchGuard_, std::numeric_limits<int>::max());
    guardListener_ = EventListenerTouchOneByOne::create();
    // The guard must let the touch go on, or the scroll view's own listener would never get it.
    guardListener_->setSwallowTouches(false);
    // While it shields, the guard follows the touch (without swallowing it) to lift the
    // shield when the touch ends.
    guardListener_->onTouchBegan = [this](Touch* t, Event*) {
        if (t) shieldContent(t->getLocation());
        // Claiming the touch only while something is shielded is enough, since the later events
        // are needed just to lift the shield.
        return !shielded_.empty();
    };
    guardListener_->onTouchEnded = [this](Touch*, Event*) { releaseShield(); };
    guardListener_->onTouchCancelled = [this](Touch*, Event*) { releaseShield(); };
    return true;
}

// --- geometry -------------------------------------------------------------------------------

Vec2 ScrollView::getContentOffset() const { return container_ ? container_->getPosition() : Vec2::ZERO; }

// The offset at which the far edges of content and view meet: a view 200 wide over content 500
// wide at scale 1 gives -300, at scale 2 it gives -800. Content smaller than the view gives a
// positive value.
Vec2 ScrollView::minContainerOffset() const {
    const Size view = getViewSize();
    if (!container_) return Vec2::ZERO;
    const Size content = container_->getContentSize();
    return Vec2(view.width - content.width * container_->getScaleX(),
                view.height - content.height * container_->getScaleY());
}

Vec2 ScrollView::maxContainerOffset() const { return Vec2::ZERO; }

// With a view of 200 and content of 500, both axes range from -300 to 0. With content of 120 the
// lower limit is 80: x is then pinned to 0 and y to 80, which puts the top of the content at 80 +
// 120 = 200, the top of the view.
Vec2 ScrollView::clampedOffset(const Vec2& offset) const {
    const Vec2 lo = minContainerOffset();
    // Narrow content rests at the left edge, short content at the top edge.
    const float xLo = std::min(lo.x, 0.f), xHi = 0.f;
    const float yLo = lo.y, yHi = std::max(lo.y, 0.f);
    return Vec2(clampf(offset.x, xLo, xHi), clampf(offset.y, yLo, yHi));
}

// Halves the part of a drag that goes beyond the range: with an upper limit of 0, a drag to 40
// shows the content at 20. Offsets in range come back unchanged.
Vec2 ScrollView::rubberBand(const Vec2& offset) const {
    const Vec2 c = clampedOffset(offset);
    return Vec2(c.x + (offset.x - c.x) * 0.5f, c.y + (offset.y - c.y) * 0.5f);
}

Vec2 ScrollView::filterDirection(const Vec2& delta) const {
    switch (direction_) {
        case Direction::HORIZONTAL: return Vec2(delta.x, 0.f);
        case Direction::VERTICAL: return Vec2(0.f, delta.y);
        case Direction::BOTH: return delta;
        // Without a direction the movement is dropped whole, so dragging never begins.
        case Direction::NONE: break;
    }
    return Vec2::ZERO;
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    stopMotion();
    // A bounceable view takes an offset beyond its range as it is, and nothing here brings it
    // back; other views clamp it.
    applyOffset(bounceable_ ? offset : clampedOffset(offset));
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
    const Vec2 target = bounceable_ ? offset : clampedOffset(offset);
    if (seconds <= 0.f) {
        stopMotion();
        applyOffset(target);
        return;
    }
    // Starts from where the content is now, so a new move can take over from a running one without
    // a jump.
    animFrom_ = getContentOffset();
    animTo_ = target;
    animDuration_ = seconds;
    animElapsed_ = 0.f;
    startMotion(Motion::Animate);
}

void ScrollView::applyOffset(const Vec2& offset) {
    if (container_) container_->setPosition(offset);
    onContentOffsetChanged();
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::setViewSize(const Size& size) { Node::setContentSize(size); }

// Resizes the content, not the view; setViewSize() is for the view. The offset isn't clamped to
// the new range here.
void ScrollView::setContentSize(const Size& size) {
    if (!container_) {
        // Only while the layer initialises, before the container exists.
        Node::setContentSize(size);
        return;
    }
    container_->setContentSize(size);
}

const Size& ScrollView::getContentSize() const {
    static const Size kNone;
    return container_ ? container_->getContentSize() : kNone;
}

void ScrollView::setContainer(Node* container) {
    // The reference keeps the node alive while it is taken out of its old parent. Null is replaced
    // by an empty node, so the view has a container from its initialisation on.
    RefPtr<Node> next(container ? container : Node::create());
    if (next.get() == container_) return;
    if (container_) Layer::removeChild(container_, true);
    if (next->getParent()) next->removeFromParentAndCleanup(false);
    next->setAnchorPoint(Vec2::ZERO);
    // Set before the node is added, because addChild() passes any child other than container_ on
    // to the container.
    container_ = next.get();
    Layer::addChild(container_, 0);
}

void ScrollView::setDirection(Direction direction) { direction_ = direction; }

// --- motion ---------------------------------------------------------------------------------

void ScrollView::startMotion(Motion motion) {
    motion_ = motion;
    // All motions share one schedule with step() choosing by motion_, so changing the kind of
    // motion needs no second one.
    if (!isScheduled(kMotionKey)) schedule([this](float dt) { step(dt); }, 0.f, kMotionKey);
}

void ScrollView::stopMotion() {
    motion_ = Motion::None;
    velocity_ = Vec2::ZERO;
    unschedule(kMotionKey);
}

// An offset within 0.01 of the range is snapped to it, since animating so small a distance would
// only keep the view scrolling; a larger one is animated back.
void ScrollView::springBack() {
    const Vec2 current = getContentOffset();
    const Vec2 target = clampedOffset(current);
    if (target.fuzzyEquals(current, 0.01f)) {
        stopMotion();
        if (target != current) applyOffset(target);
        return;
    }
    setContentOffsetInDuration(target, kBounceDuration);
}

// Unlike springBack(), leaves content that is already in range untouched and doesn't notify the
// delegate.
void ScrollView::settleIntoRange() {
    const Vec2 current = getContentOffset();
    if (!clampedOffset(current).fuzzyEquals(current, 0.01f)) springBack();
}

void ScrollView::step(float dt) {
    if (motion_ == Motion::Animate) {
        animElapsed_ += dt;
        const float t = animDuration_ > 0.f ? std::min(1.f, animElapsed_ / animDuration_) : 1.f;
        // Eases out, fast at first and slow at the end: half the time covers 1 - 0.5 * 0.5 = 0.75
        // of the way.
        const float eased = 1.f - (1.f - t) * (1.f - t);
        if (t >= 1.f) {
            // Stopping comes first, so that a motion the delegate starts from within applyOffset()
            // isn't stopped again. The last step uses animTo_ itself, free of rounding.
            stopMotion();
            applyOffset(animTo_);
        } else {
            applyOffset(animFrom_ + (animTo_ - animFrom_) * eased);
        }
        return;
    }
    if (motion_ != Motion::Decelerate) {
        stopMotion();
        return;
    }
    Vec2 next = getContentOffset() + velocity_ * dt;
    const Vec2 inRange = clampedOffset(next);
    const bool beyond = !inRange.fuzzyEquals(next, 0.01f);
    // Without bounce the content halts exactly at the end it ran into.
    if (beyond && !bounceable_) {
        stopMotion();
        applyOffset(inRange);
        return;
    }
    // The exponential makes the decay independent of the frame rate. Beyond an end, a frame of
    // 1/60 second keeps exp(-25/60), about 66% of the speed.
    velocity_ *= std::exp(-(beyond ? kOvershootFriction : kFriction) * dt);
    const Size view = getViewSize();
    // Limits the overshoot to about a quarter of the view: in one 200 high, more than 50 units
    // past the end triggers the way back even at high speed.
    const bool tooFar = std::fabs(next.x - inRange.x) > view.width * 0.25f ||
                        std::fabs(next.y - inRange.y) > view.height * 0.25f;
    applyOffset(next);
    if (motion_ != Motion::Decelerate) return;  // the delegate moved us
    if (velocity_.length() < kMinSpeed || tooFar) {
        // The schedule is left running here; springBack() either reuses it for the animation or
        // stops it.
        motion_ = Motion::None;
        springBack();
    }
}

// --- touches --------------------------------------------------------------------------------

void ScrollView::setTouchEnabled(bool enabled) {
    if (touchEnabled_ == enabled) return;
    touchEnabled_ = enabled;
    // Turning touches off in the middle of a drag counts as a cancel, so content pulled past its
    // end still springs back.
    if (!enabled && touch_) onTouchCancelled(touch_, nullptr);
}

void ScrollView::setSwallowTouches(bool swallow) {
    swallowTouches_ = swallow;
    if (listener_) listener_->setSwallowTouches(swallow);
}

bool ScrollView::isShownOnScreen() const {
    if (!isRunning()) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScrollView::containsWorldPoint(const Vec2& worldPoint) const {
    const Size view = getViewSize();
    return Rect(0.f, 0.f, view.width, view.height).containsPoint(convertToNodeSpace(worldPoint));
}

bool ScrollView::onTouchBegan(Touch* touch, Event* /*event*/) {
    // One finger scrolls at a time; others are refused until it is lifted or cancelled.
    if (!touch || !touchEnabled_ || touch_ || !isShownOnScreen()) return false;
    if (!containsWorldPoint(touch->getLocation())) return false;
    // A finger put on moving content stops it where it is (the guard kept this touch from
    // the content, see shieldContent).
    touchStoppedScrolling_ = takesTouchesOnMovingContent();
    stopMotion();
    touch_ = touch;
    // Kept in the view's own space, so that the view's scale and rotation don't distort how far
    // the content follows the finger.
    touchStart_ = convertToNodeSpace(touch->getLocation());
    offsetAtTouchStart_ = getContentOffset();
    touchMoved_ = false;
    dragging_ = false;
    samples_.clear();
    samples_.push_back({Director::getInstance()->getTotalTime(), offsetAtTouchStart_});
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* /*event*/) {
    if (!touch || touch != touch_) return;
    const Vec2 moved = convertToNodeSpace(touch->getLocation()) - touchStart_;
    if (!touchMoved_) {
        // Small movements of a resting finger don't count as a drag. Once the threshold has been
        // passed it isn't asked for again, even if the finger returns to its start.
        if (moved.length() <= kTouchMoveThreshold) return;
        touchMoved_ = true;
    }
    const Vec2 along = filterDirection(moved);
    // A finger moving only across the scroll direction doesn't start a drag.
    if (along == Vec2::ZERO && !dragging_) return;
    dragging_ = true;
    // Worked out from the start of the touch and not from the last move, so errors don't build up
    // and the rubber band isn't applied to an offset already halved by it.
    const Vec2 raw = offsetAtTouchStart_ + along;
    const Vec2 next = bounceable_ ? rubberBand(raw) : clampedOffset(raw);

    const double now = Director::getInstance()->getTotalTime();
    samples_.push_back({now, next});
    while (samples_.size() > 2 && now - samples_.front().time > kVelocityWindow) samples_.erase(samples_.begin());
    applyOffset(next);
}

// Takes over a touch that a listener in the content, such as a menu's, began with. The touch must
// have started inside the view and have gone past the threshold along the scroll direction; a
// sideways drag in a vertical view stays with its owner.
bool ScrollView::onTouchHandedOver(Touch* touch, Event* event) {
    if (!touch || !touchEnabled_ || touch_ || !isShownOnScreen()) return false;
    if (!containsWorldPoint(touch->getStartLocation())) return false;
    const Vec2 start = convertToNodeSpace(touch->getStartLocation());
    const Vec2 along = filterDirection(convertToNodeSpace(touch->getLocation()) - start);
    const float travelled = along.length();
    if (travelled <= kTouchMoveThreshold) return false;
    stopMotion();
    touch_ = touch;
    touchStoppedScrolling_ = false;
    // Measured from the point one threshold along the way, the content keeps that distance
    // behind the finger: with the finger just past the threshold it barely moves now.
    touchStart_ = start + along * (kTouchMoveThreshold / travelled);
    offsetAtTouchStart_ = getContentOffset();
    // The threshold has been checked above, so onTouchMoved() must not ask for it again from the
    // shifted start.
    touchMoved_ = true;
    dragging_ = false;
    samples_.clear();
    samples_.push_back({Director::getInstance()->getTotalTime(), offsetAtTouchStart_});
    onTouchMoved(touch, event);
    // The delegate, called while the content moves, may have ended the touch, for instance by
    // disabling touches; the takeover then didn't succeed.
    return touch_ == touch;
}

void ScrollView::onTouchEnded(Touch* touch, Event* /*event*/) {
    if (!touch || touch != touch_) return;
    touch_ = nullptr;
    const bool stoppedScrolling = touchStoppedScrolling_;
    touchStoppedScrolling_ = false;
    if (!dragging_) {
        // Held still where it stopped a bounce, the content settles into range once let go.
        if (stoppedScrolling) settleIntoRange();
        return;
    }
    dragging_ = false;

    Vec2 velocity;
    const double now = Director::getInstance()->getTotalTime();
    // A finger held still for longer than the window before lifting gives no new samples, so the
    // content stays put instead of flying off.
    if (samples_.size() >= 2 && now - samples_.back().time <= kVelocityWindow) {
        const Sample& first = samples_.front();
        const Sample& last = samples_.back();
        const double dt = last.time - first.time;
        // From offset 0 to 40 in 0.08 seconds makes 500 units per second. The check keeps samples
        // of the same moment from dividing by zero.
        if (dt > 1e-6) velocity = (last.offset - first.offset) / float(dt);
    }
    samples_.clear();
    velocity = filterDirection(velocity);
    const float speed = velocity.length();
    // Shortens the vector but keeps its direction: a speed of 8000 is multiplied by 0.625.
    if (speed > kMaxSpeed) velocity *= kMaxSpeed / speed;

    const Vec2 current = getContentOffset();
    // Content past an end goes straight back, whatever the release speed.
    if (!clampedOffset(current).fuzzyEquals(current, 0.01f)) {
        springBack();
    } else if (velocity.length() >= kMinSpeed) {
        velocity_ = velocity;
        startMotion(Motion::Decelerate);
    }
}

void ScrollView::onTouchCancelled(Touch* touch, Event* /*event*/) {
    if (!touch || touch != touch_) return;
    // Cleared before the content moves again, so code called by the delegate sees no touch in
    // progress.
    touch_ = nullptr;
    const bool wasDragging = dragging_;
    const bool stoppedScrolling = touchStoppedScrolling_;
    dragging_ = false;
    touchStoppedScrolling_ = false;
    samples_.clear();
    if (wasDragging) springBack();
    else if (stoppedScrolling) settleIntoRange();
}

// --- shielded content -----------------------------------------------------------------------

bool ScrollView::takesTouchesOnMovingContent() const {
    // True only if a touch would really reach this view's listener to stop the motion; otherwise
    // shielding the content would swallow presses for nothing.
    return isScrolling() && touchEnabled_ && !touch_ && direction_ != Direction::NONE;
}

void ScrollView::shieldContent(const Vec2& worldPoint) {
    // Nodes paused by an earlier touch are resumed first. Otherwise they would look paused by
    // someone else below and be dropped from the list, never to be resumed.
    releaseShield();
    if (!container_ || !isShownOnScreen()) return;
    // Outside the view: what the clipping hides must not be pressed. Inside it while the
    // content moves: the touch is for stopping it, and our own listener, behind the
    // content, must be the one to get it.
    const bool inside = containsWorldPoint(worldPoint);
    if (inside ? !takesTouchesOnMovingContent() : !clipping_) return;
    // Walks the whole tree below the container with a list instead of recursion. Children of a
    // paused node are still visited, as they can be unpaused themselves.
    std::vector<Node*> pending(container_->getChildren().begin(), container_->getChildren().end());
    pending.push_back(container_);
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        for (Node* child : node->getChildren()) pending.push_back(child);
        if (node->isPaused()) continue;  // someone else's pause: not ours to lift
        node->pause();
        // Holding a reference keeps the node valid until releaseShield(), even if it is removed
        // from the content meanwhile.
        shielded_.emplace_back(node);
    }
    // The shield is only needed while this touch is being handed out, so it is lifted at the next
    // scheduler update if the touch hasn't ended by then. The guard lies outside the container and
    // so isn't paused with it.
    if (!shielded_.empty()) touchGuard_->scheduleOnce([this](float) { releaseShield(); }, 0.f, kShieldKey);
}

void ScrollView::releaseShield() {
    if (shielded_.empty()) return;
    std::vector<RefPtr<Node>> nodes;
    // The list is emptied before any node resumes, so a nested call finds nothing left to release.
    nodes.swap(shielded_);
    for (auto& node : nodes) node->resume();
    if (touchGuard_) touchGuard_->unschedule(kShieldKey);
}

// --- node -----------------------------------------------------------------------------------

void ScrollView::addChild(Node* child, int localZOrder) {
    // Children added to the view become content and scroll with it. Before the container exists,
    // and for the container itself, they go to the layer.
    if (container_ && child != container_) {
        container_->addChild(child, localZOrder);
        return;
    }
    Layer::addChild(child, localZOrder);
}

void ScrollView::onEnter() {
    Layer::onEnter();
    EventDispatcher* input = Director::getInstance()->getEventDispatcher();
    if (listener_ && !listener_->isRegistered()) input->addEventListenerWithSceneGraphPriority(listener_, this);
    if (guardListener_ && !guardListener_->isRegistered())
        input->addEventListenerWithSceneGraphPriority(guardListener_, touchGuard_);
}

void ScrollView::onExit() {
    EventDispatcher* input = Director::getInstance()->getEventDispatcher();
    if (listener_ && listener_->isRegistered()) input->removeEventListener(listener_);
    if (guardListener_ && guardListener_->isRegistered()) input->removeEventListener(guardListener_);
    // Content must not stay paused after the view has left the scene, where no touch or schedule
    // would resume it.
    releaseShield();
    // The touch is dropped without springing back, so content pulled past its end keeps that
    // offset.
    touch_ = nullptr;
    dragging_ = false;
    touchStoppedScrolling_ = false;
    samples_.clear();
    stopMotion();
    Layer::onExit();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentToWorld, const Color3B& parentColor,
                       uint8_t parentOpacity) {
    if (!isVisible()) return;
    if (!clipping_) {
        Layer::visit(renderer, parentToWorld, parentColor, parentOpacity);
        return;
    }
    const Size view = getViewSize();
    const AffineTransform world = parentToWorld.concat(getNodeToParentTransform());
    // The clip is the view's area in world coordinates; it covers everything drawn until
    // popClip(), so the two calls must stay paired.
    renderer.pushClip(world.apply(Rect(0.f, 0.f, view.width, view.height)));
    Layer::visit(renderer, parentToWorld, parentColor, parentOpacity);
    renderer.popClip();
}

void ScrollView::describe(NodeInfo& info) const {
    info.kind = "ScrollView";
    const Vec2 offset = getContentOffset();
    // This is the container's size without its scale, while the offset limits use the scaled size.
    const Size& content = getContentSize();
    info.numbers.emplace_back("offsetX", offset.x);
    info.numbers.emplace_back("offsetY", offset.y);
    info.numbers.emplace_back("contentWidth", content.width);
    info.numbers.emplace_back("contentHeight", content.height);
}

}  // namespace engine
