// The shipped pictures and texts drawn by the engine's headless renderer on the day and the
// night background, with the tints the screens give them. The shots are written to
// <build>/shots/ for review; the checks read back the pixels that must carry the tint.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BuildSettings.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Types.h"
#include "game/locale/LocalizedString.h"
#include "support/HeadlessStage.h"

namespace {

using engine::Color3B;
using engine::Color4B;

// Draws the shipped pictures and texts on test sheets and saves each sheet as an image. The
// fixture starts a headless stage on the real resources and archive; a test then selects a
// language, opens a scene with NewScene, fills it and calls Shot, which saves the frame and hands
// it back as a texture. The picture test reads single pixels of that texture through At and
// compares them by Near, so its sample points depend on the positions used when drawing. The text
// test checks the font and size of the labels and takes its shots for viewing.
const Color3B kDayBackground(235, 235, 217);
// Day and night swap this pair: the text colour by day is the background by night.
const Color3B kDayText(81, 93, 106);
const Color3B kAccent(242, 120, 75);
const Color3B kBoard[6] = {{192, 57, 43}, {58, 83, 155}, {244, 208, 63}, {0, 0, 0}, {27, 163, 156}, {235, 149, 50}};

const char* const kKeys[] = {
    "mainbtn1", "mainbtn2", "mainbtn3", "mainbtn4", "mainbtn5", "levelbtn", "Small", "Medium", "Large",
    "customizebtn", "width", "height", "levellabel", "bestmove", "retrybtn", "nextlevelbtn", "menubtn",
    "wonmsg", "losemsg", "finishmsg1", "finishmsg2", "finishmsg3", "fewestmoves", "addOneStep", "login_failed",
    "set_name", "label_play_count", "label_win_percent", "label_play_win", "label_play_lost", "label_play_draw",
    "network_error", "player_exit", "search_player", "you_win", "you_lost",
    "helptext1", "helptext2", "helptext3", "helptext4"};

// Compares channel by channel and leaves alpha out. With the default tolerance a red of 242
// matches 239 to 245.
bool Near(const Color4B& a, const Color3B& b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(const Color4B& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class PictureSheet : public ::testing::Test {
protected:
    void SetUp() override {
        shots_ = std::filesystem::path(TINTFEUD_BINARY_DIR) / "shots";
        std::filesystem::create_directories(shots_);
        testsupport::StageOptions options;
        options.resourceRoot = std::string(TINTFEUD_SOURCE_DIR) + "/resources";
        options.writablePath = (shots_ / "data").string();
        options.archive = "Resources.zip";
        options.archivePassword = build_settings::kArchivePassword;
        options.runScene = false;  // each sheet runs its own
        stage_ = std::make_unique<testsupport::HeadlessStage>(options);
        // A fatal failure here makes gtest skip the test body, so the tests use stage_ without
        // checking it; TearDown still runs.
        ASSERT_TRUE(stage_->ok()) << stage_->error();
        engine::FileUtils::getInstance()->addSearchPath("Data");
    }

    void TearDown() override {
        stage_.reset();
        // Dropping the table leaves the next test with no language selected.
        LocalizedString::Destroy();
    }

    void SelectLanguage(int index) {
        LocalizedString::CreateForIndex(index);
        // The folder name comes from the table just selected, so this has to follow
        // CreateForIndex.
        engine::FileUtils::getInstance()->addSearchPath(std::string("Data/") +
                                                        LocalizedString::Share()->GetLanguageCode());
    }

    engine::Scene* NewScene(const Color3B& background) {
        engine::Scene* scene = engine::Scene::create();
        // Order -1 keeps the background under whatever the test adds later at the default order.
        scene->addChild(engine::LayerColor::create(Color4B(background.r, background.g, background.b, 255)), -1);
        engine::Director* director = engine::Director::getInstance();
        // The stage starts without a scene, so the first sheet has to run its own and later ones
        // replace it.
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        // One turn of the loop lets the director take up the new scene before the test fills it.
        director->mainLoop();
        return scene;
    }

    // A missing picture is recorded as a failure and returned as null, so the rest of the sheet is
    // still drawn; callers must check the result before using it. x and y count in the parent's
    // coordinates, and without a tint the sprite keeps its own colours.
    engine::Sprite* Picture(engine::Node* parent, const char* name, float x, float y, const Color3B* tint = nullptr) {
        engine::Sprite* s = engine::Sprite::create(name);
        EXPECT_NE(s, nullptr) << name;
        if (!s) return nullptr;
        s->setPosition(x, y);
        if (tint) s->setColor(*tint);
        parent->addChild(s);
        return s;
    }

    // Stretches the picture to w by h around its centre x, y. The 400 by 80 box at 320, 640 thus
    // covers 120 to 520 across and 600 to 680 up, which the edge samples in the test rely on. A
    // missing picture gives a failure and null, as in Picture.
    engine::Scale9Sprite* Box(engine::Node* parent, const char* name, float x, float y, float w, float h,
                              const Color3B& tint) {
        engine::SpriteFrame* frame = engine::SpriteFrame::create(name);
        EXPECT_NE(frame, nullptr) << name;
        if (!frame) return nullptr;
        engine::Scale9Sprite* box = engine::Scale9Sprite::createWithSpriteFrame(frame);
        box->setPreferredSize(engine::Size(w, h));
        box->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        box->setPosition(x, y);
        box->setColor(tint);
        parent->addChild(box);
        return box;
    }

    // The picture is kept in the shots folder for people to look at. It is written under a
    // name of this process's own and read back from there, then put in place whole, so that
    // test runs side by side in one build never read each other's half-written file.
    engine::RefPtr<engine::Texture2D> Shot(const std::string& name) {
        const std::filesystem::path own = shots_ / (name + "." + std::to_string(::getpid()) + ".part");
        std::string error;
        EXPECT_TRUE(stage_->bot().shot(own.string(), &error)) << error;
        std::vector<unsigned char> bytes;
        // Read before the rename, while the file still has a name that no other process uses.
        engine::FileUtils::getInstance()->getData(own.string(), bytes);
        std::error_code ec;
        std::filesystem::rename(own, shots_ / name, ec);
        // If the file cannot be put in place, the private copy is deleted. The error code keeps
        // both calls from throwing, and the test goes on with the bytes already read.
        if (ec) std::filesystem::remove(own, ec);
        return engine::RefPtr<engine::Texture2D>(engine::Texture2D::createWithImageData(bytes, name));
    }

    static Color4B At(const engine::RefPtr<engine::Texture2D>& shot, float x, float y) {
        // Scene y grows upward and image rows grow downward: in a shot 1136 pixels high, y 1066 is
        // row 69. A null shot gives zeros, which Near would take for black because it ignores
        // alpha, so assert the shot first.
        return shot ? shot->getPixel(int(x), shot->getPixelsHigh() - 1 - int(y)) : Color4B(0, 0, 0, 0);
    }

    std::filesystem::path shots_;
    std::unique_ptr<testsupport::HeadlessStage> stage_;
};

TEST_F(PictureSheet, PicturesTakeTheirTintsOnTheDayAndTheNightBackground) {
    SelectLanguage(0);
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        const Color3B background = night ? kDayText : kDayBackground;
        const Color3B text = night ? kDayBackground : kDayText;
        engine::Scene* scene = NewScene(background);

        Picture(scene, "top.png", 320, 1136 - 35);
        Picture(scene, "down.png", 320, 55);
        Picture(scene, "brisklet_logo.png", 320, 1000, &kAccent);
        Picture(scene, "logo.png", 320, 860);
        Picture(scene, "btn_night.png", 60, 1066);
        Picture(scene, "sound_on.png", 570, 1066, &text);
        Picture(scene, "sound_off.png", 500, 1066, &text);
        Picture(scene, "btn_day.png", 130, 1066);
        for (int i = 0; i < 6; ++i) {
            engine::Sprite* cell = Picture(scene, "color_white.png", 60 + 104 * i, 720, &kBoard[i]);
            if (cell && i < 2) {
                // A child of the cell: 32, 32 counts from the cell's lower left corner, and the
                // cell's tint must not reach the cross.
                engine::Sprite* cross = Picture(cell, "btn_x.png", 32, 32);
                if (cross) cross->setScale(0.8f);
            }
        }
        Box(scene, "cel_12.png", 320, 640, 400, 80, kAccent);
        Box(scene, "cel_12.png", 180, 550, 280, 120, kDayText);
        Box(scene, "cel_12.png", 380, 550, 80, 80, kAccent);
        Box(scene, "small_button.png", 500, 550, 100, 60, Color3B(255, 255, 255));
        Box(scene, "big_button.png", 320, 450, 240, 80, kAccent);
        engine::Sprite* back = Picture(scene, "small_button.png", 60, 450, &kAccent);
        if (back) Picture(back, "btn_menu.png", 45, 45);
        engine::Sprite* pause = Picture(scene, "small_button.png", 580, 450, &kAccent);
        if (pause) Picture(pause, "btn_pause.png", 45, 45);
        for (int i = 0; i < 9; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "avator_%02d.png", i + 1);
            engine::Sprite* a = Picture(scene, name, 38 + 70 * i, 270);
            if (a) a->setScale(0.55f);
        }
        Box(scene, "big_button.png", 320, 155, 640, 110, kAccent);
        Picture(scene, "btn_x.png", 80, 165);
        Picture(scene, "btn_v.png", 170, 165);
        Picture(scene, "btn_down.png", 260, 165);
        Picture(scene, "btn_no.png", 350, 165);
        engine::Sprite* spinner = Picture(scene, "connecting.png", 450, 165);
        if (spinner) spinner->setRotation(30);
        Box(scene, "bar_bg.png", 540, 165, 12, 100, Color3B(255, 255, 255));
        Box(scene, "bar_button.png", 540, 185, 12, 48, Color3B(255, 255, 255));

        engine::RefPtr<engine::Texture2D> shot = Shot(night ? "pictures_night.png" : "pictures_day.png");
        ASSERT_TRUE(shot);
        // Board cells are white squares that fill their pitch: the tint shows edge to edge.
        for (int i = 0; i < 6; ++i) {
            // Two opposite corners and the lower edge; the centre is left out because the first
            // two cells carry a cross there.
            for (auto [dx, dy] : {std::pair{-30, -30}, {30, 30}, {0, -28}}) {
                Color4B c = At(shot, 60 + 104 * i + dx, 720 + dy);
                EXPECT_TRUE(Near(c, kBoard[i])) << "cell " << i << " at " << dx << "," << dy << ": " << Describe(c);
            }
        }
        // The cross on a colour button stays white.
        EXPECT_TRUE(Near(At(shot, 60, 720), Color3B(255, 255, 255), 8)) << Describe(At(shot, 60, 720));
        // Boxes: the tint fills the face; outside the box the background shows.
        EXPECT_TRUE(Near(At(shot, 320, 650), kAccent)) << Describe(At(shot, 320, 650));
        // Five units inside the box's left edge at 120; the next check is eight units outside it.
        EXPECT_TRUE(Near(At(shot, 125, 650), kAccent)) << Describe(At(shot, 125, 650));
        EXPECT_TRUE(Near(At(shot, 112, 650), background)) << Describe(At(shot, 112, 650));
        EXPECT_TRUE(Near(At(shot, 180, 560), kDayText)) << Describe(At(shot, 180, 560));
        EXPECT_TRUE(Near(At(shot, 380, 555), kAccent)) << Describe(At(shot, 380, 555));
        EXPECT_TRUE(Near(At(shot, 500, 555), Color3B(255, 255, 255))) << Describe(At(shot, 500, 555));
        EXPECT_TRUE(Near(At(shot, 320, 455), kAccent)) << Describe(At(shot, 320, 455));
        // The maker's logo is white, so it shows in the colour it is tinted with.
        EXPECT_TRUE(Near(At(shot, 320 - 220 + 25, 1000), kAccent)) << Describe(At(shot, 125, 1000));
        // The sound switch takes the theme's text colour.
        EXPECT_TRUE(Near(At(shot, 570 - 32 + 20, 1066), text)) << Describe(At(shot, 558, 1066));
        // Icons on tinted buttons stay white (the tint does not pass to the icon).
        EXPECT_TRUE(Near(At(shot, 60, 450), Color3B(255, 255, 255), 8)) << Describe(At(shot, 60, 450));
        // Beside the icon, 35 units left of the button's centre, the button's own tint shows.
        EXPECT_TRUE(Near(At(shot, 25, 450), kAccent)) << Describe(At(shot, 25, 450));
        // Avatars stand on a transparent background.
        for (int i = 0; i < 9; ++i) {
            // The point 30 left of and 62 above the avatar's centre, where a picture with a filled
            // backdrop would hide the background colour.
            Color4B corner = At(shot, 38 + 70 * i - 30, 270 + 62);
            EXPECT_TRUE(Near(corner, background)) << "avatar " << i + 1 << " corner " << Describe(corner);
        }
    }
}

TEST_F(PictureSheet, EveryTextOfEachLanguageShowsInTheFont) {
    // Index 2 is left out because it names the same TC table as 1.
    for (int index : {0, 1, 3}) {
        SelectLanguage(index);
        const std::string code = LocalizedString::Share()->GetLanguageCode();
        SCOPED_TRACE(code);
        // Without a table GetString hands back the keys, and the sheet would show those in place
        // of the texts.
        ASSERT_TRUE(LocalizedString::Share()->HasTable());
        engine::Scene* scene = NewScene(kDayBackground);
        // Labels run down from the top in columns 320 apart; the line limit of 300 keeps a text
        // inside its column.
        float y = 1120;
        float x = 10;
        for (const char* key : kKeys) {
            std::string text = LocalizedString::Share()->GetString(key);
            engine::Label* label = engine::Label::createWithTTF(text, "fonts/MF_Yayuan.otf", 22);
            ASSERT_NE(label, nullptr) << key;
            label->setMaxLineWidth(300);
            label->setTextColor(Color4B(kDayText.r, kDayText.g, kDayText.b, 255));
            label->setAnchorPoint(engine::Vec2(0, 1));
            EXPECT_TRUE(label->hasFont()) << key;
            EXPECT_GT(label->getContentSize().width, 0.f) << key;
            EXPECT_GT(label->getContentSize().height, 0.f) << key;
            // Starts a new column before a label would reach below 10: at y 40 a label 31 high
            // would end at 9, so it moves to the top of the next one.
            if (y - label->getContentSize().height < 10) {
                y = 1120;
                x += 320;
            }
            label->setPosition(x, y);
            scene->addChild(label);
            y -= label->getContentSize().height + 8;
        }
        Shot("texts_" + code + ".png");
    }
}

}  // namespace
