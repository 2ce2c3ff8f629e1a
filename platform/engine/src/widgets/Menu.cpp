/*
 * Turns touches into button presses for a menu and draws the pressed and disabled states of its
 * items. On entering the scene, Menu registers one touch listener; a press picks an item, sliding
 * off and back releases and presses it again, and lifting the finger inside it runs its callback
 * through activate(). The item classes share that protocol and differ in how they show a press: a
 * zoom, a tint or a swapped image. tracking_ and selectedItem_ hold the press in progress and must
 * be cleared together whenever it ends, be it by release, cancel, removal, disabling or exit.
 */
#include "engine/Menu.h"

#include <algorithm>

#include "core/Internal.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Input.h"
#include "engine/Sprite.h"

namespace engine {

namespace {
// A factor on the item's own scale, not a fixed size: an item scaled to 0.5 zooms to 0.6.
constexpr float kZoomFactor = 1.2f;
constexpr float kZoomSeconds = 0.1f;

// With both anchor and position at zero, the content's lower left corner sits on the item's
// origin, so an item given the content's size covers the same area as the content.
void placeContent(Node* content) {
    content->setAnchorPoint(Vec2::ZERO);
    content->setPosition(Vec2::ZERO);
}
}  // namespace

// --- MenuItem -----------------------------------------------------------------------------

MenuItem::MenuItem() = default;

MenuItem* MenuItem::create() { return create(Callback()); }

MenuItem* MenuItem::create(const Callback& callback) {
    auto* item = new MenuItem();
    bool ok = item->init();
    item->callback_ = callback;
    return autoreleased(item, ok);
}

bool MenuItem::init() {
    // Scaling happens around the anchor, so a zoomed item grows evenly from its middle.
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Cascading passes the item's colour and opacity on to its children. The tints of the derived
    // classes rely on it, since they set the colour on the item and not on the label or image.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    RefPtr<MenuItem> keep(this);  // the callback may remove the item (and its menu)
    // Calling a copy lets the callback replace callback_ without destroying the function that is
    // still running.
    Callback callback = callback_;
    callback(this);
}

void MenuItem::selected() { selected_ = true; }
void MenuItem::unselected() { selected_ = false; }

// Changes only the flag here; derived classes call this first and then refresh their look, because
// their colour and image choices read enabled_.
void MenuItem::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    requestRedraw();
}

// The result is in world coordinates, not in those of the parent.
Rect MenuItem::rect() const {
    const Size& s = getContentSize();
    return getNodeToWorldTransform().apply(Rect(0.f, 0.f, s.width, s.height));
}

// NONE and keys already bound are ignored, so each key is stored at most once.
void MenuItem::bindKey(KeyCode code) {
    if (code != KeyCode::NONE && !isBoundToKey(code)) keys_.push_back(code);
}

// Unbinding a key that is not bound changes nothing.
void MenuItem::unbindKey(KeyCode code) { keys_.erase(std::remove(keys_.begin(), keys_.end(), code), keys_.end()); }

bool MenuItem::isBoundToKey(KeyCode code) const { return std::find(keys_.begin(), keys_.end(), code) != keys_.end(); }

bool MenuItem::canKeepFocus() const {
    // Pressable the way a finger presses it: in a menu that takes touches, with something to do.
    const auto* menu = dynamic_cast<const Menu*>(getParent());
    return callback_ && isRunning() && menu && menu->isEnabled();
}

// Taking focus is stricter than keeping it: an item that gets disabled or hidden still passes
// canKeepFocus() but can't be given focus anew.
bool MenuItem::canTakeFocus() const { return enabled_ && isVisible() && canKeepFocus(); }

void MenuItem::describe(NodeInfo& info) const {
    info.kind = "MenuItem";
    info.enabled = enabled_;
}

// --- MenuItemLabel ------------------------------------------------------------------------

MenuItemLabel::MenuItemLabel() = default;

MenuItemLabel* MenuItemLabel::create(Node* content) { return create(content, Callback()); }

