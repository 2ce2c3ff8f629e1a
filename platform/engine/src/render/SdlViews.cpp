#include <SDL.h>
#include <SDL_image.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "render/Backends.h"

namespace engine {

namespace {

// Blending reads every pixel it covers: a quad that hides all it covers (an opaque tint and,
// for a picture, no pixel that lets anything through) is drawn without, to the same pixels.
SDL_BlendMode blendModeFor(const DrawCommand& c) {
    if (c.type == DrawCommand::Type::TexturedQuad && !c.texture->isOpaque()) return SDL_BLENDMODE_BLEND;
    for (const Color4B& col : c.color)
        if (col.a != 255) return SDL_BLENDMODE_BLEND;
    return SDL_BLENDMODE_NONE;
}

// The renderer's blend mode for fills and untextured geometry, set only when it changes.
struct DrawMode {
    SDL_Renderer* sdl = nullptr;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    void set(SDL_BlendMode wanted) {
        if (wanted == mode) return;
        SDL_SetRenderDrawBlendMode(sdl, wanted);
        mode = wanted;
    }
};

// SDL takes the blend mode of a draw call when the call is made: a texture's mode is set right
// before each call that uses it.
void useTexture(SDL_Texture* texture, SDL_BlendMode mode, DrawMode& drawMode) {
    if (texture) SDL_SetTextureBlendMode(texture, mode);
    else drawMode.set(mode);
}

// Quads with one texture and one blend mode go to SDL in one geometry call.
struct Batch {
    SDL_Renderer* sdl = nullptr;
    DrawMode* drawMode = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    void flush() {
        if (!vertices.empty()) {
            useTexture(texture, mode, *drawMode);
            SDL_RenderGeometry(sdl, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                               static_cast<int>(indices.size()));
        }
        vertices.clear();
        indices.clear();
    }
};

// Window pixels are whole: an edge in window space goes to the nearest pixel boundary, the
// same way for every quad and clip, so two quads that share an edge in design space share it
// on screen too (no gap row, no doubled row) whatever the window's scale. Neighbours often
// reach a shared edge through different sums (each sprite's own offset), which differ in the
// last bits; an edge that falls right on a half pixel (common: cells of 75 px from 22.5) would
// then round up for one quad and down for the other. Edges are first brought to 1/64 pixel,
// far coarser than those errors and far finer than anything visible.
float snapEdge(float v) {
    const double settled = std::round(double(v) * 64.0) / 64.0;
    return static_cast<float>(std::floor(settled + 0.5));
}

// Snaps the two edges of one axis; a quad thinner than a pixel that would vanish keeps the
// one pixel its centre falls in (thin rules and rims stay visible at small scales).
void snapSpan(float a, float b, float& lo, float& hi) {
    if (a > b) std::swap(a, b);
    lo = snapEdge(a);
    hi = snapEdge(b);
    if (lo == hi && b > a) {
        lo = std::floor((a + b) * 0.5f);
        hi = lo + 1.f;
    }
}

SDL_Rect pixelClip(const View& view, const Rect& world) {
    // World (design, y up) → window pixels (y down), limited to the design rectangle.
    Vec2 a = view.convertDesignToPixel(Vec2(world.getMinX(), world.getMaxY()));
    Vec2 b = view.convertDesignToPixel(Vec2(world.getMaxX(), world.getMinY()));
    const Rect vp = view.getViewportRect();
    float x0 = snapEdge(std::max(a.x, vp.getMinX())), y0 = snapEdge(std::max(a.y, vp.getMinY()));
    float x1 = snapEdge(std::min(b.x, vp.getMaxX())), y1 = snapEdge(std::min(b.y, vp.getMaxY()));
    SDL_Rect r;
    r.x = static_cast<int>(x0);
    r.y = static_cast<int>(y0);
    r.w = std::max(0, static_cast<int>(x1) - r.x);
    r.h = std::max(0, static_cast<int>(y1) - r.y);
    return r;
}

SDL_Rect viewportClip(const View& view) {
    const Rect vp = view.getViewportRect();
    SDL_Rect r;
    r.x = static_cast<int>(snapEdge(vp.getMinX()));
    r.y = static_cast<int>(snapEdge(vp.getMinY()));
    r.w = static_cast<int>(snapEdge(vp.getMaxX())) - r.x;
    r.h = static_cast<int>(snapEdge(vp.getMaxY())) - r.y;
    return r;
}

// A quad in window pixels. Upright quads (sides along the axes, the usual case) have their
// corners on whole pixels; others keep exact positions for the triangle rasteriser.
struct PixelQuad {
    SDL_FPoint corner[4];
    bool upright = false;
    SDL_FRect rect{0.f, 0.f, 0.f, 0.f};  // upright only: the snapped rectangle
};

template <class ToPixel>
PixelQuad toPixelQuad(const DrawCommand& c, ToPixel toPixel) {
    PixelQuad q;
    for (int i = 0; i < 4; ++i) q.corner[i] = toPixel(c.position[i]);
    const SDL_FPoint* p = q.corner;
    // Corners 0-1 and 2-3 are the quad's bottom and top sides, 0-3 and 1-2 its left and right.
    // A turn by 180 degrees leaves a skew in the last bits (the sine of pi is not 0 in floats):
    // corners that far apart still make an upright quad.
    auto same = [](float a, float b) { return std::fabs(a - b) < 1.f / 256.f; };
    const bool sidesHorizontal =
        same(p[0].y, p[1].y) && same(p[2].y, p[3].y) && same(p[0].x, p[3].x) && same(p[1].x, p[2].x);
    const bool sidesVertical =
        same(p[0].x, p[1].x) && same(p[2].x, p[3].x) && same(p[0].y, p[3].y) && same(p[1].y, p[2].y);
    if (!sidesHorizontal && !sidesVertical) return q;
    q.upright = true;
    float x0, x1, y0, y1;
    snapSpan(p[0].x, p[2].x, x0, x1);
    snapSpan(p[0].y, p[2].y, y0, y1);
    q.rect = SDL_FRect{x0, y0, x1 - x0, y1 - y0};
    // Each corner moves to the snapped edge on its own side, so flips and quarter turns stay.
    const float midX = (p[0].x + p[2].x) * 0.5f, midY = (p[0].y + p[2].y) * 0.5f;
    for (auto& v : q.corner) {
        v.x = v.x < midX ? x0 : v.x > midX ? x1 : v.x;
        v.y = v.y < midY ? y0 : v.y > midY ? y1 : v.y;
    }
    return q;
}

// How a picture lies in an upright quad: turned by a quarter or not, and mirrored how.
struct Placement {
    bool quarterTurn = false;
    int flip = SDL_FLIP_NONE;  // for pictures that are not turned by a quarter
};

// Finds the placement from where the picture's rows and columns run on screen: `right` is
// the screen direction in which texture u grows, `down` the one in which v grows. False when
// the texture rectangle does not follow the quad's sides.
bool placementOf(const DrawCommand& c, const PixelQuad& q, Placement& out) {
    const Vec2* t = c.texCoord;
    const SDL_FPoint* p = q.corner;
    // Corner 3 and its two neighbours in the cycle 0-1-2-3: one side carries u, the other v.
    auto along = [&](int k, float& du, float& dv, SDL_FPoint& screen) {
        du = t[k].x - t[3].x;
        dv = t[k].y - t[3].y;
        screen = SDL_FPoint{p[k].x - p[3].x, p[k].y - p[3].y};
    };
    float du2, dv2, du0, dv0;
    SDL_FPoint s2, s0;
    along(2, du2, dv2, s2);
    along(0, du0, dv0, s0);
    SDL_FPoint right, down;
    float signU, signV;
    if (du2 != 0.f && dv2 == 0.f && du0 == 0.f && dv0 != 0.f) {
        right = s2, signU = du2 > 0.f ? 1.f : -1.f;
        down = s0, signV = dv0 > 0.f ? 1.f : -1.f;
    } else if (du0 != 0.f && dv0 == 0.f && du2 == 0.f && dv2 != 0.f) {
        right = s0, signU = du0 > 0.f ? 1.f : -1.f;
        down = s2, signV = dv2 > 0.f ? 1.f : -1.f;
    } else {
        return false;
    }
    right = SDL_FPoint{right.x * signU, right.y * signU};
    down = SDL_FPoint{down.x * signV, down.y * signV};
    if (right.y == 0.f && down.x == 0.f && right.x != 0.f && down.y != 0.f) {
        out.quarterTurn = false;
        out.flip = (right.x < 0.f ? SDL_FLIP_HORIZONTAL : 0) | (down.y < 0.f ? SDL_FLIP_VERTICAL : 0);
        return true;
    }
    if (right.x == 0.f && down.y == 0.f && right.y != 0.f && down.x != 0.f) {
        out.quarterTurn = true;
        return true;
    }
    return false;
}

// Software renderers blit upright rectangles much faster than they fill triangles; the
// result is the same picture. A quarter-turned picture cannot be blitted exactly (SDL turns
// about a centre that may fall between pixels), and SDL's software renderer takes two
// triangles of one call that make a rectangle for a blit that can only mirror: such a quad
// is filled as two separate triangles instead.
bool blitAxisAligned(SDL_Renderer* sdl, Batch& batch, const DrawCommand& c, const PixelQuad& q, SDL_Texture* tex,
                     SDL_BlendMode mode) {
    if (!q.upright) return false;
    for (int i = 1; i < 4; ++i)
        if (c.color[i] != c.color[0]) return false;
    const SDL_FRect& box = q.rect;
    const Color4B& col = c.color[0];
    if (!tex) {
        if (box.w <= 0.f || box.h <= 0.f) return true;
        batch.flush();
        batch.drawMode->set(mode);
        SDL_SetRenderDrawColor(sdl, col.r, col.g, col.b, col.a);
        SDL_RenderFillRectF(sdl, &box);
        return true;
    }
    Placement placement;
    if (!placementOf(c, q, placement)) return false;
    if (box.w <= 0.f || box.h <= 0.f) return true;
    if (placement.quarterTurn) {
        batch.flush();
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = SDL_Vertex{q.corner[i], SDL_Color{col.r, col.g, col.b, col.a},
                              SDL_FPoint{c.texCoord[i].x, c.texCoord[i].y}};
        const SDL_Vertex first[3] = {v[0], v[1], v[2]}, second[3] = {v[0], v[2], v[3]};
        SDL_SetTextureBlendMode(tex, mode);
        SDL_RenderGeometry(sdl, tex, first, 3, nullptr, 0);
        SDL_RenderGeometry(sdl, tex, second, 3, nullptr, 0);
        return true;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    float u0 = c.texCoord[0].x, u1 = u0, v0 = c.texCoord[0].y, v1 = v0;
    for (const Vec2& t : c.texCoord) {
        u0 = std::min(u0, t.x), u1 = std::max(u1, t.x);
        v0 = std::min(v0, t.y), v1 = std::max(v1, t.y);
    }
    // Source edges round on their own too, so neighbouring pieces of a picture neither
    // overlap nor skip a texel. Coordinates outside the picture (or not numbers) stop at its
    // border.
    auto texel = [](float t, int size) {
        const float v = snapEdge(t * float(size));
        return v >= 0.f ? (v <= float(size) ? static_cast<int>(v) : size) : 0;
    };
    SDL_Rect src{texel(u0, tw), texel(v0, th), 0, 0};
    src.w = texel(u1, tw) - src.x;
    src.h = texel(v1, th) - src.y;
    if (src.w <= 0 || src.h <= 0) return true;
    batch.flush();
    SDL_SetTextureBlendMode(tex, mode);
    SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex, col.a);
    SDL_RenderCopyExF(sdl, tex, &src, &box, 0.0, nullptr, static_cast<SDL_RendererFlip>(placement.flip));
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    return true;
}

// A background the view lets reach over the letterbox bars: an untextured upright quad of one
// colour that covers the whole design rectangle.
bool coversDesign(const DrawCommand& c, const PixelQuad& q, const SDL_Rect& design) {
    if (c.type != DrawCommand::Type::SolidQuad || !q.upright) return false;
    for (int i = 1; i < 4; ++i)
        if (c.color[i] != c.color[0]) return false;
    return q.rect.x <= float(design.x) && q.rect.y <= float(design.y) && q.rect.x + q.rect.w >= float(design.x + design.w) &&
           q.rect.y + q.rect.h >= float(design.y + design.h);
}

}  // namespace

void playDrawList(SDL_Renderer* sdl, const View& view, const Renderer& list, bool preferBlits) {
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    // Nothing is drawn on the letterbox bars, but for backgrounds when the view lets them.
    const SDL_Rect base = viewportClip(view);
    const bool backgroundOverBars = view.isBackgroundOverBars();
    bool clippedToDesign = true;
    SDL_RenderSetClipRect(sdl, &base);

    const float sx = view.getScaleX(), sy = view.getScaleY();
    const Rect vp = view.getViewportRect();
    const Size design = view.getDesignResolutionSize().width > 0.f ? view.getDesignResolutionSize() : view.getFrameSize();
    auto toPixel = [&](const Vec2& p) {
        return SDL_FPoint{vp.origin.x + p.x * sx, vp.origin.y + (design.height - p.y) * sy};
    };

    DrawMode drawMode;
    drawMode.sdl = sdl;
    Batch batch;
    batch.sdl = sdl;
    batch.drawMode = &drawMode;
    for (const DrawCommand& c : list.commands()) {
        switch (c.type) {
            case DrawCommand::Type::PushClip: {
                batch.flush();
                SDL_Rect r = pixelClip(view, c.clip);
                SDL_RenderSetClipRect(sdl, &r);
                clippedToDesign = false;
                break;
            }
            case DrawCommand::Type::PopClip: {
                batch.flush();
                clippedToDesign = c.clip.size.width < 0.f;
                if (clippedToDesign) {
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
                const PixelQuad q = toPixelQuad(c, toPixel);
                if (backgroundOverBars && clippedToDesign && coversDesign(c, q, base)) {
                    batch.flush();
                    drawMode.set(blendModeFor(c));
                    const Color4B& col = c.color[0];
                    SDL_SetRenderDrawColor(sdl, col.r, col.g, col.b, col.a);
                    SDL_RenderSetClipRect(sdl, nullptr);
                    SDL_RenderFillRect(sdl, nullptr);
                    SDL_RenderSetClipRect(sdl, &base);
                    break;
                }
                // Upright quads wholly off the design rectangle are left out; this also keeps
                // far-off coordinates away from SDL's integer rectangles.
                if (q.upright && !(q.rect.x < float(base.x + base.w) && q.rect.x + q.rect.w > float(base.x) &&
                                   q.rect.y < float(base.y + base.h) && q.rect.y + q.rect.h > float(base.y)))
                    break;
                const SDL_BlendMode mode = blendModeFor(c);
                if (preferBlits && blitAxisAligned(sdl, batch, c, q, tex, mode)) break;
                if (tex != batch.texture || mode != batch.mode) {
                    batch.flush();
                    batch.texture = tex;
                    batch.mode = mode;
                }
                const int first = static_cast<int>(batch.vertices.size());
                for (int i = 0; i < 4; ++i) {
                    SDL_Vertex v;
                    v.position = q.corner[i];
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
    return autoreleased(v);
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

namespace {

// A GPU shows itself as a device node; without one the OpenGL that SDL would get is Mesa's
// software rasteriser, which costs some 80 MB of libraries and a thread per core to draw what
// SDL's own software renderer draws with none.
bool gpuDevicePresent() {
#ifdef __linux__
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec);
#else
    return true;
#endif
}

bool softwareGlForced() {
    const char* v = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
    return v && *v && SDL_strcmp(v, "0") != 0 && SDL_strcasecmp(v, "false") != 0;
}

// The accelerated renderer drawing through a software OpenGL after all (a virtual display, a
// GPU the driver cannot use): its GL_RENDERER string names the rasteriser.
bool drawsThroughSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = getString ? getString(GL_RENDERER) : nullptr;
    if (!name) return false;
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (text.find(soft) != std::string::npos) return true;
    return false;
}

// SDL's software renderer straight on the window's own pixels: without the hint SDL would
// back the window surface with a texture of an accelerated renderer, OpenGL again.
SDL_Renderer* createSoftwareRenderer(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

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
    // A renderer asked for by name (SDL_RENDER_DRIVER) is SDL's business; otherwise a GPU gets
    // acceleration and a machine without one the software renderer.
    const char* asked = SDL_getenv("SDL_RENDER_DRIVER");
    const bool chosen = asked && *asked;
    if (!chosen && (!gpuDevicePresent() || softwareGlForced())) {
        v->renderer_ = createSoftwareRenderer(v->window_);
    } else {
        v->renderer_ = SDL_CreateRenderer(v->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (v->renderer_ && !chosen && drawsThroughSoftwareGl(v->renderer_)) {
            SDL_DestroyRenderer(v->renderer_);
            v->renderer_ = createSoftwareRenderer(v->window_);
        }
    }
    if (!v->renderer_) v->renderer_ = createSoftwareRenderer(v->window_);
    if (!v->renderer_) {
        if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
        delete v;
        return nullptr;
    }
    // The software renderer gets blits, as the headless target does, because its triangle
    // filler places edges differently from its blitter.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(v->renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) v->software_ = true;
    v->refreshFrameSize();
    return autoreleased(v);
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
