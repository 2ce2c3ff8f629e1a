#include "engine/KeyboardFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Internal.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/ScrollView.h"

namespace engine {

namespace {

// Lists scroll by this share of their view when the focus needs more of them.
constexpr float kScrollStepShare = 1.f / 3.f;
// Room kept between a target scrolled into view and the list's edge.
constexpr float kScrollMargin = 10.f;
// Scroll steps tried before giving up on finding a target further along a list.
constexpr int kMaxScrollSteps = 64;
// A target lies some way in a direction only when its centre is this far along it.
constexpr float kMinTravel = 1.f;

const Color4B kRingOuterColour(32, 32, 32, 255);
const Color4B kRingInnerColour(255, 255, 255, 255);

bool isEmpty(const Rect& r) { return !(r.size.width > 0.f) || !(r.size.height > 0.f); }

Rect intersect(const Rect& a, const Rect& b) {
    const float minX = std::max(a.getMinX(), b.getMinX());
    const float minY = std::max(a.getMinY(), b.getMinY());
    const float maxX = std::min(a.getMaxX(), b.getMaxX());
    const float maxY = std::min(a.getMaxY(), b.getMaxY());
    if (maxX <= minX || maxY <= minY) return Rect();
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect inflate(const Rect& r, float by) {
    return Rect(r.getMinX() - by, r.getMinY() - by, r.size.width + 2.f * by, r.size.height + 2.f * by);
}

Rect viewRect(const ScrollView* list) {
    const Size view = list->getViewSize();
    return list->getNodeToWorldTransform().apply(Rect(0.f, 0.f, view.width, view.height));
}

Rect screenRect() {
    const Size win = Director::getInstance()->getWinSize();
    return Rect(0.f, 0.f, win.width, win.height);
}

// The part of the screen where a node inside lists can be seen.
Rect clipOf(const Node* node) {
    Rect clip = screenRect();
    for (const Node* n = node ? node->getParent() : nullptr; n; n = n->getParent())
        if (auto* list = dynamic_cast<const ScrollView*>(n))
            if (list->isClippingToBounds()) clip = intersect(clip, viewRect(list));
    return clip;
}

Vec2 unit(KeyboardFocus::Direction direction) {
    switch (direction) {
        case KeyboardFocus::Direction::UP: return Vec2(0.f, 1.f);
        case KeyboardFocus::Direction::DOWN: return Vec2(0.f, -1.f);
        case KeyboardFocus::Direction::LEFT: return Vec2(-1.f, 0.f);
        case KeyboardFocus::Direction::RIGHT: return Vec2(1.f, 0.f);
    }
    return Vec2::ZERO;
}

bool vertical(KeyboardFocus::Direction direction) {
    return direction == KeyboardFocus::Direction::UP || direction == KeyboardFocus::Direction::DOWN;
}

bool scrollsAlong(const ScrollView* list, KeyboardFocus::Direction direction) {
    const ScrollView::Direction d = list->getDirection();
    if (d == ScrollView::Direction::BOTH) return true;
    return vertical(direction) ? d == ScrollView::Direction::VERTICAL : d == ScrollView::Direction::HORIZONTAL;
}

// The offset that shows more of the list in a direction (content moves the other way), or
// the current one when the list ends there.
Vec2 steppedOffset(const ScrollView* list, KeyboardFocus::Direction direction) {
    const Vec2 offset = list->getContentOffset();
    if (!scrollsAlong(list, direction)) return offset;
    const Size view = list->getViewSize();
    const Vec2 way = unit(direction);
    const Vec2 step(-way.x * view.width * kScrollStepShare, -way.y * view.height * kScrollStepShare);
    return list->clampedOffset(offset + step);
}

bool canScroll(const ScrollView* list, KeyboardFocus::Direction direction) {
    return !steppedOffset(list, direction).fuzzyEquals(list->getContentOffset(), 0.5f);
}

void scrollStep(ScrollView* list, KeyboardFocus::Direction direction) {
    list->setContentOffset(steppedOffset(list, direction), false);
}

// Scrolls every list around the node so that the rectangle is wholly in view (its top
// first when it is taller than the view).
void scrollIntoView(Node* node, const Rect& worldRect) {
    for (Node* n = node ? node->getParent() : nullptr; n; n = n->getParent()) {
        auto* list = dynamic_cast<ScrollView*>(n);
        if (!list || list->getDirection() == ScrollView::Direction::NONE) continue;
        const Size view = list->getViewSize();
        const AffineTransform toList = list->getWorldToNodeTransform();
        const Rect r = toList.apply(worldRect);
        Vec2 offset = list->getContentOffset();
        const bool alongY = list->getDirection() != ScrollView::Direction::HORIZONTAL;
        const bool alongX = list->getDirection() != ScrollView::Direction::VERTICAL;
        if (alongY) {
            if (r.getMaxY() > view.height) offset.y -= r.getMaxY() - view.height + kScrollMargin;
            else if (r.getMinY() < 0.f) offset.y += -r.getMinY() + kScrollMargin;
        }
        if (alongX) {
            if (r.getMinX() < 0.f) offset.x += -r.getMinX() + kScrollMargin;
            else if (r.getMaxX() > view.width) offset.x -= r.getMaxX() - view.width + kScrollMargin;
        }
        offset = list->clampedOffset(offset);
        if (!offset.fuzzyEquals(list->getContentOffset(), 0.01f)) list->setContentOffset(offset, false);
    }
}

// Reading order: top row first, left to right within a row.
bool readsBefore(const Rect& a, const Rect& b) {
    const float ay = std::round(a.getMidY()), by = std::round(b.getMidY());
    if (ay != by) return ay > by;
    return a.getMidX() < b.getMidX();
}

Focusable* asFocusable(Node* node) { return node ? dynamic_cast<Focusable*>(node) : nullptr; }

}  // namespace

struct KeyboardFocus::Target {
    Node* node = nullptr;
    Focusable* focusable = nullptr;
    Rect rect;                   // world
    bool wholly = false;         // wholly in view
    ScrollView* list = nullptr;  // the innermost list around it
    bool takes = false;          // canTakeFocus (otherwise it may only keep the focus)
};

struct KeyboardFocus::Screen {
    std::vector<Target> targets;      // in drawing order; a list's targets in reading order
    std::vector<ScrollView*> lists;   // lists that take input, in drawing order

