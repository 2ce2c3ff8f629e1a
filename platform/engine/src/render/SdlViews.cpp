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
    SDL_Renderer* sdl = nullptr;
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

// Software renderers blit upright rectangles much faster than they fill triangles; the
// result is the same picture.
template <class ToPixel>
bool blitAxisAligned(SDL_Renderer* sdl, Batch& batch, const DrawCommand& c, SDL_Texture* tex, ToPixel toPixel) {
    const Vec2* p = c.position;
    const bool upright = p[0].y == p[1].y && p[2].y == p[3].y && p[0].x == p[3].x && p[1].x == p[2].x;
    if (!upright) return false;
    for (int i = 1; i < 4; ++i)
        if (c.color[i] != c.color[0]) return false;
    const SDL_FPoint a = toPixel(p[3]);  // top-left corner of the quad's own rectangle
    const SDL_FPoint b = toPixel(p[1]);
    SDL_FRect dst{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    if (dst.w <= 0.f || dst.h <= 0.f) return true;
    batch.flush();
    const Color4B& col = c.color[0];
    if (!tex) {
        SDL_SetRenderDrawColor(sdl, col.r, col.g, col.b, col.a);
        SDL_RenderFillRectF(sdl, &dst);
        return true;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    const Vec2& t0 = c.texCoord[3];
    const Vec2& t2 = c.texCoord[1];
    const float u0 = std::min(t0.x, t2.x), u1 = std::max(t0.x, t2.x);
    const float v0 = std::min(t0.y, t2.y), v1 = std::max(t0.y, t2.y);
    SDL_Rect src{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(v0 * th)),
                 static_cast<int>(std::lround((u1 - u0) * tw)), static_cast<int>(std::lround((v1 - v0) * th))};
    if (src.w <= 0 || src.h <= 0) return true;
    int flip = SDL_FLIP_NONE;
    if ((b.x < a.x) != (t2.x < t0.x)) flip |= SDL_FLIP_HORIZONTAL;
    if ((b.y < a.y) != (t2.y < t0.y)) flip |= SDL_FLIP_VERTICAL;
    SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex, col.a);
    SDL_RenderCopyExF(sdl, tex, &src, &dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    return true;
}

}  // namespace

void playDrawList(SDL_Renderer* sdl, const View& view, const Renderer& list, bool preferBlits) {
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

    Batch batch;
    batch.sdl = sdl;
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
                if (preferBlits && blitAxisAligned(sdl, batch, c, tex, toPixel)) break;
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
    playDrawList(renderer_, *this, renderer, true);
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
    if (!v->renderer_) {
        v->renderer_ = SDL_CreateRenderer(v->window_, -1, SDL_RENDERER_SOFTWARE);
        v->software_ = true;
    }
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
    playDrawList(renderer_, *this, renderer, software_);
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
