// Start-up and lifecycle: the design size, the logo screen, the settings and sound at the
// start, the background and foreground handlers, and the boards the desktop flags open.
#include <cmath>

#include "shell_harness.h"

using namespace shelltest;
using engine::Size;

namespace {

// Launches the game under a test harness, with options set before launch, and checks what the
// launch handler, the logo and the menu leave behind. Game time is moved on by explicit advance
// calls, so the tests can look at chosen moments of the fade and the hold. Sound goes to a
// recording player whose calls are taken out and emptied by takeCalls, which lets a test drop
// earlier calls and judge only those that follow an event. The checks of the design size and of
// the start-up board's validity call static functions and need no running game.
bool Near(float a, float b, float eps = 0.01f) { return std::fabs(a - b) <= eps; }

// Searches only the direct children of the running scene, by type. The null result is used as
// well: it shows that the logo's scene is no longer, or not yet, the running one.
InitWorld* LogoLayer() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<InitWorld*>(child)) return layer;
    return nullptr;
}

// This is a stricter test than g_pStartLayer being set: the layer must also be a direct child of
// the scene that is running now.
StartLayer* MenuLayer() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<StartLayer*>(child)) return layer;
    return nullptr;
}

// Index of the first recorded call with that name (and file, when given) at or after `from`.
long IndexOf(const std::vector<engine::RecordingAudioPlayer::Call>& calls, const std::string& name,
             const std::string& file = "", size_t from = 0) {
    // An empty `file` matches any file. A start beyond the end gives -1, so callers check the
    // result before using it as an index.
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].name == name && (file.empty() || calls[i].file == file)) return long(i);
    return -1;
}

}  // namespace

TEST(ShellDesignSize, FollowsTheWindowAspectWithPortraitMinimums) {
    // The narrower windows keep 640 wide and grow in height: 720 x 1280 gives 640 * 1280 / 720 =
    // 1137.78. The broader portrait ones keep 1136 high and grow in width: 1440 x 1920 gives 1136
    // * 1440 / 1920 = 852. A square still follows the window and gets 1136 x 1136, while one more
    // pixel of width, 1137 x 1136, drops to 640 x 1136.
    const struct {
        float w, h, designW, designH;
    } cases[] = {
        {720, 1280, 640, 1137.78f}, {640, 1136, 640, 1136},       {1136, 1136, 1136, 1136},
        {1080, 1920, 640, 1137.78f}, {1440, 1920, 852, 1136},
        {320, 568, 640, 1136},      {720, 1600, 640, 1422.22f},   {1080, 1440, 852, 1136},
        // Wider than tall: the phone's design, centred, whatever the window's shape.
        {1920, 1080, 640, 1136},    {1137, 1136, 640, 1136},      {3000, 500, 640, 1136},
    };
    for (const auto& c : cases) {
        const Size design = AppDelegate::DesignSizeForFrame(Size(c.w, c.h));
        // The expected heights are rounded to two decimals, so the comparison allows 0.01.
        EXPECT_TRUE(Near(design.width, c.designW) && Near(design.height, c.designH))
            << c.w << "x" << c.h << " gave " << design.width << "x" << design.height;
    }
}

TEST(ShellDesignSize, AnEmptyWindowStillGetsTheMinimumDesign) {
    // With both sides zero there is no aspect ratio to follow (0/0), yet the result must be
    // exactly the minimum.
    const Size design = AppDelegate::DesignSizeForFrame(Size(0, 0));
    EXPECT_EQ(design.width, 640.f);
    EXPECT_EQ(design.height, 1136.f);
}

