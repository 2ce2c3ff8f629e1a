#pragma once
#include <string>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace engine {

class Sprite : public Node {
public:
    ENGINE_CREATE_FUNC(Sprite)
    // Null when the picture is missing (no message).
    static Sprite* create(const std::string& file);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rectPixels);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    virtual bool initWithSpriteFrame(SpriteFrame* frame);

    // Shows the frame; the content size becomes the frame's size.
    virtual void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    // The frame shown now (a sprite made from a file shows a frame named after the file).
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    Texture2D* getTexture() const;
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    void describe(NodeInfo& info) const override;

protected:
    Sprite();
    RefPtr<SpriteFrame> frame_;
    Rect rect_;
    bool flipX_ = false;
    bool flipY_ = false;
};

// A nine-patch picture: corners keep their size, edges and centre stretch to the preferred
// size. Default insets are the middle third of each side. Colour and opacity cascade.
class Scale9Sprite : public Node {
public:
    ENGINE_CREATE_FUNC(Scale9Sprite)
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);

    void setSpriteFrame(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    void setPreferredSize(const Size& size) { setContentSize(size); }
    // The centre rectangle in frame pixels (origin top-left of the frame); Rect::ZERO = default.
    Rect getCapInsets() const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    void describe(NodeInfo& info) const override;

protected:
    Scale9Sprite();
    RefPtr<SpriteFrame> frame_;
    Rect insets_;  // ZERO: the middle third
};

}  // namespace engine
