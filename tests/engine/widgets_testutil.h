#pragma once
// A headless stage for the list and text-entry widget tests: a 640 x 1136 design on a
// 640 x 1136 pixel surface, one empty running scene and the in-process automation driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace widgets_test {

class Stage : public ::testing::Test {
protected:
    void SetUp() override {
        engine::HostOptions options;
        options.headless = true;
        options.width = 640;
        options.height = 1136;
        host_ = std::make_unique<engine::Host>(options);
        std::string error;
        ASSERT_TRUE(host_->init(&error)) << error;
        director()->getView()->setDesignResolutionSize(640.f, 1136.f, engine::ResolutionPolicy::SHOW_ALL);
        scene_ = engine::Scene::create();
        director()->runWithScene(scene_);
        bot_ = std::make_unique<engine::Automation>(host_.get());
        bot_->advance(1.0 / 60.0);
    }

    void TearDown() override {
        bot_.reset();
        host_.reset();
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    engine::Scene* scene() const { return scene_; }
    engine::Automation& bot() { return *bot_; }

    // RGBA of a design point in a fresh shot (1 pixel per design unit, rows from the top).
    engine::Color4B pixelAt(float x, float y) {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("tintfeud-widgets-" + std::to_string(::getpid()) + ".png"))
                .string();
        std::string error;
        EXPECT_TRUE(bot_->shot(file, &error)) << error;
        std::vector<unsigned char> bytes;
        engine::FileUtils::getInstance()->getData(file, bytes);
        std::filesystem::remove(file);
        engine::RefPtr<engine::Texture2D> picture(engine::Texture2D::createWithImageData(bytes, "shot"));
        if (!picture) {
            ADD_FAILURE() << "shot is not a picture";
            return engine::Color4B(0, 0, 0, 0);
        }
        return picture->getPixel(int(x), picture->getPixelsHigh() - 1 - int(y));
    }

private:
    std::unique_ptr<engine::Host> host_;
    std::unique_ptr<engine::Automation> bot_;
    engine::Scene* scene_ = nullptr;
};

// A listener on a full-screen node behind everything that counts the touches reaching it.
class TouchCounter {
public:
    explicit TouchCounter(engine::Node* parent) {
        node_ = engine::Node::create();
        node_->setContentSize(engine::Size(640.f, 1136.f));
        parent->addChild(node_, -100);
        listener_ = engine::EventListenerTouchOneByOne::create();
        listener_->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++began;
            return true;
        };
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_,
                                                                                                      node_);
    }
    int began = 0;

private:
    engine::Node* node_ = nullptr;
    engine::RefPtr<engine::EventListenerTouchOneByOne> listener_;
};

}  // namespace widgets_test
