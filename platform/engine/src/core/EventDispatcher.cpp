/*
 * Delivers touches, keys and typed text. A touch is offered from the front-most node backwards;
 * the listeners that claim it are stored with it and get its later moves and its end or
 * cancellation. Keys go to keyboard listeners in the same order, and a release that no listener
 * took goes on to the keyboard focus. Handlers may remove nodes or listeners, cancel touches or
 * hand them over, so a dispatch walks a copy of its list and checks each listener again before
 * calling it. Text goes to a single attached target, independent of the listeners.
 */
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/Director.h"
#include "engine/Input.h"
#include "engine/KeyboardFocus.h"
#include "engine/Node.h"

namespace engine {

// --- touches and keys ---------------------------------------------------------------------

void Touch::setTouchInfo(int id, const Vec2& location) {
    id_ = id;
    location_ = previous_ = start_ = location;
}

// previous_ stays one step behind, so the difference of the two is the last movement.
void Touch::moveTo(const Vec2& location) {
    previous_ = location_;
    location_ = location;
}

// Printable ASCII keeps its own number as key code, so 'A' becomes 65, and charForKeyCode() relies
// on this to go back. Bytes that are neither printable nor handled above give NONE.
KeyCode keyCodeForChar(char c) {
    if (c == '\n' || c == '\r') return KeyCode::ENTER;
    if (c == '\b') return KeyCode::BACKSPACE;
    if (c == '\t') return KeyCode::TAB;
    if (c >= 32 && c <= 126) return static_cast<KeyCode>(static_cast<int>(c));
    return KeyCode::NONE;
}

char charForKeyCode(KeyCode code) {
    int v = static_cast<int>(code);
    return (v >= 32 && v <= 126) ? static_cast<char>(v) : '\0';
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return autoreleased(new EventListenerTouchOneByOne());
}

EventListenerKeyboard* EventListenerKeyboard::create() { return autoreleased(new EventListenerKeyboard()); }

// --- dispatcher ---------------------------------------------------------------------------

struct EventDispatcher::Impl {
    std::vector<EventListener*> listeners;  // retained, in registration order
    unsigned long nextSerial = 1;

    // A touch that is down, stored under its id. It stays until it ends or is cancelled, even when
    // no listener claimed it.
    struct ActiveTouch {
        RefPtr<Touch> touch;
        std::vector<RefPtr<EventListenerTouchOneByOne>> claimers;  // front to back
    };
    std::map<int, ActiveTouch> touches;
    KeyboardFocus focus;
    // Keys whose press a listener stopped: their release is the listener's too.
    std::set<KeyCode> keysTaken;

    // Does the listener still follow this very touch? (A handler may have ended the touch or
    // handed it over while the others wait for the same event.)
    bool follows(const Touch* touch, const EventListenerTouchOneByOne* l) const {
        auto it = touches.find(touch->getId());
        // The pointer is compared too, because a new touch can reuse the id.
        if (it == touches.end() || it->second.touch.get() != touch) return false;
        const auto& claimers = it->second.claimers;
        return std::any_of(claimers.begin(), claimers.end(), [l](const auto& c) { return c.get() == l; });
    }

    // Handlers can change any of this, so it is asked right before a call and not just when the
    // list is made.
    static bool isLive(const EventListener* l) {
        const Node* n = l->getSceneGraphNode();
        return l->isRegistered() && l->isEnabled() && n && n->isRunning() && !n->isPaused();
    }

    // Numbers nodes in drawing order: children with a negative z order, the node itself, then the
    // other children, which needs the children sorted by z order. For a node with children at z -1
    // and 0, the first child gets 0, the node 1 and the second child 2; ordered() then puts the
    // highest number first.
    static void collectOrder(const Node* node, std::unordered_map<const Node*, int>& order, int& next) {
        const auto& children = node->getChildren();
        std::size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectOrder(children[i], order, next);
        order[node] = next++;
        for (; i < children.size(); ++i) collectOrder(children[i], order, next);
    }