TEST(ShellLaunch, TheLaunchHandlerSetsTheDesignOfTheWindowAndTheFrameRate) {
    // One window for each direction of growth: the first holds the width at 640 and stretches the
    // height, the second holds the height at 1136 and stretches the width.
    for (auto [w, h, dw, dh] : {std::tuple{720, 1280, 640.f, 1137.78f}, std::tuple{1080, 1440, 852.f, 1136.f}}) {
        RunOptions options;
        options.windowWidth = w;
        options.windowHeight = h;
        GameRun run(options);
        ASSERT_TRUE(run.ok());
        const Size design = run.design();
        EXPECT_TRUE(Near(design.width, dw) && Near(design.height, dh)) << design.width << "x" << design.height;
        engine::View* view = engine::Director::getInstance()->getView();
        ASSERT_NE(view, nullptr);
        // For 720 x 1280 both scales come to 1.125: 720 / 640 and 1280 / 1137.78.
        EXPECT_FLOAT_EQ(view->getScaleX(), view->getScaleY()) << "one scale: the whole design shows";
        EXPECT_DOUBLE_EQ(engine::Director::getInstance()->getAnimationInterval(), 1.0 / 60.0);
        EXPECT_TRUE(engine::Director::getInstance()->isFixedStep());
        EXPECT_TRUE(view->isBackgroundOverBars()) << "the screen's background reaches the window's edges";
        const nlohmann::json size = run.driver().size();
        EXPECT_EQ(size["window"][0].get<int>(), w);
    }
}

TEST(ShellLaunch, TheLanguageFolderFollowsTheDataFolderInTheSearchPaths) {
    GameRun run;
    const auto& paths = engine::FileUtils::getInstance()->getSearchPaths();
    // -1 stands for not found. Once `data` is known to be at least 0, the check that `english` is
    // greater also proves that the language folder was found.
    long data = -1, english = -1;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string p = paths[i];
        // The search paths may hold the folder with or without a trailing slash, so both spellings
        // count.
        if (p == "Data" || p == "Data/") data = long(i);
        if (p == "Data/EN" || p == "Data/EN/") english = long(i);
    }
    ASSERT_GE(data, 0);
    EXPECT_GT(english, data);
}

TEST(ShellLogo, FadesInHoldsThenCrossFadesIntoTheMainMenu) {
    GameRun run;
    ASSERT_TRUE(run.ok());
    // A single frame is enough to bring up the logo's scene. The later steps add to it, so the
    // checks fall at about 0.02, 0.32, 1.27, 1.37 and 1.87 s.
    run.advance(1.0 / 60.0);
    InitWorld* logoLayer = LogoLayer();
    ASSERT_NE(logoLayer, nullptr);
    auto* background = dynamic_cast<engine::LayerColor*>(logoLayer->getChildByTag(InitWorld::kBackgroundTag));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getLocalZOrder(), 0);
    EXPECT_EQ(background->getColor(), engine::Color3B(235, 235, 217));
    EXPECT_EQ(background->getContentSize(), run.design());
    engine::Node* logo = logoLayer->getChildByTag(InitWorld::kLogoTag);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getLocalZOrder(), 1);
    EXPECT_EQ(logo->getColor(), engine::Color3B(242, 120, 75));
    // This is the centre of the 640 x 1136 design, so it holds only while the default run uses
    // that design size.
    EXPECT_EQ(logo->getPosition(), engine::Vec2(320, 568));
    EXPECT_LT(logo->getOpacity(), 40);

    run.advance(0.3);
    EXPECT_EQ(logo->getOpacity(), 255);
    run.advance(0.95);  // 1.27 s: still the logo
    // Comparing with the first pointer shows that the same layer is still up, not a rebuilt one.
    EXPECT_EQ(LogoLayer(), logoLayer);
    EXPECT_EQ(MenuLayer(), nullptr);
    run.advance(0.1);  // the cross-fade has begun: the menu is on its way
    // The menu's layer already exists during the cross-fade. Whether its scene has taken over is
    // checked half a second later through MenuLayer.
    EXPECT_NE(g_pStartLayer, nullptr);
    run.advance(0.5);
    StartLayer* menu = MenuLayer();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->getChildByTag(StartLayer::kTagMainMenu), nullptr);
    EXPECT_EQ(LogoLayer(), nullptr);
}

