#pragma once
#include <functional>
#include <string>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Renderer;

// The surface the game is drawn on: a window or the headless target. Frame sizes are in
// pixels; everything the game sees is in design units.
class View : public Ref {
public:
    using Factory = std::function<View*(const std::string& title)>;

    // Asks the factory the host registered; null when there is none or it fails.
    static View* createWithTitle(const std::string& title);
    static void setFactory(Factory factory);

    Size getFrameSize() const { return frameSize_; }
    // The host reports a new window size; the design mapping follows.
    virtual void setFrameSize(float width, float height);

    // The design is shown whole: one scale for both axes, as large as the window allows, and
    // bars outside the design rectangle.
    void setDesignResolutionSize(float width, float height);
    Size getDesignResolutionSize() const { return designSize_; }

    // On: solid colour quads that cover the whole design rectangle (a screen's background,
    // a dialog's dimming) are drawn over the letterbox bars too, so the screen's own colour
    // reaches the window's edges. Off (the default): nothing is drawn on the bars, they stay black.
    void setBackgroundOverBars(bool on);
    bool isBackgroundOverBars() const { return backgroundOverBars_; }

    // Pixels per design unit.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Where the design rectangle lands in the window, in pixels (origin top-left, y down).
    Rect getViewportRect() const { return viewport_; }
    // Window pixel (y down) to design point (y up), and back.
    Vec2 convertPixelToDesign(const Vec2& pixel) const;
    Vec2 convertDesignToPixel(const Vec2& design) const;

    // Plays the frame's draw list and shows it.
    virtual void present(const Renderer& renderer) = 0;
    // Writes what the player sees now (the last presented frame) as a PNG file.
    virtual bool saveFrame(const std::string& pngFile, std::string* error) = 0;
    virtual bool isHeadless() const = 0;

protected:
    explicit View(const std::string& title);
    void updateMapping();

    std::string title_;
    Size frameSize_;
    Size designSize_;
    float scaleX_ = 1.f;
    float scaleY_ = 1.f;
    Rect viewport_;
    bool backgroundOverBars_ = false;
};

}  // namespace engine