    // Live listeners of a type, front-most node first.
    std::vector<RefPtr<EventListener>> ordered(EventListener::Type type) const {
        std::unordered_map<const Node*, int> order;
        int next = 0;
        if (Scene* scene = Director::getInstance()->getRunningScene()) collectOrder(scene, order, next);
        struct Item {
            EventListener* l;
            int drawIndex;
        };
        std::vector<Item> items;
        for (EventListener* l : listeners) {
            if (l->getType() != type || !isLive(l)) continue;
            auto it = order.find(l->getSceneGraphNode());
            // Listeners on nodes outside the running scene are left out.
            if (it == order.end()) continue;
            items.push_back({l, it->second});
        }
        // Stable, so listeners on the same node keep their order of registration.
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.drawIndex > b.drawIndex; });
        std::vector<RefPtr<EventListener>> out;
        out.reserve(items.size());
        // Held by reference, so a listener removed by an earlier handler still exists at its turn
        // and can be seen to be unregistered.
        for (auto& item : items) out.emplace_back(item.l);
        return out;
    }
};

EventDispatcher::EventDispatcher() : impl_(new Impl) {}

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
    delete impl_;
}

// A listener belongs to one node at a time; registering it again is ignored until it is removed.
// The node is not retained, so its listeners must be removed before it is destroyed.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->registered_) return;
    listener->retain();
    listener->node_ = node;
    listener->registered_ = true;
    listener->serial_ = impl_->nextSerial++;
    impl_->listeners.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    auto it = std::find(impl_->listeners.begin(), impl_->listeners.end(), listener);
    if (it == impl_->listeners.end()) return;
    impl_->listeners.erase(it);
    // A dispatch that still holds the listener in a copied list, or as a claimer, skips it by this
    // flag.
    listener->registered_ = false;
    listener->node_ = nullptr;
    listener->release();
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    // Gathered first, because removeEventListener() erases from the list being walked.
    std::vector<EventListener*> doomed;
    for (EventListener* l : impl_->listeners)
        if (l->node_ == node) doomed.push_back(l);
    for (EventListener* l : doomed) removeEventListener(l);
    if (recursive)
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
}

// Touches are dropped here without onTouchCancelled. The listeners are swapped out first, so
// release() runs with the list already empty.
void EventDispatcher::removeAllEventListeners() {
    impl_->touches.clear();
    impl_->focus.clear();
    impl_->keysTaken.clear();
    std::vector<EventListener*> all;
    all.swap(impl_->listeners);
    for (EventListener* l : all) {
        l->registered_ = false;
        l->node_ = nullptr;
        l->release();
    }
}

std::size_t EventDispatcher::listenerCount() const { return impl_->listeners.size(); }

KeyboardFocus* EventDispatcher::getKeyboardFocus() const { return &impl_->focus; }

// Switching off cancels the active touches, so their claimers are not left waiting for an end.
// enabled_ is false by then, which keeps a handler from beginning a new touch meanwhile.
void EventDispatcher::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) cancelAllTouches();
}

bool EventDispatcher::hasActiveTouches() const { return !impl_->touches.empty(); }

// The touch enters the map before it is offered, so a handler can already cancel it. A listener
// that returns true becomes a claimer; one that returns false gets no more of this touch unless it
// is handed over to it. A claimer that swallows touches ends the offer for the listeners behind
// it.
void EventDispatcher::touchBegan(int id, const Vec2& location) {
    if (!enabled_) return;
    impl_->focus.hide();  // the finger (mouse) is in use again
    if (impl_->touches.count(id)) touchCancelled(id);  // a lost "up": end the old touch first
    Impl::ActiveTouch active;
    active.touch = RefPtr<Touch>(new Touch());
    active.touch->release();  // the RefPtr holds the only reference
    active.touch->setTouchInfo(id, location);
    RefPtr<Touch> touch = active.touch;
    impl_->touches[id] = active;

    Event event(Event::Type::TOUCH);
    for (auto& base : impl_->ordered(EventListener::Type::TOUCH_ONE_BY_ONE)) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(base.get());
        if (!Impl::isLive(l) || !l->onTouchBegan) continue;
        // Here and in every dispatch below: the listener's node (and its handler, copied)
        // lives through the call, which may remove it.
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        auto began = l->onTouchBegan;
        bool claimed = began(touch.get(), &event);
        // A listener removed during its own handler is not recorded, even if it claimed.
        if (claimed && l->isRegistered()) {
            auto it = impl_->touches.find(id);
            if (it == impl_->touches.end() || it->second.touch != touch) return;  // cancelled meanwhile
            it->second.claimers.emplace_back(l);
            if (l->isSwallowTouches()) break;
        }
        if (event.isStopped()) break;
    }
}

