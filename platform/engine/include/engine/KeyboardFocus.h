#pragma once
// Playing with the keyboard alone. One focus moves over the buttons on screen: the arrow
// keys move it to the nearest button that way, Tab and Shift+Tab through all of them in
// order, and Enter presses it. A ring around the focused button shows where it is; the ring
// appears with the first arrow or Tab and hides when a touch (the mouse) begins. Buttons may
// also be bound to keys (Escape to a back button, Enter to a dialog's main button, digits to
// the colour buttons): such a key presses the front-most bound button that takes input.
//
// What the keyboard reaches is what a finger could: targets that are shown, on screen and
// taking input, drawn after the front-most shown modal node (Node::setModal). Targets in a
// scrolling list count where they are at least partly in view; the focus never rests on a
// hidden part of a list (the list scrolls to show it).
//
// Key listeners come first: the focus acts on a key release that no listener stopped.
// While a text box takes typed text (TextInput::current()), the focus leaves every key to it.
#include <vector>

#include "engine/Input.h"
#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Node;
class Renderer;
class ScrollView;

// Something the keyboard focus can rest on: menu items, text boxes, pickers. Implemented by
// nodes.
class Focusable {
public:
    virtual ~Focusable() = default;
    // May the focus move here now (enabled, taking input)?
    virtual bool canTakeFocus() const = 0;
    // May a focus that rests here stay? A colour button disabled by the move it just made
    // keeps the focus while its menu still takes input, so the ring does not jump away.
    virtual bool canKeepFocus() const { return canTakeFocus(); }
    // The world rectangle the ring goes around.
    virtual Rect focusRect() const = 0;
    // Enter on the focused target, or its bound key.
    virtual void pressFocused() = 0;
    virtual bool isBoundToKey(KeyCode /*code*/) const { return false; }
};

class KeyboardFocus {
public:
    enum class Direction { UP, DOWN, LEFT, RIGHT };

    KeyboardFocus();
    ~KeyboardFocus();
    KeyboardFocus(const KeyboardFocus&) = delete;
    KeyboardFocus& operator=(const KeyboardFocus&) = delete;

    // A key release that no listener stopped. True when it moved the focus or pressed a target.
    bool handleKey(KeyCode code);

    // The ring is shown: the keyboard is in use.
    bool isShown() const { return shown_; }
    // A touch began: the ring hides until the next arrow or Tab, which shows it where it was.
    void hide();
    // The focused node, shown or not, while it is a target; null otherwise.
    Node* getFocused() const;

    // Each frame while shown: a focus whose target went away (closed, covered by a dialog,
    // its menu disabled) moves to the first target of what is on screen now, once that
    // target has stood still for a frame (a screen sliding in has arrived). A target only
    // covered by a dialog gets the focus back when the dialog has gone.
    void update();
    // The ring, over everything, kept inside the lists around the target.
    void draw(Renderer& renderer);
    // Forgets the focus (the director tears down).
    void clear();

    // Margin between a target and its ring, and the ring's two bands, in design units.
    static constexpr float kRingGap = 4.f;
    static constexpr float kRingOuter = 4.f;
    static constexpr float kRingInner = 4.f;

    // What the keyboard reaches now (defined where the focus is implemented).
    struct Target;
    struct Screen;

private:
    Screen collect() const;
    bool moveTo(Node* node);
    bool moveBy(Direction direction);
    bool tab(bool forward);
    bool pressBound(KeyCode code);
    // Puts a list back at an offset after a search along it; returns the target standing
    // where the focused one stood (the same node, or the one a table made anew), focused.
    Node* restoreList(ScrollView* list, const Vec2& offset, Node* node, const Rect& rect);
    bool reveal();
    Node* firstTarget(const Screen& screen) const;
    void showAt(Node* node);

    RefPtr<Node> focused_;
    bool shown_ = false;
    // The first target of a new screen, where it stood at which frame, until it stands still.
    RefPtr<Node> pending_;
    Rect pendingRect_;
    unsigned long pendingFrame_ = 0;
    // The target a dialog covered, for when the dialog has gone.
    RefPtr<Node> covered_;
};

}  // namespace engine