TEST(ShellLogo, AWideLogoIsScaledToTheDesignWidth) {
    // The logo is looked up in the sprite-frame cache first, so a frame of a chosen width
    // stands in for the picture.
    for (auto [width, scale] : {std::pair{500, 1.f}, std::pair{501, 640.f / 701.f}}) {
        RunOptions options;
        // The width is copied by an init-capture, since C++17 does not let a lambda capture a
        // structured binding by its plain name. The frame has to be in the cache before launch, or
        // the logo would be built from the real picture.
        options.beforeLaunch = [width = width] {
            // Four bytes for each pixel of a strip 10 high, all 255: opaque white.
            std::vector<unsigned char> pixels(size_t(width) * 10 * 4, 255);
            engine::Texture2D* texture = engine::Texture2D::createWithRGBA(pixels.data(), width, 10, "wide");
            engine::SpriteFrame* frame =
                engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, float(width), 10));
            engine::SpriteFrameCache::getInstance()->addSpriteFrame(frame, "brisklet_logo.png");
        };
        GameRun run(options);
        run.advance(1.0 / 60.0);
        ASSERT_NE(LogoLayer(), nullptr);
        engine::Node* logo = LogoLayer()->getChildByTag(InitWorld::kLogoTag);
        ASSERT_NE(logo, nullptr);
        EXPECT_FLOAT_EQ(logo->getScale(), scale) << width;
    }
}

TEST(ShellSound, WithSoundOffBothVolumesAreZeroBeforeTheThemeStarts) {
    RunOptions options;
    // The setting is stored before launch, so the game reads it as a returning player's choice.
    options.settings = [](engine::UserDefault* store) { store->setBoolForKey("sfx_on", false); };
    GameRun run(options);
    run.toMainMenu();
    // The calls are taken once and kept, so that the indexes below all refer to the same list.
    const auto calls = run.audio()->takeCalls();
    const long theme = IndexOf(calls, "playBackgroundMusic", "media/music_theme.mp3");
    ASSERT_GE(theme, 0);
    long musicVolume = -1, effectsStopped = -1;
    // Later matches overwrite earlier ones, so musicVolume ends as the last volume call before the
    // theme, the one in force when it starts.
    for (long i = 0; i < theme; ++i) {
        if (calls[i].name == "setBackgroundMusicVolume") musicVolume = i;
        if (calls[i].name == "stopAllEffects") effectsStopped = i;
        EXPECT_FALSE(calls[i].name == "setEffectsVolume" && calls[i].value > 0.f) << "effects audible before the theme";
    }
    ASSERT_GE(musicVolume, 0);
    EXPECT_EQ(calls[musicVolume].value, 0.f);
    EXPECT_GE(effectsStopped, 0);
    EXPECT_TRUE(calls[theme].loop);
    // The theme is started even with the sound off, but it must not be playing once the menu is
    // up.
    EXPECT_FALSE(run.audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(run.audio()->getBackgroundMusicVolume(), 0.f);
    EXPECT_EQ(IndexOf(calls, "playEffect"), -1);
}

TEST(ShellSound, WithSoundOnTheThemeLoopsAtFullVolume) {
    GameRun run;
    run.toMainMenu();
    const auto calls = run.audio()->takeCalls();
    const long theme = IndexOf(calls, "playBackgroundMusic", "media/music_theme.mp3");
    ASSERT_GE(theme, 0);
    EXPECT_TRUE(calls[theme].loop);
    EXPECT_TRUE(run.audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(run.audio()->getBackgroundMusicVolume(), 1.f);
    // Only the music runs at 1; effects are set to 0.6.
    EXPECT_FLOAT_EQ(run.audio()->getEffectsVolume(), 0.6f);
    EXPECT_TRUE(ObjCalls::IsBannerVisible());
}

TEST(ShellLifecycle, BackgroundDuringTheFadePausesTheTimeline) {
    GameRun run;
    run.advance(0.1);
    engine::Node* logo = LogoLayer()->getChildByTag(InitWorld::kLogoTag);
    // Taken part-way through the fade, so that any progress during the pause would show as a
    // different value.
    const int opacity = logo->getOpacity();
    // Drops the calls made during launch; the exact count of two below depends on it.
    run.audio()->takeCalls();

    run.host().enterBackground();
    auto calls = run.audio()->takeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "pauseAllEffects");
    EXPECT_EQ(calls[1].name, "pauseBackgroundMusic");
    EXPECT_TRUE(engine::Director::getInstance()->isPaused());
    // Five seconds would be enough to reach the menu if the timeline were still running.
    run.advance(5.0);
    EXPECT_NE(LogoLayer(), nullptr);
    EXPECT_EQ(logo->getOpacity(), opacity);
    EXPECT_EQ(g_pStartLayer, nullptr);

    run.host().enterForeground();
    calls = run.audio()->takeCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "resumeBackgroundMusic");
    EXPECT_EQ(calls[1].name, "resumeAllEffects");
    run.advance(1.0);  // 1.1 s of the logo's 1.3 s
    EXPECT_EQ(g_pStartLayer, nullptr);
    // This brings the running time to 1.9 s, the 5 s in the background not counted.
    run.advance(0.8);
    EXPECT_NE(MenuLayer(), nullptr);
}

