#include "game/shell/AppDelegate.h"

#include <string>

#include "BuildSettings.h"
#include "engine/AudioPlayer.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/View.h"
#include "game/audio/Sound.h"
#include "game/data/PlayerInfo.h"
#include "game/locale/LocalizedString.h"
#include "game/shell/InitWorld.h"

using namespace engine;

Size AppDelegate::DesignSizeForFrame(const Size& frame) {
    // A degenerate window (minimised, not yet sized) still gets the minimum design size.
    if (!(frame.width > 0.f) || !(frame.height > 0.f)) return Size(640.f, 1136.f);
    // The screens are portrait: spread over a window wider than it is tall they would scale
    // their edge decorations over the menus. They keep the phone's design there instead,
    // centred, with the screen's background at the sides.
    if (frame.width > frame.height) return Size(640.f, 1136.f);
    const float w = frame.width * 1136.f / frame.height;
    if (w < 640.f) return Size(640.f, frame.height * 640.f / frame.width);
    return Size(w, 1136.f);
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    View* view = director->getView();
    if (!view) {
        view = View::createWithTitle("Tintfeud");
        if (view) director->setView(view);
    }

    FileUtils* files = FileUtils::getInstance();
    files->addSearchPath("Data");
    // Without the archive the game still runs on whatever the search paths hold.
    files->mountArchive("Resources.zip", build_settings::kArchivePassword, true);

    LocalizedString::Create();
    const LocalizedString* strings = LocalizedString::Share();
    files->addSearchPath(std::string("Data/") + (strings ? strings->GetLanguageCode() : resourceLocalized[0]));

    if (view) {
        const Size design = DesignSizeForFrame(view->getFrameSize());
        view->setDesignResolutionSize(design.width, design.height);
        // Bars appear beside a landscape window's design and after any resize.
        view->setBackgroundOverBars(true);
    }

    director->setAnimationInterval(1.0 / 60.0);
    director->setFixedStep(true);

    director->runWithScene(InitWorld::scene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    // A game in the background may be ended without another word: the progress is written
    // now, and the host puts the settings on disk right after this handler.
    if (PlayerInfo* info = PlayerInfo::share()) info->Save();
    Director::getInstance()->pause();
    AudioPlayer* audio = AudioPlayer::getInstance();
    audio->pauseAllEffects();
    audio->pauseBackgroundMusic();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->resume();
    AudioPlayer* audio = AudioPlayer::getInstance();
    audio->resumeBackgroundMusic();
    audio->resumeAllEffects();
    ResumeMusic();
}
