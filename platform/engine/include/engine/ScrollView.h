#pragma once
#include <vector>

#include "engine/Input.h"
#include "engine/Layer.h"

namespace engine {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // The content offset changed (drag, deceleration, bounce, setContentOffset).
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
};

// A window of viewSize onto a larger container node that the player drags.
//
// The content offset is the container's position relative to the view's lower-left corner.
// For content taller than the view, vH - cH shows the top of the content and 0 its bottom;
// for content wider than the view, 0 shows its left end and vW - cW its right end. Content
// smaller than the view rests with its top-left corner at the view's top-left corner.
//
// The node's own content size is the view size (so its bounding box is the visible
// rectangle); getContentSize()/setContentSize() called on a ScrollView mean the container's
// size, as in every scroll view API. Children added to the scroll view go into the
// container. Drawing is clipped to the view rectangle.
//
// Touches: one one-by-one listener at scene-graph priority, registered while on stage,
// swallowing by default. A touch that begins inside the view is taken; once it has moved
// more than kTouchMoveThreshold the content follows the finger (rubber-banding at half
// speed beyond the ends when bounceable), and after release it decelerates, then springs
// back into range.
//
// Presses inside the content hand their touch over: a button (a Menu) in the container that
// was pressed offers its touch to the view (EventDispatcher::handOverTouch) as the finger
// moves, and the view takes it once it has travelled more than kTouchMoveThreshold along
// the scroll direction from where it went down. The button is then released without
// firing and the content follows the finger from there on, lagging it by the threshold
// (so it does not jump), and decelerates after release as after any drag. Movement across
// the scroll direction never takes a press away; a tap stays a tap.
//
// What the clipping hides cannot be touched either: a touch that begins outside the view
// does not reach listeners inside the container (buttons of a half-visible row), while it
// still reaches everything else. (A front-most guard listener pauses the container's nodes
// while that touch lasts, at most until the next scheduler tick.)
//
// Moving content is stopped, not pressed: a touch that begins inside the view while the
// content decelerates, springs back or runs an animated setContentOffset stops it where it
// is and belongs to the view alone (the same guard keeps it from the container's buttons
// and cells), so nothing under the finger is pressed, highlighted or touched by it. It may
// go on to drag the content as usual. Let go without dragging, content held beyond an end
// springs back into range; content stopped within range stays where it stopped.
class ScrollView : public Layer {
public:
    enum class Direction { NONE = -1, HORIZONTAL = 0, VERTICAL = 1, BOTH = 2 };

    // How far (design units) a touch must travel before it scrolls instead of tapping; for a
    // touch that began on a button in the content, how far it must travel along the scroll
    // direction before the view takes it over.
    static constexpr float kTouchMoveThreshold = 10.f;
    // Duration of an animated setContentOffset and of the spring back into range.
    static constexpr float kBounceDuration = 0.15f;

    static ScrollView* create();
    // container null: an empty node of size zero is made.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    bool init() override;
    virtual bool initWithViewSize(const Size& viewSize, Node* container = nullptr);
    ~ScrollView() override;

    // --- geometry ---------------------------------------------------------------------
    void setContentOffset(const Vec2& offset, bool animated = false);
    void setContentOffsetInDuration(const Vec2& offset, float seconds);
    Vec2 getContentOffset() const;
    // The offsets of the content's far ends: min = (vW - cW, vH - cH), max = (0, 0).
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    // The offset the content springs back to from `offset` (clamped into its resting range).
    Vec2 clampedOffset(const Vec2& offset) const;

    virtual void setViewSize(const Size& size);
    Size getViewSize() const { return Node::getContentSize(); }
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const;

    Node* getContainer() const { return container_; }
    void setContainer(Node* container);

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }
    void setBounceable(bool bounceable) { bounceable_ = bounceable; }
    void setClippingToBounds(bool clipping) { clipping_ = clipping; }
    bool isClippingToBounds() const { return clipping_; }

    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
    ScrollViewDelegate* getDelegate() const { return delegate_; }

    // --- touches ------------------------------------------------------------------------
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }
    // A finger is scrolling the content.
    bool isDragging() const { return dragging_; }
    // The current touch has travelled beyond the threshold (it is not a tap).
    bool isTouchMoved() const { return touchMoved_; }
    // Deceleration or an offset animation is running.
    bool isScrolling() const { return motion_ != Motion::None; }
    // The current touch began on moving content and stopped it: it is no tap on anything.
    bool didTouchStopScrolling() const { return touchStoppedScrolling_; }
    // Does the world point lie in the visible rectangle?
    bool containsWorldPoint(const Vec2& worldPoint) const;

    // The listener's handlers. Public so that an owning widget can offer a touch to the
    // view itself (a drop-down list does); a touch the view took must then be followed by
    // the matching moved/ended/cancelled calls.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // A touch that a listener inside the view claimed and hands over (see above): taken,
    // and dragging from then on, when it began in the view and has since moved beyond the
    // threshold along the scroll direction, and the view follows no other touch.
    virtual bool onTouchHandedOver(Touch* touch, Event* event);

    // --- node -------------------------------------------------------------------------
    using Layer::addChild;
    void addChild(Node* child, int localZOrder) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, const Color3B& parentColor,
               uint8_t parentOpacity) override;
    void describe(NodeInfo& info) const override;

protected:
    ScrollView();
    // After every change of the offset, before the delegate hears of it.
    virtual void onContentOffsetChanged() {}
    void stopMotion();

private:
    enum class Motion { None, Decelerate, Animate };

    void applyOffset(const Vec2& offset);
    void startMotion(Motion motion);
    void step(float dt);
    void springBack();
    // Springs back when the content lies beyond an end; otherwise leaves it where it is.
    void settleIntoRange();
    // Would a touch beginning inside the view now stop moving content (see above)?
    bool takesTouchesOnMovingContent() const;
    Vec2 filterDirection(const Vec2& delta) const;
    Vec2 rubberBand(const Vec2& offset) const;
    bool isShownOnScreen() const;
    // Pauses the container's nodes for a touch beginning at worldPoint that they must not
    // get: outside the clipped view, or on moving content.
    void shieldContent(const Vec2& worldPoint);
    void releaseShield();

    Node* container_ = nullptr;  // retained as our child
    Direction direction_ = Direction::BOTH;
    bool bounceable_ = true;
    bool clipping_ = true;
    bool touchEnabled_ = true;
    bool swallowTouches_ = true;
    ScrollViewDelegate* delegate_ = nullptr;
    RefPtr<EventListenerTouchOneByOne> listener_;
    Node* touchGuard_ = nullptr;  // our child, drawn after the container
    RefPtr<EventListenerTouchOneByOne> guardListener_;
    std::vector<RefPtr<Node>> shielded_;  // container nodes paused for the current touch

    // The touch being followed.
    Touch* touch_ = nullptr;
    Vec2 touchStart_;          // node space
    Vec2 offsetAtTouchStart_;
    bool touchMoved_ = false;
    bool dragging_ = false;
    bool touchStoppedScrolling_ = false;
    struct Sample {
        double time;
        Vec2 offset;
    };
    std::vector<Sample> samples_;  // recent drag positions, for the release velocity

    Motion motion_ = Motion::None;
    Vec2 velocity_;            // deceleration, units per second
    Vec2 animFrom_, animTo_;
    float animDuration_ = 0.f;
    float animElapsed_ = 0.f;
};

}  // namespace engine