MenuItemLabel* MenuItemLabel::create(Node* content, const Callback& callback) {
    auto* item = new MenuItemLabel();
    return autoreleased(item, item->initWithContent(content, callback));
}

bool MenuItemLabel::initWithContent(Node* content, const Callback& callback) {
    if (!MenuItem::init()) return false;
    callback_ = callback;
    // The starting colour is remembered before anything calls applyEnabledColor(), which would
    // otherwise overwrite it with whatever normalColor_ held.
    normalColor_ = getColor();
    setLabel(content);
    return true;
}

void MenuItemLabel::setLabel(Node* content) {
    // Without this check, setting the same node again would remove it with cleanup just before
    // adding it back.
    if (content == content_) return;
    // The old content is removed with cleanup, which also ends its actions and schedules.
    if (content_) removeChild(content_, true);
    content_ = content;
    if (content_) {
        placeContent(content_);
        addChild(content_);
    }
    syncSize();
}

void MenuItemLabel::syncSize() {
    // A label's text may change after the item was made; the item follows it.
    setContentSize(content_ ? content_->getBoundingBox().size : Size::ZERO);
}

void MenuItemLabel::visit(Renderer& renderer, const AffineTransform& parentToWorld, const Color3B& parentColor,
                          uint8_t parentOpacity) {
    // The size has to be current before drawing, because the middle anchor places the item by its
    // size.
    syncSize();
    MenuItem::visit(renderer, parentToWorld, parentColor, parentOpacity);
}

// Shows at once on a disabled item; on an enabled one it is only stored until setEnabled(false).
void MenuItemLabel::setDisabledColor(const Color3B& color) {
    disabledColor_ = color;
    applyEnabledColor();
}

void MenuItemLabel::setColor(const Color3B& color) {
    // The colour is kept as the normal one even while the item is disabled, and appears when it is
    // enabled again.
    normalColor_ = color;
    applyEnabledColor();
}

// The qualified call is needed: the overridden setColor() calls this method, so calling it here
// would recurse without end and also overwrite normalColor_.
void MenuItemLabel::applyEnabledColor() { Node::setColor(enabled_ ? normalColor_ : disabledColor_); }

// Puts the scale back in one step before the callback runs. When Menu ends a press, unselected()
// has just started the zoom back; stopping it also drops the step that would clear zoomed_, so
// that is done here.
void MenuItemLabel::activate() {
    if (!enabled_) return;
    stopActionByTag(kZoomActionTag);
    if (zoomed_) {
        setScale(originalScaleX_, originalScaleY_);
        zoomed_ = false;
    }
    MenuItem::activate();
}

void MenuItemLabel::selected() {
    if (!enabled_) return;
    MenuItem::selected();
    // A running zoom, in or out, means the present scale is only a value in between, so the
    // remembered one is kept. For an item of scale 1 caught at 1.1 on its way back, the new press
    // still aims at 1.2 and not at 1.32.
    if (Action* running = getActionByTag(kZoomActionTag)) {
        stopAction(running);
    } else if (!zoomed_) {
        originalScaleX_ = getScaleX();
        originalScaleY_ = getScaleY();
    }
    zoomed_ = true;
    // The target is computed from the remembered scale, so repeated presses don't add up.
    Action* zoom = ScaleTo::create(kZoomSeconds, originalScaleX_ * kZoomFactor, originalScaleY_ * kZoomFactor);
    // The shared tag lets activate(), selected() and unselected() find and stop whichever zoom is
    // running, so two never work on the scale at once.
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::unselected() {
    if (!enabled_) return;
    MenuItem::unselected();
    stopActionByTag(kZoomActionTag);
    // Without an earlier press no scale was remembered, so there is nothing to go back to.
    if (!zoomed_) return;
    // Until the way back ends, a new press zooms from the remembered scale.
    Action* back = Sequence::create({ScaleTo::create(kZoomSeconds, originalScaleX_, originalScaleY_),
                                     CallFunc::create([this] { zoomed_ = false; })});
    back->setTag(kZoomActionTag);
    runAction(back);
}

void MenuItemLabel::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    MenuItem::setEnabled(enabled);
    // Must follow the base call, since the colour is chosen by the new value of enabled_.
    applyEnabledColor();
}

