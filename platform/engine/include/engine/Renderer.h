#pragma once
#include <cstdint>
#include <vector>

#include "engine/Types.h"

namespace engine {

class Texture2D;

// One entry of the frame's draw list. Positions are in design units (world space); texture
// coordinates are normalised (0..1, v growing downwards as in the picture's rows).
struct DrawCommand {
    enum class Type { TexturedQuad, SolidQuad, PushClip, PopClip };
    Type type = Type::SolidQuad;
    Texture2D* texture = nullptr;  // kept alive by the renderer until the list is cleared
    Vec2 position[4];              // bottom-left, bottom-right, top-right, top-left
    Vec2 texCoord[4];
    Color4B color[4];
    // PushClip: world rectangle, already intersected with the outer clip. PopClip: the clip
    // that applies again (width < 0: none).
    Rect clip;
};

// Collects the draw commands of one frame; a backend plays them.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A picture rectangle (pixels of the texture, y down from its top) drawn over a local
    // rectangle (design units, y up) mapped by `transform` into world space.
    void drawTexture(Texture2D* texture, const Rect& textureRectPixels, const AffineTransform& transform,
                     const Rect& localRect, const Color4B& color);
    void drawSolidRect(const AffineTransform& transform, const Rect& localRect, const Color4B& color);
    void drawQuad(const DrawCommand& command);

    // Clips everything drawn until the matching pop to a world rectangle (nested clips intersect).
    void pushClip(const Rect& worldRect);
    void popClip();

    // Multiplies the alpha of everything drawn from now on (cross-fades).
    void setAlphaMultiplier(float factor) { alpha_ = factor; }
    float getAlphaMultiplier() const { return alpha_; }

    const std::vector<DrawCommand>& commands() const { return commands_; }
    void clear();

private:
    std::vector<DrawCommand> commands_;
    std::vector<Rect> clipStack_;
    float alpha_ = 1.f;
};

}  // namespace engine
