#include "engine/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"

namespace engine {

namespace {
// Tolerance on elapsed time so that float frame steps land on the exact frame
// (18 steps of 1/60 s complete a 0.3 s action). Far below one frame.
constexpr double kTimeEpsilon = 1e-4;

template <class T>
T* autoreleased(T* object) {
    object->autorelease();
    return object;
}

float lerp(float a, float b, float t) { return t >= 1.f ? b : a + (b - a) * t; }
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

void Action::stop() { target_ = nullptr; }

void ActionInterval::initWithDuration(float seconds) { duration_ = std::max(seconds, 0.f); }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0;
    done_ = false;
}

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

void MoveBy::update(float t) {
    if (target_) target_->setPosition(start_ + delta_ * t);
}

// --- opacity and colour ---------------------------------------------------------------------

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

FadeOut* FadeOut::create(float seconds) {
    auto* a = new FadeOut();
    a->initWithDuration(seconds);
    a->to_ = 0;
    return autoreleased(a);
}

TintTo* TintTo::create(float seconds, const Color3B& color) {
    auto* a = new TintTo();
    a->initWithDuration(seconds);
    a->to_ = color;
    return autoreleased(a);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintTo::update(float t) {
    if (target_)
        target_->setColor(Color3B(lerp8(from_.r, to_.r, t), lerp8(from_.g, to_.g, t), lerp8(from_.b, to_.b, t)));
}

// --- scale and rotation ---------------------------------------------------------------------

ScaleTo* ScaleTo::create(float seconds, float scale) { return create(seconds, scale, scale); }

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

ScaleBy* ScaleBy::create(float seconds, float factor) { return create(seconds, factor, factor); }

ScaleBy* ScaleBy::create(float seconds, float factorX, float factorY) {
    auto* a = new ScaleBy();
    a->initWithDuration(seconds);
    a->byX_ = factorX;
    a->byY_ = factorY;
    return autoreleased(a);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    toX_ = fromX_ * byX_;
    toY_ = fromY_ * byY_;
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

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

RotateTo* RotateTo::create(float seconds, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(seconds);
    a->end_ = degrees;
    return autoreleased(a);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateTo::update(float t) {
    if (target_) target_->setRotation(lerp(start_, end_, t));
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

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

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
            if (!target_) return;
            ++current_;
            currentStarted_ = false;
            continue;
        }
        a->update(static_cast<float>((time - start) / a->getDuration()));
        break;
    }
}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    auto* s = new Spawn();
    float longest = 0.f;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        a->retain();
        s->actions_.push_back(a);
        longest = std::max(longest, a->getDuration());
    }
    s->finished_.assign(s->actions_.size(), false);
    s->initWithDuration(longest);
    return autoreleased(s);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* a : actions_) a->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (FiniteTimeAction* a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    const double time = t >= 1.f ? double(duration_) : double(t) * duration_;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (!target_) return;
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        double d = a->getDuration();
        bool end = d <= 0.0 || time >= d - kTimeEpsilon;
        a->update(end ? 1.f : static_cast<float>(time / d));
        if (end) {
            finished_[i] = true;
            a->stop();
        }
    }
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    auto* r = new Repeat();
    if (action) action->retain();
    r->inner_ = action;
    r->times_ = std::max(times, 1u);
    r->initWithDuration(action ? action->getDuration() * float(r->times_) : 0.f);
    return autoreleased(r);
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    if (inner_) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (inner_ && completed_ < times_) inner_->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    if (!inner_ || !target_) return;
    Node* target = target_;
    const double d = inner_->getDuration();
    const double time = t >= 1.f ? double(duration_) : double(t) * duration_;
    while (completed_ < times_ && (d <= 0.0 || time >= (completed_ + 1) * d - kTimeEpsilon)) {
        inner_->update(1.f);
        if (!target_) return;
        inner_->stop();
        ++completed_;
        if (completed_ < times_) inner_->startWithTarget(target);
    }
    if (completed_ < times_ && d > 0.0) inner_->update(static_cast<float>((time - completed_ * d) / d));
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

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    auto* e = new EaseIn();
    if (action) action->retain();
    e->inner_ = action;
    e->rate_ = rate;
    e->initWithDuration(action ? action->getDuration() : 0.f);
    return autoreleased(e);
}

EaseIn::~EaseIn() {
    if (inner_) inner_->release();
}

void EaseIn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void EaseIn::stop() {
    if (inner_) inner_->stop();
    ActionInterval::stop();
}

void EaseIn::update(float t) {
    if (inner_) inner_->update(t >= 1.f ? 1.f : ease(t));
}

float EaseIn::ease(float t) const { return std::pow(t, rate_); }

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    auto* e = new EaseOut();
    if (action) action->retain();
    e->inner_ = action;
    e->rate_ = rate;
    e->initWithDuration(action ? action->getDuration() : 0.f);
    return autoreleased(e);
}

float EaseOut::ease(float t) const { return std::pow(t, 1.f / rate_); }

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

void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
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
