#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class KeyboardFocus;
class Node;

// One finger (the mouse on the desktop). Locations are in design units, y up.
class Touch : public Ref {
public:
    Touch() = default;
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }

    void setTouchInfo(int id, const Vec2& location);  // start of a touch
    void moveTo(const Vec2& location);

private:
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

class Event {
public:
    enum class Type { TOUCH, KEYBOARD };
    explicit Event(Type type) : type_(type) {}
    Type getType() const { return type_; }
    // Stops the event from reaching the listeners after the current one.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    Type type_;
    bool stopped_ = false;
};

enum class KeyCode : int {
    NONE = 0,
    BACK = 1,       // Escape on the desktop, the platform back key on phones
    ENTER = 2,
    BACKSPACE = 3,
    TAB = 4,
    MENU = 5,
    SPACE = 32,
    // Printable ASCII characters use their own code: keyCodeForChar('a') == KeyCode(97).
    UP = 128,
    DOWN = 129,
    LEFT = 130,
    RIGHT = 131,
    BACK_TAB = 132,  // Tab with Shift held
    F11 = 133,
};
KeyCode keyCodeForChar(char c);
// The character of a printable key code, 0 otherwise.
char charForKeyCode(KeyCode code);

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD };
    Type getType() const { return type_; }
    Node* getSceneGraphNode() const { return node_; }
    bool isRegistered() const { return registered_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    Type type_;
    Node* node_ = nullptr;
    bool registered_ = false;
    bool enabled_ = true;
    unsigned long serial_ = 0;
    friend class EventDispatcher;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();

    // A swallowing listener that returns true from onTouchBegan keeps the touch for itself.
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    // Offered a touch that a listener of a descendant node claimed and now gives up (see
    // EventDispatcher::handOverTouch). Returning true takes the touch from that point on:
    // this listener then gets its remaining moves and its end, as if it had claimed it at
    // the start. Listeners without this function are never offered a touch.
    std::function<bool(Touch*, Event*)> onTouchHandedOver;

protected:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}

private:
    bool swallow_ = false;
    std::vector<Touch*> claimed_;
    friend class EventDispatcher;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

// Delivers input to listeners. Touch listeners are offered a touch front to back in
// drawing order of their nodes; only listeners whose node is in the running scene, not
// paused, are asked. Listeners added or removed during a dispatch are handled safely:
// a removed listener is not called again, an added one sees the next event.
class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();
    std::size_t listenerCount() const;

    // Input from the host, in design units. Ids identify simultaneous touches.
    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id);
    void cancelAllTouches();

    // Passes on a touch that `from` claimed, while the touch lasts: the touch is offered
    // (onTouchHandedOver) to the listeners of from's ancestor nodes, the nearest ancestor
    // first, skipping listeners that already follow it. The first to accept takes from's
    // place among the touch's listeners, and `from` gets onTouchCancelled (it is out of the
    // touch; it must not act on it as a tap). False, with nothing changed, when no ancestor
    // takes it, the touch has ended, or `from` does not hold it. A press inside a scrolling
    // list uses this to let the list take over once the finger drags.
    bool handOverTouch(Touch* touch, EventListenerTouchOneByOne* from);
    bool hasActiveTouches() const;
    // Keys go to the keyboard listeners, front-most node first; a release that none of them
    // stopped (at its press or release) then goes to the keyboard focus.
    void keyPressed(KeyCode code);
    void keyReleased(KeyCode code);
    KeyboardFocus* getKeyboardFocus() const;

    // While disabled (a scene transition) input is dropped and running touches cancelled.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

private:
    struct Impl;
    Impl* impl_;
    bool enabled_ = true;
};

// The focused text-entry box. Text typed by the player (SDL text input, the automation
// `type` command) goes to the target attached last.
class TextInputTarget {
public:
    virtual ~TextInputTarget() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    // Enter/return: the entry is finished.
    virtual void confirmInput() = 0;
    // Focus taken away by another target attaching (not called on the target's own detach).
    virtual void focusLost() {}
};

class TextInput {
public:
    static void attach(TextInputTarget* target);
    static void detach(TextInputTarget* target);  // no-op unless it is the current target
    static TextInputTarget* current();

    // Hosts learn here when to start/stop the platform's text input (on-screen keyboard, IME).
    static void setActivationHook(std::function<void(bool active)> hook);

    // Delivery from the host or the automation driver; false when no target is attached.
    static bool insertText(const std::string& utf8);
    static bool deleteBackward();
    static bool confirm();
};

}  // namespace engine
