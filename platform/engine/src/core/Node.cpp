/*
 * Implements the scene tree: ownership of children, lazily computed transforms, inherited colour
 * and opacity, and the enter/exit/cleanup lifecycle. A parent holds one reference per child and
 * keeps the list sorted by z, which visit() relies on to draw some children behind itself and the
 * rest in front. Actions and timers are forwarded to the director's managers with this node as the
 * key, and they run only while the node is running and not paused. Setters that change something
 * visible also request a redraw.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

#include "core/Internal.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Input.h"

namespace engine {

namespace {
// Shared by all nodes and advanced on every add or reorder, so a larger stamp means a later
// placement.
unsigned long g_orderOfArrival = 1;
constexpr float kPi = 3.14159265358979323846f;
}  // namespace

Node::Node() = default;

bool Node::init() { return true; }

// Children may outlive this node if someone else holds a reference, so their parent pointer is
// cleared before the release. The managers are then told to forget this node, since they refer to
// it by pointer. They are skipped when there is no director.
Node::~Node() {
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    if (Director* director = detail::existingDirector()) {
        director->getActionManager()->removeAllActionsFromTarget(this);
        director->getScheduler()->unscheduleAllForTarget(this);
        director->getEventDispatcher()->removeEventListenersForTarget(this);
    }
}

void Node::requestRedraw() { detail::g_redrawRequested = true; }

// --- tree ---------------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder) {
    // A child that already has a parent is refused silently; it must be removed from the old
    // parent first.
    if (!child || child == this || child->parent_) return;
    child->retain();
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = g_orderOfArrival++;
    insertChild(child);
    child->parent_ = this;
    requestRedraw();
    // Entering comes last, so that onEnter already sees the parent, the z order and the place in
    // the list.
    if (running_) child->onEnter();
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // The same checks as in the two-argument overload, repeated so that a refused child keeps its
    // old tag.
    if (!child || child == this || child->parent_) return;
    child->tag_ = tag;
    addChild(child, localZOrder);
}

// The binary search needs children_ sorted by z, so an existing child must be taken out before its
// z changes. With z values -1, 0, 0, 5, a new child of z 0 goes to index 3.
void Node::insertChild(Node* child) {
    // After every child with the same or a lower z: insertion order is kept among equals.
    auto it = std::upper_bound(children_.begin(), children_.end(), child->localZOrder_,
                               [](int z, const Node* n) { return z < n->localZOrder_; });
    children_.insert(it, child);
}

// Searches direct children only and returns the first match in list order, so with duplicate tags
// the lowest z wins.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    // A node that is not a direct child is ignored.
    if (it == children_.end()) return;
    detachChild(static_cast<std::size_t>(it - children_.begin()), cleanup);
}

// The parent pointer stays set during onExit and cleanup, so both can still reach the parent. The
// release must be last because it may delete the child.
void Node::detachChild(std::size_t index, bool cleanup) {
    Node* child = children_[index];
    // Out of the list first, so that whatever onExit/cleanup do to the tree cannot disturb us.
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    requestRedraw();
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

// Works from the back and rereads the size each time, so children added by an onExit or cleanup
// callback are removed as well.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

// Moves the child without exit, enter or reference count changes. Even with an unchanged z it ends
// up last among its equals.
void Node::reorderChild(Node* child, int localZOrder) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = g_orderOfArrival++;
    insertChild(child);
    requestRedraw();
}

void Node::setLocalZOrder(int z) {
    if (parent_) {
        // The parent has to do the move to keep its list sorted. Setting the same z again does
        // nothing, so the child keeps its place among equals.
        if (z != localZOrder_) parent_->reorderChild(this, z);
    } else {
        localZOrder_ = z;
    }
}

void Node::setUserObject(Ref* object) { userObject_ = object; }

// --- geometry -----------------------------------------------------------------------------

void Node::invalidateTransform() {
    // Only this node's matrix becomes stale. The children's matrices are relative to this node and
    // stay valid.
    transformDirty_ = true;
    requestRedraw();
}

void Node::setPosition(const Vec2& position) {
    if (position == position_) return;
    position_ = position;
    invalidateTransform();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    invalidateTransform();
}

void Node::setContentSize(const Size& size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    invalidateTransform();
    // The hook runs after the new size is stored, and only when the size really changed.
    onContentSizeChanged();
}

void Node::setScale(float scale) { setScale(scale, scale); }

void Node::setScale(float sx, float sy) {
    if (sx == scaleX_ && sy == scaleY_) return;
    scaleX_ = sx;
    scaleY_ = sy;
    invalidateTransform();
}

void Node::setScaleX(float sx) { setScale(sx, scaleY_); }

void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    invalidateTransform();
}

void Node::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    requestRedraw();
}

// Rebuilds the cached matrix only after a setter has marked it dirty, so repeated calls between
// changes are cheap.
AffineTransform Node::getNodeToParentTransform() const {
    if (transformDirty_) {
        float cs = 1.f, sn = 0.f;
        if (rotation_ != 0.f) {
            // At 90 degrees cs is 0 and sn is 1, so at scale 1 the point (1, 0) maps to (0, -1),
            // which is a clockwise turn.
            float rad = rotation_ * kPi / 180.f;
            cs = std::cos(rad);
            sn = std::sin(rad);
        }
        // Clockwise rotation with y up: (x, y) → (x cos + y sin, −x sin + y cos).
        float a = cs * scaleX_, b = -sn * scaleX_, c = sn * scaleY_, d = cs * scaleY_;
        // The offset is chosen so that the anchor point lands exactly on position_. With scale 2,
        // no rotation, position (200, 100) and the anchor at (50, 25) in points, the offset is
        // (200 - 100, 100 - 50) = (100, 50).
        Vec2 ap = getAnchorPointInPoints();
        transform_ = AffineTransform(a, b, c, d, position_.x - (a * ap.x + c * ap.y),
                                     position_.y - (b * ap.x + d * ap.y));
        transformDirty_ = false;
    }
    return transform_;
}

// Each ancestor is applied after the ones below it, hence p's matrix on the left. The result is
// not cached, so the cost grows with the depth of the node.
AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform().concat(t);
    return t;
}

// If a scale of zero on the path makes the matrix singular, invert() gives all zeros and every
// world point maps to (0, 0).
AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().invert(); }

// The box is in the parent's coordinates and covers this node's content size only, not its
// children. It is axis-aligned, so it grows when the node is rotated.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(0.f, 0.f, contentSize_.width, contentSize_.height));
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }
Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Shifts the origin from the content rectangle's corner to the anchor point.
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

// --- colour -------------------------------------------------------------------------------

void Node::setColor(const Color3B& color) {
    if (color == color_) return;
    color_ = color;
    requestRedraw();
    onColorChanged();
}

// Climbs through the ancestors until it meets a parent that does not cascade. This works at any
// time, whereas drawColor_ is only refreshed by visit().
Color3B Node::getDisplayedColor() const {
    if (parent_ && parent_->cascadeColor_) return detail::mulColor(color_, parent_->getDisplayedColor());
    return color_;
}

void Node::setOpacity(uint8_t opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    requestRedraw();
    onColorChanged();
}

uint8_t Node::getDisplayedOpacity() const {
    if (parent_ && parent_->cascadeOpacity_) return detail::mul8(opacity_, parent_->getDisplayedOpacity());
    return opacity_;
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (enabled == cascadeColor_) return;
    cascadeColor_ = enabled;
    requestRedraw();
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (enabled == cascadeOpacity_) return;
    cascadeOpacity_ = enabled;
    requestRedraw();
}

// --- actions and schedules ------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // On a node that is not running or is paused, the action is added paused; onEnter or resume
    // starts it later.
    Director::getInstance()->getActionManager()->addAction(action, this, !running_ || paused_);
    return action;
}

void Node::stopAllActions() {
    if (Director* d = detail::existingDirector()) d->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (Director* d = detail::existingDirector()) d->getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (Director* d = detail::existingDirector()) d->getActionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    Director* d = detail::existingDirector();
    return d ? d->getActionManager()->getActionByTag(tag, this) : nullptr;
}

std::size_t Node::getNumberOfRunningActions() const {
    Director* d = detail::existingDirector();
    return d ? d->getActionManager()->getNumberOfRunningActionsInTarget(this) : 0;
}

void Node::scheduleUpdate() {
    // Starts paused under the same condition as actions do, so update() is not called before the
    // node enters.
    Director::getInstance()->getScheduler()->scheduleUpdate(this, !running_ || paused_);
    updateScheduled_ = true;
}

void Node::unscheduleUpdate() {
    if (Director* d = detail::existingDirector()) d->getScheduler()->unscheduleUpdate(this);
    updateScheduled_ = false;
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, const std::string& key) {
    // An interval of 0 means one call per frame.
    schedule(std::move(callback), 0.f, kRepeatForever, 0.f, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, kRepeatForever, 0.f, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned int repeat, float delay,
                    const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(callback), this, interval, repeat, delay,
                                                      !running_ || paused_, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // A repeat count of 0 means a single run, because the scheduler counts repeats after the first
    // one.
    schedule(std::move(callback), 0.f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    if (Director* d = detail::existingDirector()) d->getScheduler()->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    if (Director* d = detail::existingDirector()) d->getScheduler()->unscheduleAllForTarget(this);
    updateScheduled_ = false;
}

bool Node::isScheduled(const std::string& key) const {
    Director* d = detail::existingDirector();
    return d && d->getScheduler()->isScheduled(key, this);
}

// Affects this node only, not its children. The flag outlasts exit and re-entry, so a paused node
// that is added again stays paused.
void Node::pause() {
    paused_ = true;
    if (Director* d = detail::existingDirector()) {
        d->getScheduler()->pauseTarget(this);
        d->getActionManager()->pauseTarget(this);
    }
}

void Node::resume() {
    paused_ = false;
    // Outside a running tree only the flag is cleared; onEnter then resumes the timers and
    // actions.
    if (!running_) return;
    if (Director* d = detail::existingDirector()) {
        d->getScheduler()->resumeTarget(this);
        d->getActionManager()->resumeTarget(this);
    }
}

// --- lifecycle ----------------------------------------------------------------------------

void Node::onEnter() {
    if (running_) return;
    // Set before any callback, so a nested onEnter returns at once and a child added meanwhile is
    // entered by addChild.
    running_ = true;
    if (!paused_) {
        if (Director* d = detail::existingDirector()) {
            d->getScheduler()->resumeTarget(this);
            d->getActionManager()->resumeTarget(this);
        }
    }
    // Walks a copy that holds references, because a child's onEnter may change children_ or drop
    // the last other reference. Children that have left since are skipped, and if this node itself
    // exits midway the rest are not entered.
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this && running_) child->onEnter();
    requestRedraw();
}

// Timers and actions are paused rather than removed, so a node detached without cleanup carries on
// where it stopped when it enters again.
void Node::onExit() {
    if (!running_) return;
    running_ = false;
    if (Director* d = detail::existingDirector()) {
        d->getScheduler()->pauseTarget(this);
        d->getActionManager()->pauseTarget(this);
    }
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this) child->onExit();
}

// Drops the actions and timers of the whole subtree for good. Event listeners are not touched
// here; the destructor removes those.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this) child->cleanup();
}

// --- drawing ------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, const Color3B& parentColor,
                 uint8_t parentOpacity) {
    // Hiding a node hides its whole subtree, since the children are only reached from here.
    if (!visible_) return;
    AffineTransform world = parentToWorld.concat(getNodeToParentTransform());
    // Stored before draw() runs, so that it can use the combined values without climbing the tree.
    drawColor_ = detail::mulColor(color_, parentColor);
    drawOpacity_ = detail::mul8(opacity_, parentOpacity);
    // White and 255 leave the children's own values unchanged, which is how a node that does not
    // cascade stops the inheritance.
    const Color3B passColor = cascadeColor_ ? drawColor_ : Color3B::WHITE;
    const uint8_t passOpacity = cascadeOpacity_ ? drawOpacity_ : 255;
    std::size_t i = 0;
    // The count is read once, so draw code must not add or remove children during the walk.
    const std::size_t n = children_.size();
    // Relies on the z order of the list: with children at -2, 0 and 3, the one at -2 is drawn
    // first, then this node, then 0 and 3.
    for (; i < n && children_[i]->localZOrder_ < 0; ++i) children_[i]->visit(renderer, world, passColor, passOpacity);
    draw(renderer, world);
    for (; i < n; ++i) children_[i]->visit(renderer, world, passColor, passOpacity);
}

void Node::draw(Renderer&, const AffineTransform&) {}

void Node::describe(NodeInfo& info) const { info.kind = "Node"; }

}  // namespace engine
