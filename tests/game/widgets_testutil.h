#pragma once
// The game widget tests' fixture: the shared headless stage with a design of 640 x H on a
// surface of the same pixels, the shipped pictures and font (Resources.zip with the archive
// password setting), and a layer in its running scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BuildSettings.h"
#include "engine/Layer.h"
#include "support/HeadlessStage.h"
#include "support/Taps.h"
#include "support/TouchCounter.h"

namespace widgets_game_test {

class Stage : public ::testing::Test {
protected:
    void Start(float designHeight) {
        testsupport::StageOptions options;
        options.windowHeight = int(designHeight);
        options.resourceRoot = std::string(TINTFEUD_SOURCE_DIR) + "/resources";
        options.archive = "Resources.zip";
        options.archivePassword = build_settings::kArchivePassword;
        stage_ = std::make_unique<testsupport::HeadlessStage>(options);
        ASSERT_TRUE(stage_->ok()) << stage_->error();
        layer_ = engine::Layer::create();
        stage_->scene()->addChild(layer_);
        bot().advance(1.0 / 60.0);
    }

    void SetUp() override { Start(1136.f); }
    void TearDown() override { stage_.reset(); }

    // Starts again on another design height.
    void Restart(float designHeight) {
        TearDown();
        Start(designHeight);
    }

    engine::Layer* layer() const { return layer_; }
    engine::Automation& bot() { return stage_->bot(); }
    static engine::EventDispatcher* input() { return testsupport::HeadlessStage::input(); }
    // A tap at the centre of a node on stage (a test failure when it is not to be seen).
    bool tap(const engine::Node* node) { return testsupport::TapNode(bot(), node); }
    bool tapText(const std::string& text) { return testsupport::TapText(bot(), text); }

private:
    std::unique_ptr<testsupport::HeadlessStage> stage_;
    engine::Layer* layer_ = nullptr;
};

}  // namespace widgets_game_test
