#pragma once
#include "engine/Node.h"

namespace engine {

// A full-design-size container, anchored at its lower-left corner.
class Layer : public Node {
public:
    ENGINE_CREATE_FUNC(Layer)
    bool init() override;
    void describe(NodeInfo& info) const override;

protected:
    Layer();
};

// A layer filled with one colour; the colour's alpha is the layer's opacity.
class LayerColor : public Layer {
public:
    ENGINE_CREATE_FUNC(LayerColor)
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidthAndHeight(float width, float height);

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    void describe(NodeInfo& info) const override;

protected:
    LayerColor();
};

}  // namespace engine