void EventDispatcher::touchMoved(int id, const Vec2& location) {
    auto it = impl_->touches.find(id);
    if (it == impl_->touches.end()) return;
    RefPtr<Touch> touch = it->second.touch;
    touch->moveTo(location);
    // Copied, since a handler may change the claimers; follows() then skips those that lost the
    // touch during this dispatch.
    auto claimers = it->second.claimers;
    Event event(Event::Type::TOUCH);
    for (auto& l : claimers) {
        if (!Impl::isLive(l.get()) || !l->onTouchMoved || !impl_->follows(touch.get(), l.get())) continue;
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        auto moved = l->onTouchMoved;
        moved(touch.get(), &event);
        if (event.isStopped()) break;
    }
}

void EventDispatcher::touchEnded(int id, const Vec2& location) {
    auto it = impl_->touches.find(id);
    if (it == impl_->touches.end()) return;
    RefPtr<Touch> touch = it->second.touch;
    // An up at the place of the last move leaves the previous location alone: after a move from 10
    // to 14 and an up at 14, the last step still reads as 4.
    if (touch->getLocation() != location) touch->moveTo(location);
    auto claimers = std::move(it->second.claimers);
    // Taken out before the handlers run, so cancelling this touch from one of them finds nothing
    // to cancel. For the same reason follows() is not asked below.
    impl_->touches.erase(it);
    Event event(Event::Type::TOUCH);
    for (auto& l : claimers) {
        if (!Impl::isLive(l.get()) || !l->onTouchEnded) continue;
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        auto ended = l->onTouchEnded;
        ended(touch.get(), &event);
        if (event.isStopped()) break;
    }
}

// Paused or disabled listeners are told too, unlike in the other dispatches, so they can drop what
// they began. Stopping the event does not keep the remaining claimers from hearing it.
void EventDispatcher::touchCancelled(int id) {
    auto it = impl_->touches.find(id);
    if (it == impl_->touches.end()) return;
    RefPtr<Touch> touch = it->second.touch;
    auto claimers = std::move(it->second.claimers);
    impl_->touches.erase(it);
    Event event(Event::Type::TOUCH);
    for (auto& l : claimers) {
        if (!l->isRegistered() || !l->onTouchCancelled) continue;
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        auto cancelled = l->onTouchCancelled;
        cancelled(touch.get(), &event);
    }
}

// Passes a touch from a listener that follows it to one on an ancestor node, nearest ancestor
// first. The first to accept in onTouchHandedOver takes its place among the claimers, and the old
// one gets onTouchCancelled. False means that nobody took the touch or that it ended during the
// offer; if it goes on, the old listener keeps it.
bool EventDispatcher::handOverTouch(Touch* touch, EventListenerTouchOneByOne* from) {
    if (!touch || !from || !impl_->follows(touch, from)) return false;
    RefPtr<Touch> keepTouch(touch);
    RefPtr<EventListenerTouchOneByOne> keepFrom(from);
    Event event(Event::Type::TOUCH);
    // The reference keeps the current node alive while its handlers run, so its parent can still
    // be read afterwards.
    RefPtr<Node> node(from->getSceneGraphNode() ? from->getSceneGraphNode()->getParent() : nullptr);
    for (; node; node = RefPtr<Node>(node->getParent())) {
        std::vector<RefPtr<EventListenerTouchOneByOne>> candidates;
        for (EventListener* l : impl_->listeners)
            if (l->getType() == EventListener::Type::TOUCH_ONE_BY_ONE && l->getSceneGraphNode() == node.get())
                candidates.emplace_back(static_cast<EventListenerTouchOneByOne*>(l));
        for (auto& candidate : candidates) {
            if (!Impl::isLive(candidate.get()) || !candidate->onTouchHandedOver) continue;
            // A listener that already follows the touch would end up among the claimers twice.
            if (impl_->follows(touch, candidate.get())) continue;
            auto offered = candidate->onTouchHandedOver;
            if (!offered(touch, &event)) {
                if (!impl_->follows(touch, from)) return false;  // the touch ended meanwhile
                continue;
            }
            // Looked up again, as the handler that accepted may also have ended the touch.
            auto it = impl_->touches.find(touch->getId());
            if (it == impl_->touches.end() || it->second.touch.get() != touch) return false;
            auto& claimers = it->second.claimers;
            auto pos = std::find_if(claimers.begin(), claimers.end(), [from](const auto& c) { return c.get() == from; });
            if (pos != claimers.end()) *pos = candidate;
            else claimers.push_back(candidate);
            if (from->isRegistered() && from->onTouchCancelled) {
                RefPtr<Node> keepNode(from->getSceneGraphNode());
                Event cancel(Event::Type::TOUCH);
                auto cancelled = from->onTouchCancelled;
                cancelled(touch, &cancel);
            }
            return true;
        }
    }
    return false;
}