void MenuItemLabel::describe(NodeInfo& info) const {
    MenuItem::describe(info);
    info.kind = "MenuItemLabel";
}

// --- MenuItemTint -------------------------------------------------------------------------

MenuItemTint::MenuItemTint() = default;

MenuItemTint* MenuItemTint::create(Node* content) { return create(content, Callback()); }

MenuItemTint* MenuItemTint::create(Node* content, const Callback& callback) {
    auto* item = new MenuItemTint();
    return autoreleased(item, item->initWithContent(content, callback));
}

// Goes past MenuItemLabel straight to MenuItem, as this class has no zoom to undo. Menu releases
// an item before activating it, so the check here serves direct calls on a pressed item, whose
// tint is removed before the callback runs.
void MenuItemTint::activate() {
    if (!enabled_) return;
    if (selected_) unselected();
    MenuItem::activate();
}

void MenuItemTint::selected() {
    if (!enabled_) return;
    MenuItem::selected();
    // Set through Node so that normalColor_ stays intact for unselected() to restore.
    Node::setColor(pressedColor_);
}

void MenuItemTint::unselected() {
    if (!enabled_) return;
    MenuItem::unselected();
    applyEnabledColor();
}

void MenuItemTint::describe(NodeInfo& info) const {
    MenuItemLabel::describe(info);
    info.kind = "MenuItemTint";
}

// --- MenuItemSprite -----------------------------------------------------------------------

MenuItemSprite::MenuItemSprite() = default;

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
    return create(normal, selected, disabled, Callback());
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const Callback& callback) {
    return create(normal, selected, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, const Callback& callback) {
    auto* item = new MenuItemSprite();
    return autoreleased(item, item->initWithImages(normal, selected, disabled, callback));
}

// Any of the images may be null; updateImagesVisibility() then falls back to the normal image, or
// shows none.
bool MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled, const Callback& callback) {
    if (!MenuItem::init()) return false;
    callback_ = callback;
    // Has to come before the setters below, because each image they add makes
    // updateImagesVisibility() apply normalColor_ to the item.
    normalColor_ = getColor();
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (image == normal_) return;
    if (normal_) removeChild(normal_, true);
    normal_ = image;
    if (normal_) {
        placeContent(normal_);
        addChild(normal_);
        // Only the normal image sets the item's size, and with it the touch area; a larger
        // selected or disabled image doesn't widen it. Passing null leaves the last size in place.
        setContentSize(normal_->getContentSize());
    }
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    if (image == selected_image_) return;
    if (selected_image_) removeChild(selected_image_, true);
    selected_image_ = image;
    if (selected_image_) {
        placeContent(selected_image_);
        addChild(selected_image_);
    }
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image == disabled_image_) return;
    if (disabled_image_) removeChild(disabled_image_, true);
    disabled_image_ = image;
    if (disabled_image_) {
        placeContent(disabled_image_);
        addChild(disabled_image_);
    }
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledColor(const Color3B& color) {
    disabledColor_ = color;
    // The flag tells a chosen disabled colour from none: until it is set, a disabled item without
    // its own image keeps the normal colour.
    hasDisabledColor_ = true;
    updateImagesVisibility();
}

void MenuItemSprite::setColor(const Color3B& color) {
    normalColor_ = color;
    updateImagesVisibility();
}

