#pragma once
#include <memory>
#include <string>

#include "engine/Types.h"

namespace engine {

class Application;
class View;

struct HostOptions {
    bool headless = false;
    // Window size in pixels; 0 picks the default (640 x 1136 headless, 450 x 800 window).
    int width = 0;
    int height = 0;
    std::string title = "Tintfeud";
    // Headless frames are drawn only for screenshots unless this is set (benchmarks).
    bool drawEveryFrame = false;
};

// The desktop host: SDL set-up, the window or headless surface, the real-time frame loop,
// mouse/keyboard/window events turned into touches, keys, text and lifecycle calls.
class Host {
public:
    explicit Host(const HostOptions& options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host alive now, if any.
    static Host* current();

    // Starts SDL (video for a window; the software renderer for headless) and registers the
    // View factory. False with a message when the window cannot be created.
    bool init(std::string* error);

    // Creates the view if the game has not, then calls applicationDidFinishLaunching().
    bool launch(Application* application);

    // The real-time loop: runs until the window closes, Director::end() or requestQuit().
    // Frames are only drawn when something changed; an idle screen waits for events.
    int run();

    // Handles pending window events (no-op headless). False once a quit was asked for.
    bool pumpEvents();
    // One frame of dt seconds of game time: pending events, then Director::mainLoop(dt).
    void frame(float dt);

    void requestQuit() { quit_ = true; }
    bool isQuitRequested() const { return quit_; }

    // Lifecycle as the phone would send it (window minimise, `key background`).
    void enterBackground();
    void enterForeground();
    bool isInBackground() const { return background_; }

    View* getView() const;
    Size getWindowSize() const;  // pixels
    const HostOptions& options() const { return options_; }
    bool isHeadless() const { return options_.headless; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    HostOptions options_;
    Application* application_ = nullptr;
    bool quit_ = false;
    bool background_ = false;
};

// Language of the system locale (SDL_GetPreferredLocales, then LANG), "en" when unknown.
std::string systemLanguageCode();

}  // namespace engine
