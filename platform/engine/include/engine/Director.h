#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/Actions.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/Types.h"

namespace engine {

class Renderer;
class View;

// Drives everything: one frame = input, scheduler, actions, render, autorelease pool drain.
class Director {
public:
    static Director* getInstance();
    // Tears down scenes, timers, actions, listeners and caches (tests, shutdown).
    static void destroyInstance();

    Size getWinSize() const;       // the design size

    void runWithScene(Scene* scene);
    // Takes effect at the start of the next frame.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const;

    // Paused: no updates, actions or timers; frames still render.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return animationInterval_; }
    void setFixedStep(bool fixed) { fixedStep_ = fixed; }
    bool isFixedStep() const { return fixedStep_; }

    View* getView() const { return view_; }
    void setView(View* view);

    // Game time in seconds (virtual in headless runs), not advanced while paused.
    double getTotalTime() const { return totalTime_; }
    unsigned long getTotalFrames() const { return totalFrames_; }

    // One frame of the animation interval.
    void mainLoop();
    // One frame of dt seconds (variable-step hosts).
    void mainLoop(float dt);

    // True when the last frame drew (something had changed since the frame before); with
    // drawing on demand: when it would have drawn.
    bool lastFrameRendered() const { return lastFrameRendered_; }
    // On demand, changed frames are not drawn; renderNow() (a screenshot) draws the current
    // state. Headless hosts use it: nobody looks at their frames.
    void setDrawOnDemand(bool onDemand) { drawOnDemand_ = onDemand; }
    // Draws the current state now, changed or not (screenshots), without advancing time.
    void renderNow();
    // Called right after each frame is shown (start-up timing); none by default.
    void setPresentHook(std::function<void()> hook) { presentHook_ = std::move(hook); }
    // Forces the next frame to render (window exposed, resized).
    void setNeedsRedraw() { Node::requestRedraw(); }
    // True when something will change by itself in the next frame (actions, timers,
    // a pending scene change): the host must not sleep waiting for input.
    bool isAnimating() const;

    // Asks the host to leave its loop.
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }

    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }

    ~Director();

private:
    Director();
    void setNextScene();
    void render();

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    std::unique_ptr<Renderer> renderer_;
    View* view_ = nullptr;
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    bool paused_ = false;
    bool fixedStep_ = true;
    double animationInterval_ = 1.0 / 60.0;
    double totalTime_ = 0.0;
    unsigned long totalFrames_ = 0;
    bool lastFrameRendered_ = false;
    bool endRequested_ = false;
    bool drawOnDemand_ = false;
    bool inFrame_ = false;
    std::function<void()> presentHook_;

    friend class Node;
};

}  // namespace engine
