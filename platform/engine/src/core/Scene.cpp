/*
 * Sets up a window-sized node whose anchor is its own origin, not its middle.
 */
#include "engine/Scene.h"

#include "engine/Director.h"

namespace engine {

Scene::Scene() = default;

bool Scene::init() {
    setAnchorPoint(Vec2::ZERO);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void Scene::describe(NodeInfo& info) const { info.kind = "Scene"; }

}  // namespace engine
