#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Action;
class Renderer;
class Touch;

// What a node tells the automation tree about itself beyond the common fields.
struct NodeInfo {
    std::string kind = "Node";
    std::optional<std::string> text;     // labels, text boxes
    std::optional<std::string> picture;  // sprites: file or frame name
    std::optional<bool> enabled;         // menu items, menus
    std::vector<std::pair<std::string, double>> numbers;       // extra numeric fields
    std::vector<std::pair<std::string, std::string>> strings;  // extra text fields
};

class Node : public Ref {
public:
    ENGINE_CREATE_FUNC(Node)
    virtual bool init();
    ~Node() override;

    // --- tree -------------------------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // In drawing order: ascending z-order, insertion order among equal z.
    const std::vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);

    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    // A retained object that travels with the node.
    void setUserObject(Ref* object);

    // --- geometry ---------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const {
        return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }
    virtual void setScale(float scale);
    void setScale(float sx, float sy);
    virtual void setScaleX(float sx);
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    float getScale() const { return scaleX_; }  // meaningful when x and y scales agree
    // Degrees, clockwise positive.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    // A modal node (a dialog over the screen) hides everything drawn before it from the
    // keyboard: while it is shown, focus, Enter, Escape and bound keys reach only it and
    // what is drawn after it (see KeyboardFocus). Touches are the node's own business.
    void setModal(bool modal) { modal_ = modal; }
    bool isModal() const { return modal_; }

    // Bounding box of the content rectangle in the parent's space (scale, rotation included).
    Rect getBoundingBox() const;
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;  // relative to the anchor point

    // --- colour -----------------------------------------------------------------------
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    // The colour multiplied by the parent's displayed colour when the parent cascades.
    Color3B getDisplayedColor() const;
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    uint8_t getDisplayedOpacity() const;
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    // --- actions and schedules ---------------------------------------------------------
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    // interval 0: every frame. repeat: number of extra runs after the first (kRepeatForever).
    void schedule(std::function<void(float)> callback, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, unsigned int repeat, float delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // Stops and resumes this node's own actions, schedules and input listeners.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // --- lifecycle --------------------------------------------------------------------
    virtual void onEnter();
    virtual void onExit();
    // Stops actions and schedules of this node and its descendants.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- drawing and automation ---------------------------------------------------------
    // Emits draw commands for this node and its visible children.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld, const Color3B& parentColor,
                       uint8_t parentOpacity);
    // Emits this node's own commands; `transform` maps its local space to the world.
    virtual void draw(Renderer& renderer, const AffineTransform& transform);
    virtual void describe(NodeInfo& info) const;

    // Colour and opacity to draw with during draw() (set by visit()).
    const Color3B& drawColor() const { return drawColor_; }
    uint8_t drawOpacity() const { return drawOpacity_; }

    // Something visible changed: the next frame must be drawn.
    static void requestRedraw();

    static constexpr unsigned int kRepeatForever = 0xFFFFFFFEu;

protected:
    Node();
    // Called after the displayed colour/opacity of the node could have changed.
    virtual void onColorChanged() {}
    virtual void onContentSizeChanged() {}

private:
    void insertChild(Node* child);
    void detachChild(std::size_t index, bool cleanup);
    void invalidateTransform();

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    int localZOrder_ = 0;
    unsigned long orderOfArrival_ = 0;
    int tag_ = kInvalidTag;
    std::string name_;
    void* userData_ = nullptr;
    RefPtr<Ref> userObject_;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.f;
    float scaleY_ = 1.f;
    float rotation_ = 0.f;
    bool visible_ = true;
    bool modal_ = false;
    mutable bool transformDirty_ = true;
    mutable AffineTransform transform_;

    Color3B color_;
    uint8_t opacity_ = 255;
    bool cascadeColor_ = false;
    bool cascadeOpacity_ = false;
    Color3B drawColor_;
    uint8_t drawOpacity_ = 255;

    bool running_ = false;
    bool paused_ = false;
    bool updateScheduled_ = false;

    friend class Director;
};

}  // namespace engine
