#pragma once
// Finding what a player sees and pressing it: nodes picked from the automation tree (by tag,
// text or picture) or held by the test, tapped at the centre of their box on screen. A tap on
// nothing, on something hidden or on one of several alike is a test failure, not a tap
// somewhere else.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Automation.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"

namespace testsupport {

using Pick = std::function<bool(const nlohmann::json&)>;

// Every node of a tree (Automation::tree() or describeNode()) that matches, in drawing order.
inline void Collect(const nlohmann::json& node, const Pick& pick, std::vector<nlohmann::json>& out) {
    if (pick(node)) out.push_back(node);
    if (node.contains("children"))
        for (const auto& child : node["children"]) Collect(child, pick, out);
}

inline std::vector<nlohmann::json> Find(const nlohmann::json& root, const Pick& pick) {
    std::vector<nlohmann::json> out;
    Collect(root, pick, out);
    return out;
}

// The world box [x, y, w, h] of a node of the tree, in design units.
inline engine::Rect BoxOf(const nlohmann::json& node) {
    const auto& b = node["box"];
    return engine::Rect(b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>());
}

inline engine::Vec2 CentreOf(const nlohmann::json& node) {
    const engine::Rect box = BoxOf(node);
    return engine::Vec2(box.getMidX(), box.getMidY());
}

// Some of the box lies on the design rectangle (a menu slid off to the side does not); a
// box of no size (a label without its font) has its point there.
inline bool OnScreen(const engine::Rect& box) {
    const engine::Size design = engine::Director::getInstance()->getWinSize();
    if (box.size.width <= 0.f || box.size.height <= 0.f)
        return box.getMinX() >= 0.f && box.getMinY() >= 0.f && box.getMinX() <= design.width &&
               box.getMinY() <= design.height;
    return box.getMaxX() > 0.f && box.getMaxY() > 0.f && box.getMinX() < design.width && box.getMinY() < design.height;
}

// The nodes that match and that a player can see: shown together with all their ancestors,
// and on screen.
inline void CollectShown(const nlohmann::json& node, const Pick& pick, std::vector<nlohmann::json>& out) {
    if (!node.value("visible", true)) return;
    if (pick(node) && OnScreen(BoxOf(node))) out.push_back(node);
    if (node.contains("children"))
        for (const auto& child : node["children"]) CollectShown(child, pick, out);
}

inline std::vector<nlohmann::json> ShownNodes(const nlohmann::json& tree, const Pick& pick) {
    std::vector<nlohmann::json> out;
    CollectShown(tree, pick, out);
    return out;
}

inline Pick WithText(const std::string& text) {
    return [text](const nlohmann::json& n) { return n.value("text", std::string()) == text; };
}

inline Pick WithPicture(const std::string& picture) {
    return [picture](const nlohmann::json& n) { return n.value("picture", std::string()) == picture; };
}

// The centre of a node of the running scene on screen now; a test failure (and nothing) when
// the node is missing, not on stage, hidden or off screen.
inline std::optional<engine::Vec2> ScreenCentre(const engine::Node* node) {
    if (!node) {
        ADD_FAILURE() << "no node to tap";
        return std::nullopt;
    }
    const engine::Node* top = node;
    for (const engine::Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) {
            ADD_FAILURE() << "the node to tap (tag " << node->getTag() << ") is hidden";
            return std::nullopt;
        }
        top = n;
    }
    if (top != engine::Director::getInstance()->getRunningScene()) {
        ADD_FAILURE() << "the node to tap (tag " << node->getTag() << ") is not on stage";
        return std::nullopt;
    }
    const engine::Size& size = node->getContentSize();
    const engine::Rect box = node->getNodeToWorldTransform().apply(engine::Rect(0.f, 0.f, size.width, size.height));
    if (!OnScreen(box)) {
        ADD_FAILURE() << "the node to tap (tag " << node->getTag() << ") is off screen";
        return std::nullopt;
    }
    return engine::Vec2(box.getMidX(), box.getMidY());
}

inline bool TapNode(engine::Automation& bot, const engine::Node* node) {
    const std::optional<engine::Vec2> centre = ScreenCentre(node);
    if (centre) bot.tap(centre->x, centre->y);
    return centre.has_value();
}

// Taps the one node on screen that matches (`what` names it in a failure).
inline bool TapShown(engine::Automation& bot, const Pick& pick, const std::string& what) {
    const std::vector<nlohmann::json> shown = ShownNodes(bot.tree(), pick);
    if (shown.size() != 1) {
        ADD_FAILURE() << shown.size() << " nodes on screen are " << what << " (one expected)";
        return false;
    }
    const engine::Vec2 centre = CentreOf(shown[0]);
    bot.tap(centre.x, centre.y);
    return true;
}

inline bool TapText(engine::Automation& bot, const std::string& text) {
    return TapShown(bot, WithText(text), "the text \"" + text + "\"");
}

inline bool TapPicture(engine::Automation& bot, const std::string& picture) {
    return TapShown(bot, WithPicture(picture), "the picture " + picture);
}

}  // namespace testsupport
