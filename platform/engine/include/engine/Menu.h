#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/KeyboardFocus.h"
#include "engine/Node.h"

namespace engine {

class EventListenerTouchOneByOne;
class SpriteFrame;
class Touch;
class Event;

// Something pressable in a Menu. The callback receives the item. The keyboard focus can rest
// on an item that has a callback while its menu takes input; bound keys press it (see
// KeyboardFocus): a back button binds KeyCode::BACK, a dialog's main button KeyCode::ENTER.
class MenuItem : public Node, public Focusable {
public:
    using Callback = std::function<void(Ref*)>;

    static MenuItem* create();
    static MenuItem* create(const Callback& callback);
    bool init() override;

    void setCallback(const Callback& callback) { callback_ = callback; }
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    // The bounding box in world space (what a touch must hit).
    Rect rect() const;
    // Items whose size follows their content take the content's current size.
    virtual void syncSize() {}

    void bindKey(KeyCode code);
    void unbindKey(KeyCode code);
    const std::vector<KeyCode>& getBoundKeys() const { return keys_; }

    // Focusable
    bool canTakeFocus() const override;
    bool canKeepFocus() const override;
    Rect focusRect() const override { return rect(); }
    void pressFocused() override { activate(); }
    bool isBoundToKey(KeyCode code) const override;

    void describe(NodeInfo& info) const override;

protected:
    MenuItem();
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
    std::vector<KeyCode> keys_;
};

// An item showing any node as its content (a label, a sprite, a nine-patch, another item).
// The content sits at the item's lower-left corner; the item is as large as the content.
// Pressing zooms the item to 1.2 times its scale over 0.1 s; releasing zooms back.
// While disabled the content shows the disabled colour; otherwise the item's own colour
// cascades to it.
class MenuItemLabel : public MenuItem {
public:
    static MenuItemLabel* create(Node* content);
    static MenuItemLabel* create(Node* content, const Callback& callback);
    virtual bool initWithContent(Node* content, const Callback& callback);

    void setLabel(Node* content);
    Node* getLabel() const { return content_; }
    void setDisabledColor(const Color3B& color);
    const Color3B& getDisabledColor() const { return disabledColor_; }
    // The colour shown while enabled (the item's colour).
    void setColor(const Color3B& color) override;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    void syncSize() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, const Color3B& parentColor,
               uint8_t parentOpacity) override;
    void describe(NodeInfo& info) const override;

    static constexpr int kZoomActionTag = 0xC0C1;

protected:
    MenuItemLabel();
    void applyEnabledColor();
    Node* content_ = nullptr;
    Color3B disabledColor_ = Color3B(126, 126, 126);
    Color3B normalColor_ = Color3B::WHITE;
    float originalScaleX_ = 1.f;
    float originalScaleY_ = 1.f;
    bool zoomed_ = false;
};

// A label item that is tinted while pressed instead of zooming.
class MenuItemTint : public MenuItemLabel {
public:
    static MenuItemTint* create(Node* content);
    static MenuItemTint* create(Node* content, const Callback& callback);

    void setPressedColor(const Color3B& color) { pressedColor_ = color; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void describe(NodeInfo& info) const override;

protected:
    MenuItemTint();
    Color3B pressedColor_ = Color3B(180, 180, 180);
};

// An item with a normal, a selected and a disabled picture (any nodes). Without a selected
// picture the normal one stays while pressed; without a disabled picture a disabled item
// shows the normal one tinted with the disabled colour, if one was set.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, const Callback& callback);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, const Callback& callback);
    virtual bool initWithImages(Node* normal, Node* selected, Node* disabled, const Callback& callback);

    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return normal_; }
    void setDisabledColor(const Color3B& color);
    // The colour shown while enabled (the item's colour).
    void setColor(const Color3B& color) override;

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    void describe(NodeInfo& info) const override;

protected:
    MenuItemSprite();
    void updateImagesVisibility();
    Node* normal_ = nullptr;
    Node* selected_image_ = nullptr;
    Node* disabled_image_ = nullptr;
    Color3B disabledColor_ = Color3B(126, 126, 126);
    Color3B normalColor_ = Color3B::WHITE;
    bool hasDisabledColor_ = false;
};

// A sprite item from picture files or sprite frames.
class MenuItemImage : public MenuItemSprite {
public:
    ENGINE_CREATE_FUNC(MenuItemImage)
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const Callback& callback);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, const Callback& callback);
    bool init() override;

    void setNormalSpriteFrame(SpriteFrame* frame);

protected:
    MenuItemImage();
};

// Holds menu items and turns touches into presses: the front-most enabled, visible item
// under the finger is selected while the finger stays on it (unselected while it is off)
// and activated when the finger lifts on it. Swallows the touches it takes. An invisible
// menu (or one under an invisible node) and a disabled menu take no touches.
// While a press lasts the menu offers its touch to its ancestors as the finger moves
// (EventDispatcher::handOverTouch): a scroll view around it takes the touch once it is a
// drag of the list, and the press then ends without activating. Nothing else takes it, so
// outside scroll views a press behaves as above.
class Menu : public Node {
public:
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItem*> items);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    bool init() override;
    ~Menu() override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void removeChild(Node* child, bool cleanup = true) override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    void onEnter() override;
    void onExit() override;
    void describe(NodeInfo& info) const override;


protected:
    Menu();
    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    void onTouchCancelled(Touch* touch, Event* event);
    MenuItem* itemForTouch(const Vec2& worldPoint) const;
    static bool itemContains(const MenuItem* item, const Vec2& worldPoint);
    bool isShownOnScreen() const;

    bool enabled_ = true;
    bool tracking_ = false;
    MenuItem* selectedItem_ = nullptr;
    RefPtr<EventListenerTouchOneByOne> listener_;
};

}  // namespace engine