TEST(ShellLifecycle, ComingBackRestartsAThemeThePlatformStopped) {
    GameRun run;
    run.toMainMenu();
    run.host().enterBackground();
    // The stop comes after the game has gone to the background, so resuming alone cannot bring the
    // theme back. The next line discards the calls recorded so far, leaving only those of the
    // return.
    run.audio()->stopBackgroundMusic(false);  // the system took the music away
    run.audio()->takeCalls();
    run.host().enterForeground();
    const auto calls = run.audio()->takeCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "resumeBackgroundMusic");
    EXPECT_EQ(calls[1].name, "resumeAllEffects");
    // The search starts at 2, behind the two resume calls, so that only a start made after them
    // counts as the restart.
    const long restart = IndexOf(calls, "playBackgroundMusic", "media/music_theme.mp3", 2);
    EXPECT_GE(restart, 2);
    EXPECT_TRUE(run.audio()->isBackgroundMusicPlaying());
}

TEST(ShellLaunch, WithoutTheArchiveTheGameStillReachesTheMainMenu) {
    RunOptions options;
    // An empty folder takes the place of the game's resources.
    options.resourceDir = MakeTempDir("tintfeud-empty-");
    {
        // The inner block ends the run before its resource folder is deleted.
        GameRun run(options);
        ASSERT_TRUE(run.ok());
        run.toMainMenu();
        ASSERT_NE(MenuLayer(), nullptr);
        const nlohmann::json tree = run.driver().tree();
        EXPECT_TRUE(HasText(tree, "mainbtn1"));  // no string table: the keys show
        run.tapItem(StartLayer::kTagMainMenu, StartLayer::kTagSinglePlayer);  // the buttons still work
        EXPECT_NE(run.child(StartLayer::kTagChoiceMenu), nullptr);
    }
    std::error_code ec;
    // With an error code given, a failed clean-up does not throw and so does not fail the test.
    std::filesystem::remove_all(options.resourceDir, ec);
}

TEST(ShellSeed, AFixedSeedDrawsTheSameBoardEveryRun) {
    std::vector<int> first;
    // Each pass launches a new game, so the equality cannot come from state kept by the first.
    // Comparing the vectors also compares the number of cells.
    for (int runIndex = 0; runIndex < 2; ++runIndex) {
        RunOptions options;
        options.seed = 42u;
        options.startupBoard.kind = StartupBoard::Kind::Level;
        options.startupBoard.number = 3;
        GameRun run(options);
        run.toMainMenu();
        GameScene* board = run.board();
        ASSERT_NE(board, nullptr);
        std::vector<int> cells;
        for (int y = 0; y < board->height; ++y)
            for (int x = 0; x < board->width; ++x) cells.push_back(board->cells[y][x]);
        if (runIndex == 0) first = cells;
        else EXPECT_EQ(cells, first);
    }
}

