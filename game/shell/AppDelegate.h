#pragma once
// The game's application object: the launch handler and the two lifecycle handlers.
#include "engine/Application.h"
#include "engine/Types.h"

class AppDelegate : public engine::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The design size for a window of that many pixels: portrait, at least 640 × 1136,
    // with the window's own aspect ratio so that the whole window is used; a window wider
    // than it is tall gets 640 × 1136, shown centred with the background beside it.
    static engine::Size DesignSizeForFrame(const engine::Size& frame);
};
