#pragma once
#include <cstdint>

#include "engine/Scene.h"
#include "engine/Types.h"

namespace engine {

class Renderer;

// A scene that cross-fades from the running scene to `scene`. Input is off during the
// fade; the incoming scene enters at the start, the outgoing one exits (and is cleaned
// up) when the fade ends, and the incoming scene then becomes the running scene.
class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return inScene_; }
    Scene* getOutScene() const { return outScene_; }
    float getDuration() const { return duration_; }
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;
    void describe(NodeInfo& info) const override;
    ~TransitionScene() override;

protected:
    bool initWithDuration(float seconds, Scene* scene);
    void finish();
    virtual void step(float elapsedFraction) = 0;

    Scene* inScene_ = nullptr;
    Scene* outScene_ = nullptr;
    float duration_ = 0.f;
    double elapsed_ = 0.0;
    bool finished_ = false;
};

class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float seconds, Scene* scene);
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, const Color3B& parentColor,
               uint8_t parentOpacity) override;

protected:
    void step(float elapsedFraction) override;
    float fraction_ = 0.f;
};

}  // namespace engine