    const Target* find(const Node* node) const {
        for (const Target& t : targets)
            if (t.node == node) return &t;
        return nullptr;
    }
    int indexOf(const Node* node) const {
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (targets[i].node == node) return static_cast<int>(i);
        return -1;
    }
};

KeyboardFocus::KeyboardFocus() = default;
KeyboardFocus::~KeyboardFocus() = default;

KeyboardFocus::Screen KeyboardFocus::collect() const {
    Screen screen;
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return screen;

    struct Walk {
        Screen& out;
        void visitSelf(Node* node, const Rect& clip, ScrollView* list) {
            Focusable* f = asFocusable(node);
            if (!f || !f->canKeepFocus()) return;
            const Rect rect = f->focusRect();
            const Rect seen = intersect(rect, clip);
            if (isEmpty(seen)) return;
            Target t;
            t.node = node;
            t.focusable = f;
            t.rect = rect;
            t.wholly = std::fabs(seen.size.width - rect.size.width) < 0.5f &&
                       std::fabs(seen.size.height - rect.size.height) < 0.5f;
            t.list = list;
            t.takes = f->canTakeFocus();
            out.targets.push_back(t);
        }
        void walk(Node* node, Rect clip, ScrollView* list) {
            if (!node->isVisible() || !node->isRunning()) return;
            // What was drawn before a shown modal node lies under it.
            if (node->isModal()) {
                out.targets.clear();
                out.lists.clear();
            }
            std::size_t listStart = out.targets.size();
            if (auto* view = dynamic_cast<ScrollView*>(node)) {
                if (view->isClippingToBounds()) clip = intersect(clip, viewRect(view));
                if (isEmpty(clip)) return;
                list = view;
                if (view->isTouchEnabled() && view->getDirection() != ScrollView::Direction::NONE)
                    out.lists.push_back(view);
            }
            const auto& children = node->getChildren();
            std::size_t i = 0;
            for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(children[i], clip, list);
            visitSelf(node, clip, list);
            for (; i < children.size(); ++i) walk(children[i], clip, list);
            if (list == node) {
                listStart = std::min(listStart, out.targets.size());
                std::stable_sort(out.targets.begin() + static_cast<std::ptrdiff_t>(listStart), out.targets.end(),
                                 [](const Target& a, const Target& b) { return readsBefore(a.rect, b.rect); });
            }
        }
    };
    Walk walk{screen};
    walk.walk(scene, screenRect(), nullptr);
    return screen;
}

Node* KeyboardFocus::getFocused() const {
    Node* node = focused_.get();
    if (!node || !node->isRunning() || !asFocusable(node)) return nullptr;
    return node;
}

void KeyboardFocus::hide() {
    if (!shown_) return;
    shown_ = false;
    detail::g_redrawRequested = true;
}

void KeyboardFocus::clear() {
    focused_ = nullptr;
    pending_ = nullptr;
    covered_ = nullptr;
    shown_ = false;
}

void KeyboardFocus::showAt(Node* node) {
    if (focused_.get() != node || !shown_) detail::g_redrawRequested = true;
    focused_ = node;
    shown_ = node != nullptr;
}

bool KeyboardFocus::moveTo(Node* node) {
    Focusable* f = asFocusable(node);
    if (!f) return false;
    RefPtr<Node> keep(node);
    scrollIntoView(node, inflate(f->focusRect(), kRingGap + kRingInner + kRingOuter));
    showAt(node);
    return true;
}

Node* KeyboardFocus::firstTarget(const Screen& screen) const {
    // A dialog's main button; else the first button that is not a way back, wholly in view;
    // else anything.
    for (const Target& t : screen.targets)
        if (t.takes && t.focusable->isBoundToKey(KeyCode::ENTER)) return t.node;
    for (const Target& t : screen.targets)
        if (t.takes && t.wholly && !t.focusable->isBoundToKey(KeyCode::BACK)) return t.node;
    for (const Target& t : screen.targets)
        if (t.takes) return t.node;
    return nullptr;
}

void KeyboardFocus::update() {
    if (!shown_) return;
    const Screen screen = collect();
    Node* node = focused_.get();
    if (node && screen.find(node)) {
        pending_ = nullptr;
        return;
    }
    // Back from a dialog: the focus returns to where it was before the dialog covered it.
    if (Node* before = covered_.get(); before && screen.find(before)) {
        covered_ = nullptr;
        pending_ = nullptr;
        moveTo(before);
        return;
    }
    if (focused_) {
        // Only covered (by a dialog drawn over it): remembered for when the cover goes.
        if (node->isRunning() && asFocusable(node) && asFocusable(node)->canKeepFocus()) covered_ = focused_;
        focused_ = nullptr;
        detail::g_redrawRequested = true;
    }
    // The ring moves on once the new screen has settled: while it slides in, its first
    // target moves (and a back button at its edge would come into view first).
    Node* first = firstTarget(screen);
    if (!first) {
        pending_ = nullptr;
        return;
    }
    const Rect rect = asFocusable(first)->focusRect();
    const unsigned long frame = Director::getInstance()->getTotalFrames();
    if (pending_.get() == first && rect == pendingRect_ && frame != pendingFrame_) {
        pending_ = nullptr;
        moveTo(first);
        return;
    }
    if (pending_.get() != first || !(rect == pendingRect_)) {
        pending_ = first;
        pendingRect_ = rect;
        pendingFrame_ = frame;
    }
}

namespace {

// The best target from `from` in a direction among those accepted: the nearest along the
// direction, with a penalty for lying off to the side.
template <class Accept>
const KeyboardFocus::Target* nearest(const std::vector<KeyboardFocus::Target>& targets, const Node* self,
                                     const Rect& from, KeyboardFocus::Direction direction, Accept accept) {
    const Vec2 way = unit(direction);
    const Vec2 centre(from.getMidX(), from.getMidY());
    const KeyboardFocus::Target* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const auto& t : targets) {
        if (t.node == self || !t.takes || !accept(t)) continue;
        const Vec2 v(t.rect.getMidX() - centre.x, t.rect.getMidY() - centre.y);
        const float along = v.x * way.x + v.y * way.y;
        if (along < kMinTravel) continue;
        float gap;
        float drift;
        if (vertical(direction)) {
            gap = std::max(0.f, std::max(t.rect.getMinX(), from.getMinX()) - std::min(t.rect.getMaxX(), from.getMaxX()));
            drift = std::fabs(v.x);
        } else {
            gap = std::max(0.f, std::max(t.rect.getMinY(), from.getMinY()) - std::min(t.rect.getMaxY(), from.getMaxY()));
            drift = std::fabs(v.y);
        }
        const float score = along + 2.f * gap + 0.1f * drift;
        if (score < bestScore) {
            bestScore = score;
            best = &t;
        }
    }
    return best;
}

}  // namespace

namespace {

// Where a rectangle of a list's content stands now that the list has scrolled from an offset.
Rect followScroll(const ScrollView* list, const Rect& rect, const Vec2& offsetBefore) {
    const AffineTransform toWorld = list->getNodeToWorldTransform();
    const Vec2 moved = toWorld.apply(list->getContentOffset() - offsetBefore) - toWorld.apply(Vec2::ZERO);
    Rect r = rect;
    r.origin = r.origin + moved;
    return r;
}

bool sameRect(const Rect& a, const Rect& b) {
    return std::fabs(a.getMinX() - b.getMinX()) < 0.5f && std::fabs(a.getMinY() - b.getMinY()) < 0.5f &&
           std::fabs(a.size.width - b.size.width) < 0.5f && std::fabs(a.size.height - b.size.height) < 0.5f;
}

// One step of the list that way, no further than keeps a rectangle (world) wholly in view.
void stepKeeping(ScrollView* list, KeyboardFocus::Direction direction, const Rect& keep) {
    const Vec2 offset = list->getContentOffset();
    Vec2 delta = steppedOffset(list, direction) - offset;
    const Size view = list->getViewSize();
    const Rect r = list->getWorldToNodeTransform().apply(keep);
    delta.x = std::clamp(delta.x, std::min(0.f, -r.getMinX()), std::max(0.f, view.width - r.getMaxX()));
    delta.y = std::clamp(delta.y, std::min(0.f, -r.getMinY()), std::max(0.f, view.height - r.getMaxY()));
    if (std::fabs(delta.x) >= 0.5f || std::fabs(delta.y) >= 0.5f) list->setContentOffset(offset + delta, false);
}

}  // namespace

Node* KeyboardFocus::restoreList(ScrollView* list, const Vec2& offset, Node* node, const Rect& rect) {
    if (!list->getContentOffset().fuzzyEquals(offset, 0.01f)) list->setContentOffset(offset, false);
    const Screen screen = collect();
    if (const Target* self = screen.find(node); self && sameRect(self->rect, rect)) return node;
    // The list made or reused its rows while it scrolled: the focus goes to the one standing there.
    for (const Target& t : screen.targets) {
        if (t.list == list && sameRect(t.rect, rect)) {
            showAt(t.node);
            return t.node;
        }
    }
    return nullptr;
}

bool KeyboardFocus::moveBy(Direction direction) {
    Screen screen = collect();
    Node* node = focused_.get();
    const Target* current = node ? screen.find(node) : nullptr;
    if (!current) {
        Node* first = firstTarget(screen);
        return first && moveTo(first);
    }
    RefPtr<Node> keep(node);
    ScrollView* list = current->list;
    const Rect from = current->rect;
    // Within a list the focus goes on along it, scrolling it, before it leaves the list.
    if (list) {
        const Vec2 start = list->getContentOffset();
        const auto inList = [list](const Target& t) { return t.list == list; };
        for (int steps = 0;; ++steps) {
            const Rect now = followScroll(list, from, start);
            if (const Target* next = nearest(screen.targets, node, now, direction, inList)) return moveTo(next->node);
            if (steps == kMaxScrollSteps || !canScroll(list, direction)) break;
            scrollStep(list, direction);
            screen = collect();
        }
        // Nothing further along the list: it goes back to where it was.
        node = restoreList(list, start, node, from);
        if (!node) {
            Node* first = firstTarget(collect());
            return first && moveTo(first);
        }
        keep = RefPtr<Node>(node);
        screen = collect();
    }
    if (const Target* next = nearest(screen.targets, node, from, direction, [](const Target&) { return true; }))
        return moveTo(next->node);
    if (list) {
        // Nothing that way at all: the list shows what lies beyond, as far as the focus stays
        // in view (the locked levels after the last open one).
        if (!canScroll(list, direction)) return false;
        stepKeeping(list, direction, inflate(from, kRingGap + kRingInner + kRingOuter));
        return true;
    }
    // Nothing that way: the arrow scrolls the front-most list that can go that way (pages
    // of text without buttons).
    for (auto it = screen.lists.rbegin(); it != screen.lists.rend(); ++it) {
        if (canScroll(*it, direction)) {
            scrollStep(*it, direction);
            return true;
        }
    }
    return false;
}

bool KeyboardFocus::tab(bool forward) {
    Screen screen = collect();
    Node* node = focused_.get();
    int index = node ? screen.indexOf(node) : -1;
    if (index < 0) {
        Node* first = firstTarget(screen);
        return first && moveTo(first);
    }
    RefPtr<Node> keep(node);
    ScrollView* list = screen.targets[static_cast<std::size_t>(index)].list;
    const bool across = list && list->getDirection() == ScrollView::Direction::HORIZONTAL;
    const Direction along = across ? (forward ? Direction::RIGHT : Direction::LEFT)
                                   : (forward ? Direction::DOWN : Direction::UP);
    const Rect from = screen.targets[static_cast<std::size_t>(index)].rect;
    const int n = static_cast<int>(screen.targets.size());
    auto nextFrom = [&](int i) {
        for (int k = 1; k <= n; ++k) {
            const int j = ((i + (forward ? k : -k)) % n + n) % n;
            if (screen.targets[static_cast<std::size_t>(j)].takes) return j;
        }
        return -1;
    };
    int next = nextFrom(index);
    // Leaving a list that goes on beyond its view: scroll it and take the next row instead.
    const auto leavesList = [&](int j) {
        if (j < 0) return true;
        const bool wrapped = forward ? j <= index : j >= index;
        return wrapped || screen.targets[static_cast<std::size_t>(j)].list != list;
    };
    if (list && leavesList(next)) {
        const Vec2 start = list->getContentOffset();
        for (int steps = 0; steps < kMaxScrollSteps && canScroll(list, along); ++steps) {
            scrollStep(list, along);
            screen = collect();
            const Rect now = followScroll(list, from, start);
            const Target* best = nullptr;
            for (const Target& t : screen.targets) {
                if (t.list != list || !t.takes || t.node == node) continue;
                const bool after = forward ? readsBefore(now, t.rect) : readsBefore(t.rect, now);
                if (!after) continue;
                if (!best || (forward ? readsBefore(t.rect, best->rect) : readsBefore(best->rect, t.rect))) best = &t;
            }
            if (best) return moveTo(best->node);
        }
        // No more rows that take the focus: the list goes back, and Tab leaves it.
        node = restoreList(list, start, node, from);
        screen = collect();
        index = node ? screen.indexOf(node) : -1;
        if (index < 0) {
            Node* first = firstTarget(screen);
            return first && moveTo(first);
        }
        keep = RefPtr<Node>(node);
        next = nextFrom(index);
    }
    if (next < 0 || next == index) return false;
    return moveTo(screen.targets[static_cast<std::size_t>(next)].node);
}

bool KeyboardFocus::pressBound(KeyCode code) {
    const Screen screen = collect();
    for (auto it = screen.targets.rbegin(); it != screen.targets.rend(); ++it) {
        if (!it->takes || !it->focusable->isBoundToKey(code)) continue;
        RefPtr<Node> keep(it->node);
        it->focusable->pressFocused();
        return true;
    }
    return false;
}

namespace {

// A band of a thickness along the inside of a rectangle.
void drawBand(Renderer& renderer, const Rect& r, float t, const Color4B& colour) {
    const AffineTransform& id = AffineTransform::IDENTITY;
    renderer.drawSolidRect(id, Rect(r.getMinX(), r.getMinY(), r.size.width, t), colour);
    renderer.drawSolidRect(id, Rect(r.getMinX(), r.getMaxY() - t, r.size.width, t), colour);
    renderer.drawSolidRect(id, Rect(r.getMinX(), r.getMinY() + t, t, r.size.height - 2.f * t), colour);
    renderer.drawSolidRect(id, Rect(r.getMaxX() - t, r.getMinY() + t, t, r.size.height - 2.f * t), colour);
}

}  // namespace

void KeyboardFocus::draw(Renderer& renderer) {
    Node* node = shown_ ? getFocused() : nullptr;
    Focusable* f = asFocusable(node);
    if (!f || !f->canKeepFocus()) return;
    // A ring that would reach beyond the list around it (a row as tall as the list, a row
    // scrolled half away by hand) is drawn along the list's edge instead, so it stays whole.
    const Rect outer = intersect(inflate(f->focusRect(), kRingGap + kRingInner + kRingOuter), clipOf(node));
    if (outer.size.width < 2.f * (kRingOuter + kRingInner) || outer.size.height < 2.f * (kRingOuter + kRingInner))
        return;
    // A light band inside a dark one reads on every background and every button colour.
    drawBand(renderer, outer, kRingOuter, kRingOuterColour);
    drawBand(renderer, inflate(outer, -kRingOuter), kRingInner, kRingInnerColour);
}

bool KeyboardFocus::reveal() {
    const Screen screen = collect();
    Node* node = focused_.get();
    if (!node || !screen.find(node)) node = firstTarget(screen);
    return node && moveTo(node);
}

bool KeyboardFocus::handleKey(KeyCode code) {
    if (TextInput::current()) return false;
    switch (code) {
        case KeyCode::UP:
        case KeyCode::DOWN:
        case KeyCode::LEFT:
        case KeyCode::RIGHT:
        case KeyCode::TAB:
        case KeyCode::BACK_TAB:
            // The first of these only shows where the focus is.
            if (!shown_) return reveal();
            if (code == KeyCode::TAB || code == KeyCode::BACK_TAB) return tab(code == KeyCode::TAB);
            return moveBy(code == KeyCode::UP     ? Direction::UP
                          : code == KeyCode::DOWN ? Direction::DOWN
                          : code == KeyCode::LEFT ? Direction::LEFT
                                                  : Direction::RIGHT);
        case KeyCode::ENTER: {
            if (shown_) {
                const Screen screen = collect();
                const Target* t = screen.find(focused_.get());
                if (t && t->takes) {
                    RefPtr<Node> keep(t->node);
                    t->focusable->pressFocused();
                    return true;
                }
            }
            if (pressBound(KeyCode::ENTER)) return true;
            return !shown_ && reveal();
        }
        case KeyCode::NONE:
            return false;
        default:
            return pressBound(code);
    }
}

}  // namespace engine
