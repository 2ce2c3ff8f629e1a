/*
 * Keeps image pixels in memory as RGBA32 surfaces and uploads them to a renderer the first time
 * that renderer asks. The creation paths meet in createWithSurface, which settles the pixel
 * format, checks opacity and enters the texture in the live set. TextureCache turns file names
 * into shared textures through FileUtils, SpriteFrame pairs a texture with a pixel rectangle, and
 * SpriteFrameCache finds frames by name. forgetRenderer must run before a renderer is destroyed,
 * because live textures still hold handles that belong to it.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <set>

#include "engine/FileUtils.h"
#include "engine/Texture.h"

namespace engine {

namespace {
// Holds each texture from createWithSurface until its destructor removes it, so that
// forgetRenderer can reach them all. The pointers are plain and keep nothing alive.
std::set<Texture2D*>& liveTextures() {
    static std::set<Texture2D*> textures;
    return textures;
}

// True when no pixel of an RGBA32 surface lets anything through.
bool allOpaque(SDL_Surface* surface) {
    // Pixels that cannot be locked cannot be checked, so such a surface is reported as not opaque.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    bool opaque = true;
    for (int y = 0; y < surface->h && opaque; ++y) {
        // Rows start pitch bytes apart, which may be more than width * 4. Alpha is the fourth byte
        // of a pixel, so for x = 2 it is byte 11 of the row.
        const auto* row = static_cast<const unsigned char*>(surface->pixels) + size_t(y) * surface->pitch;
        for (int x = 0; x < surface->w; ++x)
            if (row[size_t(x) * 4 + 3] != 255) {
                opaque = false;
                break;
            }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return opaque;
}

void ensureImageInit() {
    static bool done = false;
    if (!done) {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        done = true;
    }
}
}  // namespace

// --- Texture2D ----------------------------------------------------------------------------

Texture2D* Texture2D::createWithSurface(void* sdlSurface, const std::string& name) {
    // Takes ownership of the surface: it is either freed after conversion or kept until the
    // destructor. The caller must not free or use it afterwards, even when the result is null.
    auto* surface = static_cast<SDL_Surface*>(sdlSurface);
    if (!surface) return nullptr;
    // RGBA32 means the bytes lie in memory as R, G, B, A on any endianness. allOpaque and getPixel
    // index bytes on that assumption.
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        surface = rgba;
        if (!surface) return nullptr;
    }
    auto* t = new Texture2D();
    t->surface_ = surface;
    t->width_ = surface->w;
    t->height_ = surface->h;
    t->opaque_ = allOpaque(surface);
    t->name_ = name;
    liveTextures().insert(t);
    return autoreleased(t);
}

Texture2D* Texture2D::createWithImageData(const std::vector<unsigned char>& bytes, const std::string& name) {
    if (bytes.empty()) return nullptr;
    ensureImageInit();
    // The stream reads straight from the vector without copying it. Decoding ends before this
    // method returns, so the vector need not live longer than the call.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    // The 1 tells SDL_image to close the stream itself, on failure as well.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return nullptr;
    return createWithSurface(loaded, name);
}

// The source must hold width * height * 4 bytes with no padding between rows. It is copied, so the
// caller keeps its buffer.
Texture2D* Texture2D::createWithRGBA(const unsigned char* pixels, int width, int height, const std::string& name) {
    if (!pixels || width <= 0 || height <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    // Copying goes row by row because the surface may pad its rows. With width 3, source row 1 is
    // bytes 12 to 23, while its destination starts at pitch.
    for (int y = 0; y < height; ++y)
        std::copy(pixels + size_t(y) * width * 4, pixels + size_t(y + 1) * width * 4,
                  static_cast<unsigned char*>(s->pixels) + size_t(y) * s->pitch);
    SDL_UnlockSurface(s);
    return createWithSurface(s, name);
}

Texture2D::~Texture2D() {
    // Uploads are destroyed here through their renderers, so each renderer still listed must exist
    // at this point.
    for (auto& up : uploaded_) SDL_DestroyTexture(static_cast<SDL_Texture*>(up.second));
    uploaded_.clear();
    if (surface_) SDL_FreeSurface(static_cast<SDL_Surface*>(surface_));
    liveTextures().erase(this);
}

Color4B Texture2D::getPixel(int x, int y) const {
    auto* s = static_cast<SDL_Surface*>(surface_);
    // Coordinates outside the image, or a missing surface, read as transparent black.
    if (!s || x < 0 || y < 0 || x >= width_ || y >= height_) return Color4B(0, 0, 0, 0);
    const auto* p = static_cast<const unsigned char*>(s->pixels) + size_t(y) * s->pitch + size_t(x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

// Returns the upload for this renderer, creating it on first use. The texture keeps ownership of
// the handle, so callers must not destroy it, and it becomes invalid after forgetRenderer or the
// destructor.
void* Texture2D::nativeTextureFor(void* sdlRenderer) const {
    for (auto& up : uploaded_)
        if (up.first == sdlRenderer) return up.second;
    auto* renderer = static_cast<SDL_Renderer*>(sdlRenderer);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, static_cast<SDL_Surface*>(surface_));
    // A failed upload is not remembered, so the next call tries again.
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    uploaded_.emplace_back(sdlRenderer, tex);
    return tex;
}

// Destroys the uploads made for one renderer across all live textures. The surfaces stay, so a
// texture can be uploaded again to another renderer.
void Texture2D::forgetRenderer(void* sdlRenderer) {
    for (Texture2D* t : liveTextures()) {
        auto& ups = t->uploaded_;
        for (auto it = ups.begin(); it != ups.end();) {
            if (it->first == sdlRenderer) {
                SDL_DestroyTexture(static_cast<SDL_Texture*>(it->second));
                // erase returns the element after the removed one, so only the other branch
                // advances the iterator.
                it = ups.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// --- TextureCache -------------------------------------------------------------------------

namespace {
TextureCache* g_textureCache = nullptr;
SpriteFrameCache* g_frameCache = nullptr;
}  // namespace

TextureCache* TextureCache::getInstance() {
    if (!g_textureCache) g_textureCache = new TextureCache();
    return g_textureCache;
}

void TextureCache::destroyInstance() {
    delete g_textureCache;
    g_textureCache = nullptr;
}

// Loads a file once and returns the same texture for later requests. Failures are not cached, so a
// file that appears later can still be loaded.
Texture2D* TextureCache::addImage(const std::string& file) {
    if (file.empty()) return nullptr;
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(file);
    if (path.empty()) return nullptr;
    // The key is the resolved path, so two names that lead to the same file share one texture. Its
    // name is the one used in the first request.
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second.get();
    std::vector<unsigned char> bytes;
    if (!files->getData(path, bytes)) return nullptr;
    Texture2D* t = Texture2D::createWithImageData(bytes, file);
    if (!t) return nullptr;
    textures_[path] = t;
    return t;
}

// --- SpriteFrame --------------------------------------------------------------------------

SpriteFrame* SpriteFrame::create(const std::string& file) {
    Texture2D* t = TextureCache::getInstance()->addImage(file);
    if (!t) return nullptr;
    return createWithTexture(t, Rect(0.f, 0.f, float(t->getPixelsWide()), float(t->getPixelsHigh())), file);
}

SpriteFrame* SpriteFrame::create(const std::string& file, const Rect& rectPixels) {
    Texture2D* t = TextureCache::getInstance()->addImage(file);
    if (!t) return nullptr;
    return createWithTexture(t, rectPixels, file);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectPixels) {
    // The name argument is evaluated before the callee can test for null, so the texture has to be
    // checked here too.
    return createWithTexture(texture, rectPixels, texture ? texture->getName() : std::string());
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectPixels, const std::string& name) {
    if (!texture) return nullptr;
    auto* f = new SpriteFrame();
    f->texture_ = texture;
    f->rect_ = rectPixels;
    f->name_ = name;
    return autoreleased(f);
}

// --- SpriteFrameCache ---------------------------------------------------------------------

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!g_frameCache) g_frameCache = new SpriteFrameCache();
    return g_frameCache;
}

void SpriteFrameCache::destroyInstance() {
    delete g_frameCache;
    g_frameCache = nullptr;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    // A frame already stored under this name is replaced.
    frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

bool SpriteFrameCache::isSpriteFrameInCache(const std::string& name) const { return frames_.count(name) != 0; }

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

}  // namespace engine
