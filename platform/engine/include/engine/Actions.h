/*
 * Declares the timed and instant changes a node can go through, and the manager that runs them. An
 * action is bound to a node by startWithTarget, is then advanced by step with the frame time until
 * isDone, and lets go of the node in stop. Finite actions split this in two: step deals with time,
 * and update applies a progress value, so most concrete classes supply only the start state and
 * update. Sequence and RepeatForever wrap other actions and pass these calls on to them.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Node;

// Something a node does over time. Durations are in seconds of game time; an action whose
// duration has elapsed ends on exactly that frame (0.3 s at 60 frames/s = 18 frames).
class Action : public Ref {
public:
    virtual void startWithTarget(Node* target);
    // Called when the action ends or is removed; the target is forgotten.
    virtual void stop();
    // Takes the seconds since the last step, whereas update in the finite actions takes a fraction
    // of the whole.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;

    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Action() = default;
    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    // Actions left untagged share this value, so it cannot single out one of them in a lookup by
    // tag.
    int tag_ = kInvalidTag;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    // Progress 0..1 of the whole action; 1 is the end state.
    virtual void update(float t) = 0;

protected:
    float duration_ = 0.f;
};

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    float getElapsed() const { return static_cast<float>(elapsed_); }

protected:
    void initWithDuration(float seconds);
    // Many small frame times are summed here; a double keeps the rounding far below that of a
    // float, and getElapsed narrows only the result.
    double elapsed_ = 0.0;
    bool done_ = false;
};

// Being a FiniteTimeAction, with the default duration of 0, it can stand between timed actions in
// a Sequence.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }

protected:
    bool done_ = false;
};

// create receives only the end point; the start depends on where the node is when the action
// begins, hence the startWithTarget override.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float seconds, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 start_, end_;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float seconds, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 start_, delta_;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float seconds, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    uint8_t from_ = 0, to_ = 0;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float seconds);
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float seconds, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float fromX_ = 1.f, fromY_ = 1.f, toX_ = 1.f, toY_ = 1.f;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float seconds, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float start_ = 0.f, delta_ = 0.f;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float seconds);
    // Nothing to apply: the inherited clock alone makes the pause.
    void update(float) override {}
};

// Runs its actions one after the other; time left over at the end of one goes to the next.
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    // A sequence can be removed midway, when the current child still holds the target and has to
    // be stopped too.
    void stop() override;
    void update(float t) override;
    ~Sequence() override;

protected:
    // Plain pointers to counted objects: clearing the vector releases none of them.
    std::vector<FiniteTimeAction*> actions_;
    // An action begins where the durations before it end: lengths of 0.5, 1 and 0.25 s begin at 0,
    // 0.5 and 1.5 s.
    std::vector<double> startTimes_;
    std::size_t current_ = 0;
    // Index 0 alone cannot tell a first action that is running from one not yet begun; this flag
    // can.
    bool currentStarted_ = false;
};

// Derives from Action directly, so the compiler refuses it inside a Sequence, where nothing after
// it could ever run. As isDone stays false, it has to be removed explicitly.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    ~RepeatForever() override;

protected:
    ActionInterval* inner_ = nullptr;
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> callback);
    void update(float t) override;

protected:
    // Captures live as long as the action, but a captured raw pointer must still be valid when the
    // call comes.
    std::function<void()> callback_;
};

class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> callback);
    void update(float t) override;

protected:
    std::function<void(Node*)> callback_;
};

// Removes the target from its parent, with cleanup.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float t) override;

protected:
    bool cleanup_ = true;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    void update(float t) override;

protected:
    Vec2 position_;
};

// Runs the actions of all nodes; the director steps it once per frame.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void removeAll();
    std::size_t totalActionCount() const;

    void update(float dt);

private:
    // Defined outside this header, so the storage of running actions can change without
    // recompiling its users.
    struct Impl;
    Impl* impl_;
};

}  // namespace engine
