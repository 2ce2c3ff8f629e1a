#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render/Backends.h"

namespace engine {

namespace {

struct Batch {
    SDL_Renderer* sdl;
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    void flush() {
        if (!vertices.empty())
            SDL_RenderGeometry(sdl, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                               static_cast<int>(indices.size()));
        vertices.clear();
        indices.clear();
    }
};

SDL_Rect pixelClip(const View& view, const Rect& world) {
    // World (design, y up) → window pixels (y down), limited to the design rectangle.
    Vec2 a = view.convertDesignToPixel(Vec2(world.getMinX(), world.getMaxY()));
    Vec2 b = view.convertDesignToPixel(Vec2(world.getMaxX(), world.getMinY()));
    const Rect vp = view.getViewportRect();
    float x0 = std::max(a.x, vp.getMinX()), y0 = std::max(a.y, vp.getMinY());
    float x1 = std::min(b.x, vp.getMaxX()), y1 = std::min(b.y, vp.getMaxY());
    SDL_Rect r;
    r.x = static_cast<int>(std::floor(x0));
    r.y = static_cast<int>(std::floor(y0));
    r.w = std::max(0, static_cast<int>(std::ceil(x1)) - r.x);
    r.h = std::max(0, static_cast<int>(std::ceil(y1)) - r.y);
    return r;
}

SDL_Rect viewportClip(const View& view) {
    const Rect vp = view.getViewportRect();
    SDL_Rect r;
    r.x = static_cast<int>(std::lround(vp.getMinX()));
    r.y = static_cast<int>(std::lround(vp.getMinY()));
    r.w = static_cast<int>(std::lround(vp.size.width));
    r.h = static_cast<int>(std::lround(vp.size.height));
    return r;
}

}  // namespace

void playDrawList(SDL_Renderer* sdl, const View& view, const Renderer& list) {
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    // Nothing is drawn on the letterbox bars.
    const SDL_Rect base = viewportClip(view);
    SDL_RenderSetClipRect(sdl, &base);

    const float sx = view.getScaleX(), sy = view.getScaleY();
    const Rect vp = view.getViewportRect();
    const Size design = view.getDesignResolutionSize().width > 0.f ? view.getDesignResolutionSize() : view.getFrameSize();
    auto toPixel = [&](const Vec2& p) {
        return SDL_FPoint{vp.origin.x + p.x * sx, vp.origin.y + (design.height - p.y) * sy};
    };

    Batch batch{sdl};
    for (const DrawCommand& c : list.commands()) {
        switch (c.type) {
            case DrawCommand::Type::PushClip: {
                batch.flush();
                SDL_Rect r = pixelClip(view, c.clip);
                SDL_RenderSetClipRect(sdl, &r);
                break;
            }
            case DrawCommand::Type::PopClip: {
                batch.flush();
                if (c.clip.size.width < 0.f) {
                    SDL_RenderSetClipRect(sdl, &base);
                } else {
                    SDL_Rect r = pixelClip(view, c.clip);
                    SDL_RenderSetClipRect(sdl, &r);
                }
                break;
            }
            case DrawCommand::Type::TexturedQuad:
            case DrawCommand::Type::SolidQuad: {
                SDL_Texture* tex = nullptr;
                if (c.type == DrawCommand::Type::TexturedQuad) {
                    if (!c.texture) break;
                    tex = static_cast<SDL_Texture*>(c.texture->nativeTextureFor(sdl));
                    if (!tex) break;
                }
                if (tex != batch.texture) {
                    batch.flush();
                    batch.texture = tex;
                }
                const int first = static_cast<int>(batch.vertices.size());
                for (int i = 0; i < 4; ++i) {
                    SDL_Vertex v;
                    v.position = toPixel(c.position[i]);
                    v.color = SDL_Color{c.color[i].r, c.color[i].g, c.color[i].b, c.color[i].a};
                    v.tex_coord = SDL_FPoint{c.texCoord[i].x, c.texCoord[i].y};
                    batch.vertices.push_back(v);
                }
                const int quad[6] = {0, 1, 2, 0, 2, 3};
                for (int k : quad) batch.indices.push_back(first + k);
                break;
            }
        }
    }
    batch.flush();
    SDL_RenderSetClipRect(sdl, nullptr);
}

// --- headless -----------------------------------------------------------------------------

HeadlessView* HeadlessView::create(const std::string& title, int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error) *error = "bad surface size";
        return nullptr;
    }
    auto* v = new HeadlessView(title);
    v->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (v->surface_) v->renderer_ = SDL_CreateSoftwareRenderer(v->surface_);
    if (!v->renderer_) {
        if (error) *error = std::string("cannot create the software renderer: ") + SDL_GetError();
        delete v;
        return nullptr;
    }
    v->setFrameSize(float(width), float(height));
    v->autorelease();
    return v;
}

HeadlessView::~HeadlessView() {
    if (renderer_) {
        Texture2D::forgetRenderer(renderer_);
        SDL_DestroyRenderer(renderer_);
    }
    if (surface_) SDL_FreeSurface(surface_);
}

void HeadlessView::present(const Renderer& renderer) {
    playDrawList(renderer_, *this, renderer);
    SDL_RenderPresent(renderer_);
}

bool HeadlessView::saveFrame(const std::string& pngFile, std::string* error) {
    SDL_RenderFlush(renderer_);
    if (IMG_SavePNG(surface_, pngFile.c_str()) != 0) {
        if (error) *error = std::string("cannot write the picture: ") + SDL_GetError();
        return false;
    }
    return true;
}

// --- window -------------------------------------------------------------------------------

WindowView* WindowView::create(const std::string& title, int width, int height, std::string* error) {
    auto* v = new WindowView(title);
    v->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!v->window_) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        delete v;
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    v->renderer_ = SDL_CreateRenderer(v->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!v->renderer_) v->renderer_ = SDL_CreateRenderer(v->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!v->renderer_) {
        if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
        delete v;
        return nullptr;
    }
    v->refreshFrameSize();
    v->autorelease();
    return v;
}

WindowView::~WindowView() {
    if (renderer_) {
        Texture2D::forgetRenderer(renderer_);
        SDL_DestroyRenderer(renderer_);
    }
    if (window_) SDL_DestroyWindow(window_);
}

void WindowView::refreshFrameSize() {
    int w = 0, h = 0;
    if (renderer_ && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) setFrameSize(float(w), float(h));
}

float WindowView::pixelsPerWindowPoint() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    return ww > 0 ? getFrameSize().width / float(ww) : 1.f;
}

void WindowView::present(const Renderer& renderer) {
    playDrawList(renderer_, *this, renderer);
    if (!captureFile_.empty()) {
        // Read back before presenting: the back buffer is undefined afterwards.
        captureOk_ = false;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            IMG_SavePNG(s, captureFile_.c_str()) == 0) {
            captureOk_ = true;
        } else {
            captureError_ = std::string("cannot write the picture: ") + SDL_GetError();
        }
        if (s) SDL_FreeSurface(s);
        captureFile_.clear();
    }
    SDL_RenderPresent(renderer_);
}

bool WindowView::saveFrame(const std::string& pngFile, std::string* error) {
    captureFile_ = pngFile;
    captureOk_ = false;
    captureError_ = "nothing was drawn";
    Director::getInstance()->renderNow();
    captureFile_.clear();
    if (!captureOk_ && error) *error = captureError_;
    return captureOk_;
}

}  // namespace engine