// Takes the first entry afresh each time, because handlers may change the map; touchCancelled()
// erases the entry before it calls them.
void EventDispatcher::cancelAllTouches() {
    while (!impl_->touches.empty()) touchCancelled(impl_->touches.begin()->first);
}

void EventDispatcher::keyPressed(KeyCode code) {
    if (!enabled_) return;
    Event event(Event::Type::KEYBOARD);
    for (auto& base : impl_->ordered(EventListener::Type::KEYBOARD)) {
        auto* l = static_cast<EventListenerKeyboard*>(base.get());
        if (!Impl::isLive(l) || !l->onKeyPressed) continue;
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        auto f = l->onKeyPressed;
        f(code, &event);
        if (event.isStopped()) break;
    }
    // Remembered for keyReleased(). A press that nobody stopped clears an older mark whose release
    // did not arrive.
    if (event.isStopped()) impl_->keysTaken.insert(code);
    else impl_->keysTaken.erase(code);
}

void EventDispatcher::keyReleased(KeyCode code) {
    if (!enabled_) return;
    Event event(Event::Type::KEYBOARD);
    for (auto& base : impl_->ordered(EventListener::Type::KEYBOARD)) {
        auto* l = static_cast<EventListenerKeyboard*>(base.get());
        if (!Impl::isLive(l) || !l->onKeyReleased) continue;
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        auto f = l->onKeyReleased;
        f(code, &event);
        if (event.isStopped()) break;
    }
    // The mark is erased whether or not the release was stopped too. A listener that stops a key's
    // press, say to close a dialog, thus keeps the release from the focus even if the listener is
    // gone by then.
    const bool taken = impl_->keysTaken.erase(code) > 0;
    if (!event.isStopped() && !taken) impl_->focus.handleKey(code);
}

// --- text input ---------------------------------------------------------------------------

namespace {
// One target at a time, held as a plain pointer, so it must be detached before it is destroyed.
TextInputTarget* g_textTarget = nullptr;
std::function<void(bool)> g_textHook;
}  // namespace

// The new target is set before focusLost(), so a detach() the old one makes from there does
// nothing. Null just ends the input. The hook gets the state read afresh, because focusLost() may
// have changed the target.
void TextInput::attach(TextInputTarget* target) {
    if (target == g_textTarget) return;
    TextInputTarget* old = g_textTarget;
    g_textTarget = target;
    if (old) old->focusLost();
    if (g_textHook) g_textHook(g_textTarget != nullptr);
}

// Ignored unless the target is the current one, so a late call cannot end another target's input.
// focusLost() is not called on this path.
void TextInput::detach(TextInputTarget* target) {
    if (!target || target != g_textTarget) return;
    g_textTarget = nullptr;
    if (g_textHook) g_textHook(false);
}

TextInputTarget* TextInput::current() { return g_textTarget; }

// The hook is called at once with the present state, so one set late starts in step.
void TextInput::setActivationHook(std::function<void(bool)> hook) {
    g_textHook = std::move(hook);
    if (g_textHook) g_textHook(g_textTarget != nullptr);
}

// False tells the caller that there was no target to take the text; deleteBackward() and confirm()
// answer the same way.
bool TextInput::insertText(const std::string& utf8) {
    if (!g_textTarget) return false;
    g_textTarget->insertText(utf8);
    return true;
}

bool TextInput::deleteBackward() {
    if (!g_textTarget) return false;
    g_textTarget->deleteBackward();
    return true;
}

bool TextInput::confirm() {
    if (!g_textTarget) return false;
    g_textTarget->confirmInput();
    return true;
}

}  // namespace engine
