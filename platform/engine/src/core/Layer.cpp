/*
 * Window-sized container nodes, and a variant that paints its content rectangle in one flat
 * colour. The colour lives in the node's own colour and opacity, so the values used by draw() are
 * those that Node::visit has already combined with the ancestors' tint. Every colour initialiser
 * ends in the three-argument initWithColor.
 */
#include "engine/Layer.h"

#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

Layer::Layer() = default;

bool Layer::init() {
    setAnchorPoint(Vec2::ZERO);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void Layer::describe(NodeInfo& info) const { info.kind = "Layer"; }

LayerColor::LayerColor() = default;

LayerColor* LayerColor::create(const Color4B& color) {
    LayerColor* layer = new LayerColor();
    return autoreleased(layer, layer->initWithColor(color));
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    LayerColor* layer = new LayerColor();
    return autoreleased(layer, layer->initWithColor(color, width, height));
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    // The alpha part becomes the node's opacity, so later setOpacity calls fade the fill.
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    // Must follow Layer::init, which sets the window size and would otherwise overwrite this one.
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }

void LayerColor::draw(Renderer& renderer, const AffineTransform& transform) {
    if (drawOpacity() == 0) return;
    const Size& s = getContentSize();
    renderer.drawSolidRect(transform, Rect(0.f, 0.f, s.width, s.height), Color4B(drawColor(), drawOpacity()));
}

void LayerColor::describe(NodeInfo& info) const { info.kind = "LayerColor"; }

}  // namespace engine