TEST(ShellStartupBoard, FlagsAreCheckedBeforeTheGameStarts) {
    using K = StartupBoard::Kind;
    // The board's fields are kind, number, width, height and two players. Levels 0 to 23 pass, but
    // not with a size or a second player. Stages 1 to 3 pass without a size; stage 4 needs one,
    // and its sides are tried at both limits: 5 and 20 pass, 4 and 21 do not.
    const struct {
        StartupBoard board;
        bool ok;
    } cases[] = {
        {{K::None, 0, 0, 0, false}, true},   {{K::Level, 0, 0, 0, false}, true},
        {{K::Level, 23, 0, 0, false}, true}, {{K::Level, 24, 0, 0, false}, false},
        {{K::Level, -1, 0, 0, false}, false}, {{K::Level, 3, 0, 0, true}, false},
        {{K::Level, 3, 8, 8, false}, false}, {{K::Stage, 1, 0, 0, false}, true},
        {{K::Stage, 3, 0, 0, true}, true},   {{K::Stage, 0, 0, 0, false}, false},
        {{K::Stage, 5, 0, 0, false}, false}, {{K::Stage, 4, 0, 0, false}, false},
        {{K::Stage, 4, 20, 5, false}, true}, {{K::Stage, 4, 4, 5, false}, false},
        {{K::Stage, 4, 5, 21, true}, false}, {{K::Stage, 4, 5, 5, true}, true},
        {{K::Stage, 2, 9, 9, false}, false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(StartLayer::ValidateStartupBoard(c.board, &error), c.ok)
            << int(c.board.kind) << " " << c.board.number << " " << c.board.width << "x" << c.board.height;
        // An error text must be present exactly when the board is refused.
        EXPECT_EQ(error.empty(), c.ok);
    }
}

TEST(ShellStartupBoard, ALevelOpensAfterTheLogoWithoutTheFirstGameHelp) {
    RunOptions options;
    options.startupBoard.kind = StartupBoard::Kind::Level;
    options.startupBoard.number = 5;
    GameRun run(options);
    run.toMainMenu();
    GameScene* board = run.board();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(run.info()->level, 5);
    EXPECT_EQ(board->width, 12);
    EXPECT_FALSE(run.info()->twoPlayers);
    EXPECT_EQ(run.child(StartLayer::kTagHelpPages), nullptr);
    EXPECT_NE(run.child(StartLayer::kTagGameMenu), nullptr);
    // Opening a board by flag skips the help without marking it as seen, in memory or in the
    // store. The end of this test depends on that.
    EXPECT_FALSE(run.info()->helpSeen);
    EXPECT_FALSE(run.store()->getBoolForKey("help_on", false));

    // Back to the menu: the main menu slides in from where it waited.
    run.tapPause();
    // Leaving the board must also reset the state: the level returns to 0 and the board is gone,
    // so the next choice starts afresh.
    run.tapText(Text("menubtn"));
    auto* menu = dynamic_cast<engine::Menu*>(run.child(StartLayer::kTagMainMenu));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(menu->getPosition(), engine::Vec2(0, 0));
    EXPECT_EQ(run.info()->level, 0);
    EXPECT_EQ(run.board(), nullptr);

    // A game chosen from the menus now is a first game: the help comes first.
    run.tapItem(StartLayer::kTagMainMenu, StartLayer::kTagSinglePlayer);
    run.tapItem(StartLayer::kTagChoiceMenu, 1);  // Small
    EXPECT_NE(run.child(StartLayer::kTagHelpPages), nullptr);
    EXPECT_EQ(run.board(), nullptr);
}

TEST(ShellStartupBoard, ACustomTwoPlayerStageOpensWithItsSize) {
    RunOptions options;
    options.startupBoard = {StartupBoard::Kind::Stage, 4, 8, 6, true};
    GameRun run(options);
    run.toMainMenu();
    GameScene* board = run.board();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->twoPlayers);
    EXPECT_EQ(board->width, 8);
    EXPECT_EQ(board->height, 6);
    // A stage is held as its negated number, so stage 4 cannot be taken for level 4.
    EXPECT_EQ(run.info()->level, -4);
    EXPECT_NE(board->getChildByTag(GameScene::kTagPanel2), nullptr);
}

TEST(ShellStartupBoard, AnInvalidRequestOpensTheMainMenuOnly) {
    RunOptions options;
    // 30 lies above the last accepted level, 23. The launch still goes through, and the request is
    // dropped in favour of a usable menu.
    options.startupBoard = {StartupBoard::Kind::Level, 30, 0, 0, false};
    GameRun run(options);
    run.toMainMenu();
    EXPECT_EQ(run.board(), nullptr);
    auto* menu = dynamic_cast<engine::Menu*>(run.child(StartLayer::kTagMainMenu));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
}