void MenuItemSprite::selected() {
    if (!enabled_) return;
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    if (!enabled_) return;
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// Works out image and colour afresh from the current state, so every setter can simply call it
// after its change. With a normal and a selected image only, a press shows the selected one, and
// disabling shows the normal one in the disabled colour if that was set.
void MenuItemSprite::updateImagesVisibility() {
    Node* shown = normal_;
    if (!enabled_) {
        if (disabled_image_) shown = disabled_image_;
    } else if (selected_ && selected_image_) {
        shown = selected_image_;
    }
    if (normal_) normal_->setVisible(shown == normal_);
    if (selected_image_) selected_image_->setVisible(shown == selected_image_);
    if (disabled_image_) disabled_image_->setVisible(shown == disabled_image_);
    // The disabled colour only stands in for a missing disabled image; an image made for that
    // state is not tinted with it.
    const bool tintDisabled = !enabled_ && !disabled_image_ && hasDisabledColor_;
    Node::setColor(tintDisabled ? disabledColor_ : normalColor_);
}

void MenuItemSprite::describe(NodeInfo& info) const {
    MenuItem::describe(info);
    info.kind = "MenuItemSprite";
    // The reported picture is that of the normal image, whichever image is showing. It stays unset
    // when that node is missing, is no Sprite or has no frame.
    if (auto* sprite = dynamic_cast<Sprite*>(normal_))
        if (sprite->getSpriteFrame()) info.picture = sprite->getSpriteFrame()->getName();
}

// --- MenuItemImage ------------------------------------------------------------------------

MenuItemImage::MenuItemImage() = default;

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile) {
    return create(normalFile, selectedFile, std::string(), Callback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const Callback& callback) {
    return create(normalFile, selectedFile, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, const Callback& callback) {
    auto* item = new MenuItemImage();
    // An empty file name means no image for that state, and no sprite is created.
    Node* normal = normalFile.empty() ? nullptr : Sprite::create(normalFile);
    Node* selected = selectedFile.empty() ? nullptr : Sprite::create(selectedFile);
    Node* disabled = disabledFile.empty() ? nullptr : Sprite::create(disabledFile);
    return autoreleased(item, item->initWithImages(normal, selected, disabled, callback));
}

// Starts without images, to be filled in later through the setters. No loop arises, since
// initWithImages() calls MenuItem::init() by its qualified name.
bool MenuItemImage::init() { return initWithImages(nullptr, nullptr, nullptr, Callback()); }

// A null frame removes the normal image.
void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    setNormalImage(frame ? Sprite::createWithSpriteFrame(frame) : nullptr);
}

// --- Menu ---------------------------------------------------------------------------------

Menu::Menu() = default;

// The listener's functions capture this, so it must not stay registered after the menu is gone. If
// there is no director any more, there is no dispatcher to remove it from.
Menu::~Menu() {
    if (listener_)
        if (Director* d = detail::existingDirector()) d->getEventDispatcher()->removeEventListener(listener_.get());
}

Menu* Menu::create() { return createWithArray({}); }

Menu* Menu::create(std::initializer_list<MenuItem*> items) { return createWithArray(std::vector<MenuItem*>(items)); }

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    bool ok = menu->init();
    if (ok)
        for (MenuItem* item : items)
            if (item) menu->addChild(item);
    return autoreleased(menu, ok);
}

bool Menu::init() {
    setAnchorPoint(Vec2::ZERO);
    // The menu spans the window, but this size plays no part in hit tests, which look at the items
    // alone.
    setContentSize(Director::getInstance()->getWinSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void Menu::addChild(Node* child) { Node::addChild(child); }
void Menu::addChild(Node* child, int localZOrder) { Node::addChild(child, localZOrder); }
void Menu::addChild(Node* child, int localZOrder, int tag) { Node::addChild(child, localZOrder, tag); }

void Menu::removeChild(Node* child, bool cleanup) {
    // Removing the pressed item ends the press first, so later events of that touch find no item
    // and a new press can start.
    if (child && child == selectedItem_) {
        tracking_ = false;
        selectedItem_ = nullptr;
    }
    Node::removeChild(child, cleanup);
}

void Menu::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Disabling during a press releases the item without running its callback; the rest of that
    // touch is then ignored because tracking_ is false.
    if (!enabled && tracking_) {
        if (selectedItem_ && selectedItem_->isSelected()) selectedItem_->unselected();
        selectedItem_ = nullptr;
        tracking_ = false;
    }
}

void Menu::onEnter() {
    Node::onEnter();
    // The listener is created once and reused each time the menu enters a scene again.
    if (!listener_) {
        listener_ = EventListenerTouchOneByOne::create();
        // A touch that lands on an item is kept from listeners behind the menu; onTouchBegan()
        // returns false for the others, which pass through.
        listener_->setSwallowTouches(true);
        listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    }
    if (!listener_->isRegistered())
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(), this);
}

