#pragma once
// A headless stage for the game widget tests: a design of 640 x H on a window of the same
// pixel size, the shipped pictures and font (Resources.zip with the archive password
// setting), one running scene with a layer, and the in-process automation driver.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BuildSettings.h"
#include "engine/Engine.h"

namespace widgets_game_test {

class Stage : public ::testing::Test {
protected:
    void Start(float designHeight) {
        engine::FileUtils::destroyInstance();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setResourceRoot(std::string(TINTFEUD_SOURCE_DIR) + "/resources");
        ASSERT_TRUE(files->mountArchive("Resources.zip", build_settings::kArchivePassword, true));

        engine::HostOptions options;
        options.headless = true;
        options.width = 640;
        options.height = int(designHeight);
        host_ = std::make_unique<engine::Host>(options);
        std::string error;
        ASSERT_TRUE(host_->init(&error)) << error;
        engine::Director::getInstance()->getView()->setDesignResolutionSize(640.f, designHeight,
                                                                            engine::ResolutionPolicy::SHOW_ALL);
        engine::Scene* scene = engine::Scene::create();
        layer_ = engine::Layer::create();
        scene->addChild(layer_);
        engine::Director::getInstance()->runWithScene(scene);
        bot_ = std::make_unique<engine::Automation>(host_.get());
        bot_->advance(1.0 / 60.0);
    }

    void SetUp() override { Start(1136.f); }

    void TearDown() override {
        bot_.reset();
        host_.reset();
        engine::FileUtils::destroyInstance();
    }

    // Starts again on another design height.
    void Restart(float designHeight) {
        TearDown();
        Start(designHeight);
    }

    engine::Layer* layer() const { return layer_; }
    engine::Automation& bot() { return *bot_; }
    static engine::EventDispatcher* input() { return engine::Director::getInstance()->getEventDispatcher(); }

private:
    std::unique_ptr<engine::Host> host_;
    std::unique_ptr<engine::Automation> bot_;
    engine::Layer* layer_ = nullptr;
};

// Counts the touches that reach a full-screen node behind everything else.
class TouchCounter {
public:
    explicit TouchCounter(engine::Node* parent) {
        engine::Node* node = engine::Node::create();
        parent->addChild(node, -100);
        listener_ = engine::EventListenerTouchOneByOne::create();
        listener_->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++began;
            return true;
        };
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, node);
    }
    int began = 0;

private:
    engine::RefPtr<engine::EventListenerTouchOneByOne> listener_;
};

}  // namespace widgets_game_test
