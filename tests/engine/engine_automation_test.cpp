/*
 * Drives the engine through its automation interface and checks what comes back: the node tree as
 * JSON, a line protocol run from a string stream, screenshots, and keys that send the application
 * to the background and back. Most tests build nodes on the fixture's stage and then act through
 * bot(), so commands pass through the engine's own input and drawing. The language test needs no
 * stage, but it changes a process-wide setting and has to put it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/Application.h"
#include "engine/AudioPlayer.h"
#include "engine/Director.h"
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "engine_testutil.h"

using namespace engine;
using nlohmann::json;

namespace {

class AutomationTest : public engine_test::Stage {};

TEST_F(AutomationTest, TreeDescribesEveryNodeInDrawingOrder) {
    writePicture("dot.png", 10, 10, Color4B(255, 255, 255, 255));
    Sprite* s = Sprite::create("dot.png");
    s->setPosition(100, 200);
    s->setScale(2.f, 3.f);
    s->setRotation(45.f);
    s->setColor(Color3B(1, 2, 3));
    s->setOpacity(99);
    // The children are added with z 2, 1 and -1, the reverse of the order in which the tree must
    // list them.
    scene()->addChild(s, 2, 7);
    Menu* menu = Menu::create();
    scene()->addChild(menu, 1);
    Node* content = Node::create();
    content->setContentSize(Size(40, 20));
    auto* item = MenuItemLabel::create(content);
    item->setEnabled(false);
    item->setPosition(50, 60);
    menu->addChild(item, 0, 3);
    Label* label = Label::createWithTTF("Score", "fonts/missing.otf", 20);
    // A hidden node is not drawn, yet the tree must still list it, with "visible" false.
    label->setVisible(false);
    scene()->addChild(label, -1);

    json tree = bot().tree();
    EXPECT_EQ(tree["kind"], "Scene");
    ASSERT_EQ(tree["children"].size(), 3u);
    const json& l = tree["children"][0];
    EXPECT_EQ(l["kind"], "Label");
    EXPECT_EQ(l["text"], "Score");
    EXPECT_EQ(l["visible"], false);
    EXPECT_EQ(l["z"], -1);
    const json& m = tree["children"][1];
    EXPECT_EQ(m["kind"], "Menu");
    EXPECT_EQ(m["children"][0]["kind"], "MenuItemLabel");
    EXPECT_EQ(m["children"][0]["enabled"], false);
    EXPECT_EQ(m["children"][0]["tag"], 3);
    // The box is left, bottom, width and height. The item is centred on (50, 60) and takes its
    // content's 40 x 20, so its corner is at 50 - 20 = 30 and 60 - 10 = 50.
    EXPECT_EQ(m["children"][0]["box"], json({30.0, 50.0, 40.0, 20.0}));
    const json& sp = tree["children"][2];
    EXPECT_EQ(sp["kind"], "Sprite");
    EXPECT_EQ(sp["picture"], "dot.png");
    EXPECT_EQ(sp["tag"], 7);
    EXPECT_EQ(sp["position"], json({100.0, 200.0}));
    EXPECT_EQ(sp["anchor"], json({0.5, 0.5}));
    EXPECT_EQ(sp["scale"], json({2.0, 3.0}));
    EXPECT_EQ(sp["rotation"], 45.0);
    EXPECT_EQ(sp["opacity"], 99);
    EXPECT_EQ(sp["color"], json({1, 2, 3}));
    // The picture is scaled to 20 x 30 and turned by 45 degrees, so its box has no round numbers;
    // only the shape of the answer is checked.
    EXPECT_TRUE(sp["box"].is_array());
    EXPECT_EQ(sp["box"].size(), 4u);
}

TEST_F(AutomationTest, ProtocolAnswersEveryLineWithOneJsonObject) {
    Node* target = Node::create();
    // The target covers the whole design area, so the tap and the drag both begin on it and are
    // counted.
    target->setContentSize(Size(640, 1136));
    scene()->addChild(target);
    int taps = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        ++taps;
        return true;
    };
    input()->addEventListenerWithSceneGraphPriority(l, target);
    AudioPlayer::setInstance(std::make_unique<RecordingAudioPlayer>());
    // Recorded before the protocol starts, so the first "audio" command has exactly one call to
    // report.
    AudioPlayer::getInstance()->playEffect("media/pop.mp3", false, 1.f, 0.f, 0.5f);

    const std::string shotFile = path("p.png");
    // Nineteen lines go in. The blank one gets no answer and the "size" after "quit" is not read,
    // which leaves 17 answers. Answer numbers therefore lag behind the line numbers from the blank
    // line on.
    std::istringstream in("size\n"
                          "advance 0.5\n"
                          "\n"
                          "tap 10 20\n"
                          "drag 10 10 50 50 4\n"
                          "key back\n"
                          "tree\n"
                          "shot " + shotFile + "\n"
                          "audio\n"
                          "audio\n"
                          "advance -1\n"
                          "advance abc\n"
                          "tap 1\n"
                          "drag 1 2 3 4 0\n"
                          "key\n"
                          "type hello\n"
                          "bogus 1 2\n"
                          "quit\n"
                          "size\n");
    std::ostringstream out;
    EXPECT_EQ(bot().runProtocol(in, out), 0);
    std::vector<json> answers;
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) answers.push_back(json::parse(line));
    ASSERT_EQ(answers.size(), 17u);  // the blank line has no answer; nothing after quit
    EXPECT_EQ(answers[0], json::parse(R"({"ok":true,"design":[640.0,1136.0],"window":[640,1136]})"));
    EXPECT_EQ(answers[1]["ok"], true);
    EXPECT_NEAR(answers[1]["time"].get<double>(), 0.5, 1e-3);
    // These are the tap, the drag, the back key and the tree.
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(answers[i]["ok"], true) << i;
    EXPECT_EQ(answers[5]["tree"]["kind"], "Scene");
    EXPECT_EQ(answers[6]["ok"], true);
    EXPECT_TRUE(std::filesystem::exists(shotFile));
    ASSERT_EQ(answers[7]["calls"].size(), 1u);
    EXPECT_EQ(answers[7]["calls"][0]["call"], "playEffect");
    EXPECT_EQ(answers[7]["calls"][0]["file"], "media/pop.mp3");
    // The value is the last argument of playEffect above.
    EXPECT_EQ(answers[7]["calls"][0]["value"], 0.5);
    // Reading the calls also empties the record, so the second "audio" finds none.
    EXPECT_EQ(answers[8]["calls"].size(), 0u);
    // The failing commands are a negative time, a time that is no number, a tap without y, a drag
    // of zero steps, a key without a name, text with no input target attached, and an unknown
    // word. Each gets its own error and the protocol carries on with the next line.
    for (int i = 9; i <= 15; ++i) {
        EXPECT_EQ(answers[i]["ok"], false) << i;
        EXPECT_TRUE(answers[i]["error"].is_string());
    }
    EXPECT_EQ(answers[16], json::parse(R"({"ok":true})"));
    // One tap and one drag each begin a touch; the malformed tap and drag must not add any.
    EXPECT_EQ(taps, 2);
}

TEST_F(AutomationTest, ShotIsExactlyTheFrameAndFailsCleanlyOnABadPath) {
    scene()->addChild(LayerColor::create(Color4B(12, 34, 56, 255)));
    auto picture = shot();
    ASSERT_TRUE(picture);
    // The point (320, 568) is the centre of the 640 x 1136 design. The comparison allows a small
    // difference in colour.
    EXPECT_TRUE(engine_test::near(atDesign(picture, 320, 568), Color4B(12, 34, 56, 255)));
    std::string error;
    // The folder does not exist, so the file cannot be written. The direct call must report that
    // through its return value and the error text, and the command form below through "ok".
    EXPECT_FALSE(bot().shot(path("no/such/dir/x.png"), &error));
    EXPECT_FALSE(error.empty());
    json answer = bot().execute("shot " + path("no/such/dir/x.png"), nullptr);
    EXPECT_EQ(answer["ok"], false);
}

TEST_F(AutomationTest, LifecycleKeysReachTheApplication) {
    // The application itself pauses and resumes the director, so the director's state shows that
    // the callbacks really ran.
    struct App : Application {
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidEnterBackground() override {
            ++background;
            Director::getInstance()->pause();
        }
        void applicationWillEnterForeground() override {
            ++foreground;
            Director::getInstance()->resume();
        }
        int background = 0, foreground = 0;
    } app;
    ASSERT_TRUE(host().launch(&app));
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_TRUE(bot().key("background"));
    EXPECT_TRUE(bot().key("background"));  // already there: not twice
    EXPECT_TRUE(director()->isPaused());
    EXPECT_TRUE(bot().key("foreground"));
    // Two background keys give a single callback, because the second arrives when the application
    // is already there.
    EXPECT_EQ(app.background, 1);
    EXPECT_EQ(app.foreground, 1);
    EXPECT_FALSE(director()->isPaused());
}

TEST(LanguageTest, CodesMapToLanguages) {
    struct Case {
        const char* code;
        LanguageType language;
    };
    // Only the language at the front decides: "zh_TW.UTF-8" and "zh-Hant" both give Chinese,
    // whatever follows the separator. Case is ignored, as "FR" shows, and an empty or unknown
    // code, or the "C" locale, falls back to English.
    const Case cases[] = {{"zh", LanguageType::CHINESE},     {"zh_TW.UTF-8", LanguageType::CHINESE},
                          {"zh-Hant", LanguageType::CHINESE}, {"ja", LanguageType::JAPANESE},
                          {"ja_JP", LanguageType::JAPANESE},  {"FR", LanguageType::FRENCH},
                          {"en_US", LanguageType::ENGLISH},   {"", LanguageType::ENGLISH},
                          {"xx", LanguageType::ENGLISH},      {"C", LanguageType::ENGLISH}};
    for (const Case& c : cases) EXPECT_EQ(languageFromCode(c.code), c.language) << c.code;
    // The code is set through a static function before any application object exists, and an
    // object made later must report it.
    Application::setCurrentLanguageCode("ja");
    struct App : Application {
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::JAPANESE);
    EXPECT_EQ(app.getCurrentLanguageCode(), "ja");
    // The language outlives this test's application object, so it is set back to English for the
    // tests that follow.
    Application::setCurrentLanguage(LanguageType::ENGLISH);
}

}  // namespace