void Menu::onExit() {
    if (listener_) Director::getInstance()->getEventDispatcher()->removeEventListener(listener_.get());
    // A press cut short by leaving the scene is released here, so the item doesn't come back still
    // marked as pressed.
    if (tracking_) {
        if (selectedItem_ && selectedItem_->isSelected()) selectedItem_->unselected();
        selectedItem_ = nullptr;
        tracking_ = false;
    }
    Node::onExit();
}

// Each node knows only its own visible flag, so a hidden ancestor has to be looked for up to the
// root.
bool Menu::isShownOnScreen() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The test runs in the item's own space, so rotation and scale are accounted for: an item 100 wide
// zoomed to 1.2 reacts across 120 units of its parent.
bool Menu::itemContains(const MenuItem* item, const Vec2& worldPoint) {
    Vec2 local = item->convertToNodeSpace(worldPoint);
    const Size& s = item->getContentSize();
    return Rect(0.f, 0.f, s.width, s.height).containsPoint(local);
}

MenuItem* Menu::itemForTouch(const Vec2& worldPoint) const {
    const auto& children = getChildren();
    // Going from the last child to the first, the later one wins where items overlap.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        // A label's text may have changed since the last draw, so the size is brought up to date
        // before the hit test.
        if (item) item->syncSize();
        if (item && item->isVisible() && item->isEnabled() && itemContains(item, worldPoint)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    // While one finger is tracked, a second is refused, so at most one item is pressed at a time.
    if (!enabled_ || tracking_ || !isShownOnScreen()) return false;
    MenuItem* item = itemForTouch(touch->getLocation());
    if (!item) return false;
    tracking_ = true;
    selectedItem_ = item;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (!tracking_ || !selectedItem_) return;
    // In a scrolling list a drag is meant for the list: an ancestor that takes the touch
    // over (a scroll view, once the finger has travelled far enough its way) ends the press
    // through onTouchCancelled, so the item is released without firing.
    if (listener_ && touch->getLocation() != touch->getStartLocation() &&
        Director::getInstance()->getEventDispatcher()->handOverTouch(touch, listener_.get()))
        return;
    // handOverTouch() lets other nodes' code run, which may have ended this press even though the
    // touch was not taken over.
    if (!tracking_ || !selectedItem_) return;
    RefPtr<MenuItem> item(selectedItem_);
    bool inside = item->isEnabled() && item->isVisible() && itemContains(item.get(), touch->getLocation());
    // Acts only when the finger crosses the item's edge, so moving about inside it doesn't restart
    // the zoom.
    if (inside && !item->isSelected()) item->selected();
    else if (!inside && item->isSelected()) item->unselected();
}

void Menu::onTouchEnded(Touch* touch, Event*) {
    if (!tracking_) return;
    // The press is closed before any item code runs, and a local reference keeps the item alive,
    // so a callback may disable the menu or remove the item.
    tracking_ = false;
    RefPtr<MenuItem> item(selectedItem_);
    selectedItem_ = nullptr;
    if (!item) return;
    // Measured before unselected(), while the item still has its pressed shape.
    bool inside = itemContains(item.get(), touch->getLocation());
    if (item->isSelected()) item->unselected();
    // All conditions are checked again, as the item may have been disabled, hidden or moved
    // elsewhere during the press. This stays the last step, because the callback may destroy the
    // menu and no member may be used afterwards.
    if (inside && enabled_ && item->isEnabled() && item->isVisible() && item->getParent() == this) item->activate();
}

// Ends the press as onTouchEnded() does, but never activates the item.
void Menu::onTouchCancelled(Touch*, Event*) {
    if (!tracking_) return;
    tracking_ = false;
    RefPtr<MenuItem> item(selectedItem_);
    selectedItem_ = nullptr;
    if (item && item->isSelected()) item->unselected();
}

void Menu::describe(NodeInfo& info) const {
    info.kind = "Menu";
    info.enabled = enabled_;
}

}  // namespace engine
