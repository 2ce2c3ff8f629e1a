/*
 * Runs the frame: mainLoop() switches to a queued scene, advances timers and then actions, renders
 * if a redraw was requested, and empties the autorelease pool. A replaced scene is swapped at the
 * start of the next frame, so it is not torn down in the middle of its own callback; the first
 * scene starts at once. The director holds a reference to the running scene, the queued scene and
 * the view.
 */
#include "engine/Director.h"

#include <algorithm>
#include <memory>

#include "core/Internal.h"
#include "engine/KeyboardFocus.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transition.h"
#include "engine/View.h"

namespace engine {

namespace detail {
bool g_redrawRequested = true;
}

namespace {
std::unique_ptr<Director> g_director;
}  // namespace

// Gives null when there is no director, where getInstance() would create one.
Director* detail::existingDirector() { return g_director.get(); }

void clearLabelFontCache();  // Label.cpp

Director* Director::getInstance() {
    if (!g_director) g_director.reset(new Director());
    return g_director.get();
}

// The instance stays reachable until reset(), so getInstance() called from onExit() or cleanup()
// gets this one and not a new one. Scenes go first, while the dispatcher, scheduler and renderer
// still exist. The pool is emptied before the caches are destroyed, and once more for what was
// autoreleased on the way.
void Director::destroyInstance() {
    Director* d = g_director.get();
    if (!d) return;
    TextInput::detach(TextInput::current());
    Scene* running = d->runningScene_;
    Scene* next = d->nextScene_;
    d->runningScene_ = nullptr;
    d->nextScene_ = nullptr;
    if (running) {
        running->onExit();
        running->cleanup();
        running->release();
    }
    if (next) next->release();
    d->eventDispatcher_->removeAllEventListeners();
    d->scheduler_->unscheduleAll();
    d->actionManager_->removeAll();
    AutoreleasePool::getInstance()->clear();
    d->renderer_->clear();
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
    clearLabelFontCache();
    if (d->view_) {
        View* view = d->view_;
        d->view_ = nullptr;
        view->release();
    }
    AutoreleasePool::getInstance()->clear();
    g_director.reset();
    detail::g_redrawRequested = true;
}

Director::Director()
    : scheduler_(new Scheduler()),
      actionManager_(new ActionManager()),
      eventDispatcher_(new EventDispatcher()),
      renderer_(new Renderer()) {}

Director::~Director() = default;

// Falls back from the design size to the frame size, and to 640 x 1136 without a view.
Size Director::getWinSize() const {
    if (view_) {
        Size s = view_->getDesignResolutionSize();
        if (s.width > 0.f && s.height > 0.f) return s;
        return view_->getFrameSize();
    }
    return Size(640.f, 1136.f);
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (runningScene_ || nextScene_) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    nextScene_ = scene;
    // The first scene starts at once so that a launch handler sees it running.
    setNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene || scene == runningScene_) return;
    // Retained before the queued one is released, since both may be the same scene.
    scene->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
}

Scene* Director::getRunningScene() const { return runningScene_; }

void Director::setNextScene() {
    Scene* next = nextScene_;
    // Cleared first, so a scene queued from onExit() or onEnter() below is kept for the next
    // frame.
    nextScene_ = nullptr;
    if (!next) return;
    const bool nextIsTransition = dynamic_cast<TransitionScene*>(next) != nullptr;
    Scene* previous = runningScene_;
    // Takes over the reference nextScene_ held, so there is no retain here.
    runningScene_ = next;
    if (previous) {
        // A transition took the previous scene over; it ends that scene itself.
        if (!nextIsTransition) {
            if (previous->isRunning()) previous->onExit();
            previous->cleanup();
        }
        previous->release();
    }
    // Input is off while a transition runs; switching it off also cancels the touches in progress.
    eventDispatcher_->setEnabled(!nextIsTransition);
    if (!next->isRunning()) next->onEnter();
    detail::g_redrawRequested = true;
}

void Director::pause() {
    paused_ = true;
    detail::g_redrawRequested = true;
}

void Director::resume() {
    paused_ = false;
    detail::g_redrawRequested = true;
}

void Director::setAnimationInterval(double seconds) {
    if (seconds > 0.0) animationInterval_ = seconds;
}

void Director::setView(View* view) {
    if (view == view_) return;
    if (view) view->retain();
    if (view_) view_->release();
    view_ = view;
    detail::g_redrawRequested = true;
}

// While paused, timers and actions do not count, since mainLoop() does not step them.
bool Director::isAnimating() const {
    if (nextScene_ || detail::g_redrawRequested) return true;
    if (paused_) return false;
    return actionManager_->totalActionCount() > 0 || scheduler_->timerCount() > 0;
}

void Director::mainLoop() { mainLoop(static_cast<float>(animationInterval_)); }

// A nested call from a callback returns at once. Pausing stops time, but scene changes, focus and
// drawing go on.
void Director::mainLoop(float dt) {
    if (inFrame_) return;
    inFrame_ = true;
    if (nextScene_) setNextScene();
    if (fixedStep_) dt = static_cast<float>(animationInterval_);
    if (dt < 0.f) dt = 0.f;
    if (!paused_) {
        totalTime_ += dt;
        scheduler_->update(dt);
        actionManager_->update(dt);
    }
    ++totalFrames_;
    eventDispatcher_->getKeyboardFocus()->update();
    render();
    AutoreleasePool::getInstance()->clear();
    inFrame_ = false;
}

void Director::render() {
    lastFrameRendered_ = false;
    if (!view_) return;
    if (!detail::g_redrawRequested) return;
    if (drawOnDemand_) {
        // The frame counts as rendered, but the drawing itself is left to a renderNow() call.
        detail::g_redrawRequested = false;
        lastFrameRendered_ = true;
        return;
    }
    renderNow();
}

void Director::renderNow() {
    if (!view_) return;
    renderer_->clear();
    KeyboardFocus* focus = eventDispatcher_->getKeyboardFocus();
    focus->update();
    if (runningScene_) runningScene_->visit(*renderer_, AffineTransform::IDENTITY, Color3B::WHITE, 255);
    if (runningScene_) focus->draw(*renderer_);
    view_->present(*renderer_);
    // The hook runs while the draw list is still filled.
    if (presentHook_) presentHook_();
    renderer_->clear();
    detail::g_redrawRequested = false;
    lastFrameRendered_ = true;
}

}  // namespace engine
