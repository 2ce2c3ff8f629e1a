#pragma once
// The whole game in the benchmark's process, headless at 640 x 1136, started with the
// command-line flags given (after --headless --seed 5 --lang en) on a data folder of its own,
// and run past the logo and the cross-fade.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DesktopServices.h"
#include "GameFactory.h"
#include "Options.h"
#include "engine/Application.h"
#include "engine/AudioPlayer.h"
#include "engine/Automation.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Host.h"
#include "engine/JniHelper.h"
#include "engine/UserDefault.h"
#include "game/battle/ServerSettings.h"
#include "game/locale/LocalizedString.h"

namespace bench {

struct GameScreen {
    std::string dataDir;
    std::unique_ptr<engine::Host> host;
    std::unique_ptr<engine::Application> app;
    engine::Automation bot;
    bool ok = false;

    // drawEveryFrame: every frame drawn, as a window draws a changing screen; otherwise frames
    // are only counted as drawn (Director::lastFrameRendered) and pictures made for shots.
    GameScreen(const std::vector<std::string>& flags, bool drawEveryFrame) {
        char pattern[] = "/tmp/tintfeud-bench-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dataDir = pattern;
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setResourceRoot(std::string(TINTFEUD_SOURCE_DIR) + "/resources/");
        files->setWritablePath(dataDir + "/");
        engine::Application::setCurrentLanguageCode("en");
        engine::HostOptions hostOptions;
        hostOptions.headless = true;
        hostOptions.width = 640;
        hostOptions.height = 1136;
        hostOptions.drawEveryFrame = drawEveryFrame;
        host = std::make_unique<engine::Host>(hostOptions);
        std::string error;
        if (!host->init(&error)) return;
        engine::AudioPlayer::setInstance(std::make_unique<engine::RecordingAudioPlayer>());
        std::vector<std::string> args{"tintfeud", "--headless", "--seed", "5", "--lang", "en"};
        args.insert(args.end(), flags.begin(), flags.end());
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        Options options;
        if (!parseOptions(int(argv.size()), argv.data(), options, error)) return;
        DesktopServiceOptions services;
        services.headless = true;
        services.playerId = options.playerId.value_or("");
        services.playerName = options.playerName.value_or("");
        installDesktopServices(services);
        SetServerSettings(serverSettingsFromOptions(options));
        app = createGameApplication(options);
        if (!app || !host->launch(app.get())) return;
        bot.advance(3.0);
        ok = engine::Director::getInstance()->getRunningScene() != nullptr;
    }
    ~GameScreen() {
        engine::Director::destroyInstance();
        engine::UserDefault::destroyInstance();
        app.reset();
        removeDesktopServices();
        engine::JniHelper::clearStandIns();
        host.reset();
        engine::FileUtils::destroyInstance();
        LocalizedString::Destroy();
        std::error_code ec;
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
    }
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;
};

}  // namespace bench
