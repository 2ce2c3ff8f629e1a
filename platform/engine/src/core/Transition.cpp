/*
 * Plays a timed change from the running scene to a new one, acting as the running scene meanwhile.
 * It holds a reference to both scenes, and update() turns elapsed time into a fraction for step().
 * At the end the outgoing scene is shut down and the director is handed the incoming one.
 */
#include "engine/Transition.h"

#include <algorithm>

#include "core/Internal.h"
#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

namespace {
// A fade that is this close to its end has ended (float steps do not add up exactly).
constexpr double kTimeEpsilon = 1e-4;
}  // namespace

TransitionScene::~TransitionScene() {
    if (inScene_) inScene_->release();
    if (outScene_) outScene_->release();
}

bool TransitionScene::initWithDuration(float seconds, Scene* scene) {
    if (!scene || !Scene::init()) return false;
    duration_ = std::max(seconds, 0.f);
    inScene_ = scene;
    inScene_->retain();
    outScene_ = Director::getInstance()->getRunningScene();
    // If the target is already running there is no outgoing scene, which keeps finish() from
    // exiting and cleaning up the scene it is about to show.
    if (outScene_ == inScene_) outScene_ = nullptr;
    if (outScene_) outScene_->retain();
    return true;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    // The incoming scene is started now, so it is live during the transition.
    if (!inScene_->isRunning()) inScene_->onEnter();
    scheduleUpdate();
    // Sets the starting state before the first frame is drawn.
    step(0.f);
}

void TransitionScene::update(float dt) {
    if (finished_) return;
    elapsed_ += dt;
    // A zero duration ends at the first update, which also avoids the division below.
    if (duration_ <= 0.f || elapsed_ >= double(duration_) - kTimeEpsilon) {
        step(1.f);
        finish();
    } else {
        step(static_cast<float>(elapsed_ / duration_));
    }
    requestRedraw();
}

void TransitionScene::finish() {
    if (finished_) return;
    // Set before replaceScene, so that if this scene is then exited, onExit and cleanup leave the
    // incoming scene alone.
    finished_ = true;
    unscheduleUpdate();
    if (outScene_) {
        if (outScene_->isRunning()) outScene_->onExit();
        outScene_->cleanup();
        outScene_->release();
        outScene_ = nullptr;
    }
    Director::getInstance()->replaceScene(inScene_);
}

void TransitionScene::onExit() {
    Scene::onExit();
    if (!finished_) {
        // Replaced before the fade ended: both scenes leave with it.
        if (outScene_ && outScene_->isRunning()) outScene_->onExit();
        // A target that is the director's running scene must keep running.
        if (inScene_ && inScene_->isRunning() && Director::getInstance()->getRunningScene() != inScene_)
            inScene_->onExit();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (!finished_) {
        if (outScene_) outScene_->cleanup();
        if (inScene_ && Director::getInstance()->getRunningScene() != inScene_) inScene_->cleanup();
    }
}

void TransitionScene::describe(NodeInfo& info) const { info.kind = "TransitionScene"; }

TransitionCrossFade* TransitionCrossFade::create(float seconds, Scene* scene) {
    auto* t = new TransitionCrossFade();
    return autoreleased(t, t->initWithDuration(seconds, scene));
}

void TransitionCrossFade::step(float fraction) { fraction_ = fraction; }

// Draws only the two scenes; this node's own children, colour and transform play no part.
void TransitionCrossFade::visit(Renderer& renderer, const AffineTransform& parentToWorld, const Color3B& parentColor,
                                uint8_t parentOpacity) {
    // The incoming scene fades in over the outgoing one.
    const float base = renderer.getAlphaMultiplier();
    if (outScene_) outScene_->visit(renderer, parentToWorld, parentColor, parentOpacity);
    if (inScene_) {
        // With a base of 1 and a fraction of 0.25, the incoming scene is drawn at a quarter
        // strength over the outgoing one at full strength.
        renderer.setAlphaMultiplier(base * fraction_);
        inScene_->visit(renderer, parentToWorld, parentColor, parentOpacity);
    }
    // Restored so that whatever is drawn next is not faded as well.
    renderer.setAlphaMultiplier(base);
}

}  // namespace engine
