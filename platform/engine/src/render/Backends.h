#pragma once
#include <string>

#include "engine/View.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;

namespace engine {

class Renderer;

// Plays a frame's draw list on an SDL renderer: letterbox bars black (or the background the
// view lets over them), the design rectangle mapped by the view's show-all scale, batched
// SDL_RenderGeometry calls.
// preferBlits: draw upright quads as blits (much faster on software renderers).
void playDrawList(SDL_Renderer* sdl, const View& view, const Renderer& list, bool preferBlits);

// The headless target: SDL's software renderer drawing into a surface.
class HeadlessView : public View {
public:
    static HeadlessView* create(const std::string& title, int width, int height, std::string* error);
    ~HeadlessView() override;
    void present(const Renderer& renderer) override;
    bool saveFrame(const std::string& pngFile, std::string* error) override;
    bool isHeadless() const override { return true; }
    SDL_Surface* surface() const { return surface_; }

private:
    explicit HeadlessView(const std::string& title) : View(title) {}
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// A desktop window with SDL's accelerated renderer (software when none is available).
class WindowView : public View {
public:
    static WindowView* create(const std::string& title, int width, int height, std::string* error);
    ~WindowView() override;
    void present(const Renderer& renderer) override;
    bool saveFrame(const std::string& pngFile, std::string* error) override;
    bool isHeadless() const override { return false; }
    SDL_Window* window() const { return window_; }
    // The drawable size may differ from the window size (high-DPI screens).
    void refreshFrameSize();
    float pixelsPerWindowPoint() const;

private:
    explicit WindowView(const std::string& title) : View(title) {}
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool software_ = false;
    std::string captureFile_;
    std::string captureError_;
    bool captureOk_ = false;
};

}  // namespace engine
