/*
 * Changes a node's position, opacity, scale or rotation over time, and chains or repeats such
 * changes. The owner starts an action on a target and calls step(dt); an interval turns elapsed
 * time into a progress t up to 1 and passes it to update(), where the subclass sets the node's
 * value. Start values are read in startWithTarget(), so an action can be started again from the
 * node's present state. Sequence drives its children through update() rather than step(), while
 * RepeatForever steps its inner action and restarts it when done.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"

namespace engine {

namespace {
// Tolerance on elapsed time so that float frame steps land on the exact frame
// (18 steps of 1/60 s complete a 0.3 s action). Far below one frame.
constexpr double kTimeEpsilon = 1e-4;

// Returns b itself at the end, as the formula can miss it by a rounding error.
float lerp(float a, float b, float t) { return t >= 1.f ? b : a + (b - a) * t; }
// Rounds to the nearest whole value: 255 to 0 at t = 0.5 gives 127.5, stored as 128.
uint8_t lerp8(uint8_t a, uint8_t b, float t) {
    if (t >= 1.f) return b;
    float v = float(a) + (float(b) - float(a)) * t;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}
}  // namespace

// --- base classes ---------------------------------------------------------------------------

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
}

// originalTarget_ stays set, because ActionManager::removeAction() finds the entry by it.
void Action::stop() { target_ = nullptr; }

void ActionInterval::initWithDuration(float seconds) { duration_ = std::max(seconds, 0.f); }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0;
    done_ = false;
}

// A zero duration finishes on the first step, which also keeps it away from the division. done_ is
// set before update(), so a nested step() from a callback does nothing. elapsed_ keeps the time
// past the end for RepeatForever to carry over.
void ActionInterval::step(float dt) {
    if (done_) return;
    elapsed_ += dt;
    if (duration_ <= 0.f || elapsed_ >= double(duration_) - kTimeEpsilon) {
        done_ = true;
        update(1.f);
    } else {
        update(static_cast<float>(elapsed_ / duration_));
    }
}

bool ActionInterval::isDone() const { return done_; }

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    if (done_) return;
    done_ = true;
    update(1.f);
}

// --- movement -----------------------------------------------------------------------------

MoveTo* MoveTo::create(float seconds, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(seconds);
    a->end_ = position;
    return autoreleased(a);
}

// Read at the start, not at creation: inside a Sequence this is where the preceding child left the
// node.
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (target_) target_->setPosition(Vec2(lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t)));
}

MoveBy* MoveBy::create(float seconds, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(seconds);
    a->delta_ = delta;
    return autoreleased(a);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

// Computed from the start position, not added to the current one, so rounding does not build up.
// Two MoveBy running on one node therefore overwrite each other instead of adding up.
void MoveBy::update(float t) {
    if (target_) target_->setPosition(start_ + delta_ * t);
}

// --- opacity --------------------------------------------------------------------------------

FadeTo* FadeTo::create(float seconds, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(seconds);
    a->to_ = opacity;
    return autoreleased(a);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerp8(from_, to_, t));
}

FadeIn* FadeIn::create(float seconds) {
    auto* a = new FadeIn();
    a->initWithDuration(seconds);
    a->to_ = 255;
    return autoreleased(a);
}

// --- scale and rotation ---------------------------------------------------------------------

ScaleTo* ScaleTo::create(float seconds, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(seconds);
    a->toX_ = scaleX;
    a->toY_ = scaleY;
    return autoreleased(a);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    fromX_ = target->getScaleX();
    fromY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_) target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
}

RotateBy* RotateBy::create(float seconds, float degrees) {
    auto* a = new RotateBy();
    a->initWithDuration(seconds);
    a->delta_ = degrees;
    return autoreleased(a);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

// The angle is not wrapped here, so a delta of 720 makes two full turns.
void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

DelayTime* DelayTime::create(float seconds) {
    auto* a = new DelayTime();
    a->initWithDuration(seconds);
    return autoreleased(a);
}

// --- composition ----------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

// Null entries are skipped, the others retained. Each child starts at the sum of the durations
// before it: 0.5, 0 and 0.25 s start at 0, 0.5 and 0.5, and the whole lasts 0.75 s.
Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    double t = 0.0;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        a->retain();
        s->actions_.push_back(a);
        s->startTimes_.push_back(t);
        t += a->getDuration();
    }
    s->initWithDuration(static_cast<float>(t));
    return autoreleased(s);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* a : actions_) a->release();
}

// No child starts here; update() starts each one when its time comes, after the one before has set
// its final values.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

// One child at most is started at a time, so that one alone needs stopping. Clearing
// currentStarted_ also tells an update() still on the stack not to stop it again.
void Sequence::stop() {
    if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

// Catches up in one call: children whose end has passed get their final update(1) in order, then
// the current one gets its own progress. With children of 0.5 and 0.25 s, time 0.6 completes the
// first and gives the second (0.6 - 0.5) / 0.25 = 0.4. current_ moves forward until the next
// start, so t must not decrease in between.
void Sequence::update(float t) {
    Node* target = target_;
    if (!target) return;
    const double time = t >= 1.f ? double(duration_) : double(t) * duration_;
    while (current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_];
        const double start = startTimes_[current_];
        const double end = start + a->getDuration();
        if (time + kTimeEpsilon < start) break;
        if (!currentStarted_) {
            a->startWithTarget(target);
            currentStarted_ = true;
        }
        if (time >= end - kTimeEpsilon) {
            a->update(1.f);
            // The callback may have stopped this sequence (or removed the target).
            if (current_ < actions_.size() && actions_[current_] == a && currentStarted_) a->stop();
            // stop() ran inside the callback; going on would start the next child on a target
            // already given up.
            if (!target_) return;
            ++current_;
            currentStarted_ = false;
            continue;
        }
        a->update(static_cast<float>((time - start) / a->getDuration()));
        break;
    }
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* r = new RepeatForever();
    if (action) action->retain();
    r->inner_ = action;
    return autoreleased(r);
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (inner_) inner_->stop();
    Action::stop();
}

// The target is checked again after the inner step, since a callback there may have stopped this
// action. An inner action of 1 s that reaches 1.02 s begins its next round 0.02 s in. The end
// tolerance can make the surplus slightly negative; then nothing is carried.
void RepeatForever::step(float dt) {
    if (!inner_ || !target_) return;
    Node* target = target_;
    inner_->step(dt);
    if (!target_) return;
    if (inner_->isDone()) {
        // Carry the time past the end into the next round so the cadence does not drift.
        double over = double(inner_->getElapsed()) - inner_->getDuration();
        inner_->stop();
        inner_->startWithTarget(target);
        if (over > 1e-6 && inner_->getDuration() > 0.f) inner_->step(static_cast<float>(over));
    }
}

// --- instants -------------------------------------------------------------------------------

CallFunc* CallFunc::create(std::function<void()> callback) {
    auto* a = new CallFunc();
    a->callback_ = std::move(callback);
    return autoreleased(a);
}

void CallFunc::update(float) {
    if (!callback_) return;
    auto callback = callback_;  // the action may be released by what the callback does
    callback();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> callback) {
    auto* a = new CallFuncN();
    a->callback_ = std::move(callback);
    return autoreleased(a);
}

void CallFuncN::update(float) {
    if (!callback_ || !target_) return;
    auto callback = callback_;
    callback(target_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->cleanup_ = cleanup;
    return autoreleased(a);
}

// Removing the node may stop the action that runs this; Sequence::update() checks for that after
// the call.
void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Place* Place::create(const Vec2& position) {
    auto* a = new Place();
    a->position_ = position;
    return autoreleased(a);
}
void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

}  // namespace engine
