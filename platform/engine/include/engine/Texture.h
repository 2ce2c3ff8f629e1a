#pragma once
// Pictures and named rectangles of them, with the caches that keep them for the process.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

// A picture in memory (RGBA). Backends upload it on first use. Pixel coordinates have their
// origin at the top-left corner of the picture.
class Texture2D : public Ref {
public:
    // Decodes PNG (or any format SDL_image reads) bytes; null when they are not a picture.
    static Texture2D* createWithImageData(const std::vector<unsigned char>& bytes, const std::string& name);
    // Straight RGBA8 pixels, row by row from the top.
    static Texture2D* createWithRGBA(const unsigned char* pixels, int width, int height, const std::string& name);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return Size(float(width_), float(height_)); }
    const std::string& getName() const { return name_; }
    // RGBA value of one pixel (tests, hit checks).
    Color4B getPixel(int x, int y) const;
    // Every pixel fully opaque (found when the picture is decoded): the backends draw it
    // without blending when its tint is opaque too.
    bool isOpaque() const { return opaque_; }

    ~Texture2D() override;

    // Backend use: takes ownership of an SDL_Surface (converted to RGBA); null on failure.
    static Texture2D* createWithSurface(void* sdlSurface, const std::string& name);
    // Backend use: the decoded surface and a per-renderer cache of uploaded copies.
    void* nativeSurface() const { return surface_; }
    void* nativeTextureFor(void* sdlRenderer) const;
    static void forgetRenderer(void* sdlRenderer);

private:
    Texture2D() = default;
    void* surface_ = nullptr;  // SDL_Surface*, ABGR8888 byte order = RGBA in memory
    int width_ = 0;
    int height_ = 0;
    bool opaque_ = false;
    std::string name_;
    mutable std::vector<std::pair<void*, void*>> uploaded_;  // (renderer, texture)
};

// Textures by full path (FileUtils); each file is decoded once.
class TextureCache {
public:
    static TextureCache* getInstance();
    static void destroyInstance();

    // Null when the file is absent or not a picture (no log).
    Texture2D* addImage(const std::string& file);
    std::size_t count() const { return textures_.size(); }

private:
    std::map<std::string, RefPtr<Texture2D>> textures_;
};

// A rectangle of a texture (pixels, top-left origin) with the name it is known by.
class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(const std::string& file);  // the whole picture; null when missing
    static SpriteFrame* create(const std::string& file, const Rect& rectPixels);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectPixels);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectPixels, const std::string& name);

    Texture2D* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    Size getOriginalSize() const { return rect_.size; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

private:
    SpriteFrame() = default;
    RefPtr<Texture2D> texture_;
    Rect rect_;
    std::string name_;
};

// Frames by name for the life of the process.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;  // null when absent (no log)
    bool isSpriteFrameInCache(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    std::size_t count() const { return frames_.size(); }

private:
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
};

}  // namespace engine
