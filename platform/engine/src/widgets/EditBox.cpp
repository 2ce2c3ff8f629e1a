/*
 * A single-line text field that draws its text, placeholder and caret inside a clipping child and
 * edits the text while it is attached to TextInput. A touch that begins and ends inside the box
 * opens the keyboard; insertText() and deleteBackward() then change the end of the text and tell
 * the delegate. Setters for text and fonts store their value and call refresh(), which derives
 * labels, scrolling and caret from the stored fields. Editing ends through endEditing(), which
 * detaches, stops the blinking and notifies the delegate, except when the box leaves the stage.
 */
#include "engine/EditBox.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace engine {

namespace {

// Names the blink timer so that endEditing() can cancel it.
const char* const kBlinkKey = "engine.EditBox.caret";
constexpr float kBlinkInterval = 0.5f;
constexpr float kCaretWidth = 2.f;

// Length of the well-formed UTF-8 sequence at s[i], 0 when it is broken.
std::size_t SequenceLength(const std::string& s, std::size_t i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the
    // comparisons below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        // A smaller second byte would be an overlong form of a character that fits in two bytes;
        // the 0xF0 case below does the same for three.
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) lo = 0x90;
        // F4 8F BF BF is U+10FFFF, the last code point.
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Tested before any further byte is read, so a sequence cut off at the end of the string
    // counts as broken.
    if (i + need > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < need; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return need;
}

// Counts code points by skipping continuation bytes: "é" is C3 A9 and counts as one. A symbol
// joined from several code points counts as several.
std::size_t CharacterCount(const std::string& s) {
    std::size_t count = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// Draws its children clipped to its own rectangle.
class ClipNode : public Node {
public:
    static ClipNode* create() {
        ClipNode* node = new ClipNode();
        return autoreleased(node, node->init());
    }
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, const Color3B& parentColor,
               uint8_t parentOpacity) override {
        // Returning before pushClip() keeps push and pop paired.
        if (!isVisible()) return;
        const Size size = getContentSize();
        // This transform serves the clip rectangle only; Node::visit() is still given the
        // parent's.
        const AffineTransform world = parentToWorld.concat(getNodeToParentTransform());
        renderer.pushClip(world.apply(Rect(0.f, 0.f, size.width, size.height)));
        Node::visit(renderer, parentToWorld, parentColor, parentOpacity);
        renderer.popClip();
    }
};

}  // namespace

EditBox::EditBox() = default;

// TextInput must not be left pointing at a destroyed box.
EditBox::~EditBox() { TextInput::detach(this); }

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    EditBox* box = new EditBox();
    return autoreleased(box, box->initWithSizeAndBackground(size, background));
}

bool EditBox::initWithSizeAndBackground(const Size& size, Scale9Sprite* background) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);

    if (background) {
        background_ = background;
        // A node has one parent at a time, so a background that already hangs somewhere is taken
        // off first.
        if (background->getParent()) background->removeFromParentAndCleanup(false);
        Node::addChild(background, 0);
    }
    clipper_ = ClipNode::create();
    Node::addChild(clipper_, 1);
    clipper_->setCascadeOpacityEnabled(true);

    textLabel_ = Label::create();
    placeholderLabel_ = Label::create();
    // The height of 10 is provisional; refresh() sets the real one.
    caret_ = LayerColor::create(fontColor_, kCaretWidth, 10.f);
    if (!clipper_ || !textLabel_ || !placeholderLabel_ || !caret_) return false;
    textLabel_->setAnchorPoint(Vec2(0.f, 0.5f));
    placeholderLabel_->setAnchorPoint(Vec2(0.f, 0.5f));
    caret_->setVisible(false);
    clipper_->addChild(placeholderLabel_, 0);
    clipper_->addChild(textLabel_, 1);
    clipper_->addChild(caret_, 2);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };

    // Comes last because it ends in refresh(), which needs the labels and caret made above and
    // gives them their first layout.
    setContentSize(size);
    return true;
}

void EditBox::setContentSize(const Size& size) {
    Node::setContentSize(size);
    if (background_) {
        background_->setPreferredSize(size);
        background_->setPosition(size.width * 0.5f, size.height * 0.5f);
    }
    if (clipper_) {
        clipper_->setPosition(kPadding, 0.f);
        // The padding is taken off both sides; a box narrower than that gets width 0, not a
        // negative one.
        clipper_->setContentSize(Size(std::max(0.f, size.width - 2.f * kPadding), size.height));
    }
    refresh();
}

void EditBox::setColor(const Color3B& color) {
    Node::setColor(color);
    // Only the background follows this colour; the texts keep their own font colours.
    if (background_) background_->setColor(color);
}

// --- texts and fonts ------------------------------------------------------------------------

void EditBox::setText(const std::string& text) {
    // Text set from code is taken whole: the length limit and the control character filter belong
    // to insertText(), and the delegate is not told.
    text_ = text;
    refresh();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void EditBox::setFont(const std::string& fontFile, float fontSize) {
    fontFile_ = fontFile;
    fontSize_ = fontSize;
    refresh();
}

void EditBox::setFontName(const std::string& fontFile) { setFont(fontFile, fontSize_); }

void EditBox::setFontSize(float fontSize) { setFont(fontFile_, fontSize); }

void EditBox::setFontColor(const Color3B& color) { setFontColor(Color4B(color, 255)); }

void EditBox::setFontColor(const Color4B& color) {
    fontColor_ = color;
    refresh();
}

void EditBox::setPlaceholderFontColor(const Color3B& color) { setPlaceholderFontColor(Color4B(color, 255)); }

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    placeholderColor_ = color;
    refresh();
}

void EditBox::refresh() {
    // The labels do not exist until initialisation has made them, and setters may be called with
    // nothing to lay out.
    if (!textLabel_) return;
    const Size size = Node::getContentSize();
    // A font size of 0 or less means automatic: 60% of the height, so a box 40 high gets 24.
    const float textSize = fontSize_ > 0.f ? fontSize_ : std::max(1.f, size.height * 0.6f);
    const std::string& placeholderFont = placeholderFontFile_.empty() ? fontFile_ : placeholderFontFile_;
    // Falls back to the size already worked out for the text, so an automatic size carries over to
    // the placeholder.
    const float placeholderSize = placeholderFontSize_ > 0.f ? placeholderFontSize_ : textSize;

    if (textLabel_->getFontFile() != fontFile_ || textLabel_->getFontSize() != textSize)
        textLabel_->setFont(fontFile_, textSize);
    if (placeholderLabel_->getFontFile() != placeholderFont || placeholderLabel_->getFontSize() != placeholderSize)
        placeholderLabel_->setFont(placeholderFont, placeholderSize);
    textLabel_->setTextColor(fontColor_);
    placeholderLabel_->setTextColor(placeholderColor_);
    textLabel_->setString(text_);
    placeholderLabel_->setString(placeholder_);
    textLabel_->setVisible(!text_.empty());
    placeholderLabel_->setVisible(text_.empty());

    const float inner = clipper_ ? clipper_->getContentSize().width : size.width;
    const float textWidth = text_.empty() ? 0.f : textLabel_->getContentSize().width;
    // While editing, long text scrolls left so that its end and the caret stay in sight.
    float x = 0.f;
    // With inner 100 and text 120 wide, x is 100 - 120 - 2 - 1 = -23. The caret then starts at -23
    // + 120 + 1 = 98 and its width of 2 ends exactly at 100.
    if (editing_ && textWidth + kCaretWidth + 1.f > inner) x = inner - textWidth - kCaretWidth - 1.f;
    textLabel_->setPosition(x, size.height * 0.5f);
    placeholderLabel_->setPosition(0.f, size.height * 0.5f);

    const float caretHeight = std::min(size.height, textSize);
    caret_->changeWidthAndHeight(kCaretWidth, caretHeight);
    caret_->setColor(Color3B(fontColor_));
    caret_->setOpacity(fontColor_.a);
    caret_->setPosition(x + textWidth + 1.f, (size.height - caretHeight) * 0.5f);
}

// --- editing --------------------------------------------------------------------------------

void EditBox::setCaretShown(bool shown) {
    if (caret_) caret_->setVisible(shown);
}

void EditBox::openKeyboard() {
    if (editing_ || !enabled_) return;
    // Retain with autorelease keeps the box alive until the pool drains, even if a callback below
    // drops the last other reference.
    retain();
    autorelease();
    // Set before attaching: if attaching calls back into focusLost(), endEditing() would ignore it
    // while this is still false.
    editing_ = true;
    TextInput::attach(this);
    if (!editing_) return;  // attaching handed focus straight back (nothing else to do)
    refresh();
    setCaretShown(true);
    // Toggles every half second, so a full blink takes one second.
    schedule([this](float) { setCaretShown(!caret_->isVisible()); }, kBlinkInterval, kBlinkKey);
    // Called last, when the box is fully in its editing state, as the delegate may close the
    // keyboard again.
    if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard() { endEditing(true); }

void EditBox::endEditing(bool notify) {
    if (!editing_) return;
    retain();
    autorelease();
    // Cleared first, so that a focusLost() arriving during detach() returns at the guard above and
    // the delegate is not told twice.
    editing_ = false;
    TextInput::detach(this);
    unschedule(kBlinkKey);
    setCaretShown(false);
    refresh();
    if (notify && delegate_) {
        // The first call may change delegate_; the local copy makes sure both calls go to the same
        // object.
        EditBoxDelegate* delegate = delegate_;
        delegate->editBoxEditingDidEnd(this);
        delegate->editBoxReturn(this);
    }
}

void EditBox::insertText(const std::string& utf8) {
    if (!editing_) return;
    std::size_t count = CharacterCount(text_);
    // A maximum of 0 or less means no limit. The limit counts code points, not bytes.
    const std::size_t limit = maxLength_ > 0 ? std::size_t(maxLength_) : std::string::npos;
    bool changed = false;
    // Input is cut at the limit: with a limit of 5 and 3 characters held, "abc" adds only "ab". If
    // setText() has already gone past the limit, nothing is added.
    for (std::size_t i = 0; i < utf8.size() && count < limit;) {
        const std::size_t len = SequenceLength(utf8, i);
        if (len == 0) {  // a broken byte is dropped
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (len > 1 || (c >= 0x20 && c != 0x7F)) {  // single line: no control characters
            text_.append(utf8, i, len);
            ++count;
            changed = true;
        }
        i += len;
    }
    // Input made up only of dropped characters, or arriving at a full box, does not reach the
    // delegate.
    if (!changed) return;
    retain();
    autorelease();
    refresh();
    // Typing shows the caret at once, even if the blink had just hidden it.
    setCaretShown(true);
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::deleteBackward() {
    if (!editing_ || text_.empty()) return;
    // Steps back over continuation bytes to the start of the last code point: for "aé", bytes 61
    // C3 A9, cut moves from 2 to 1 and "a" remains.
    std::size_t cut = text_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
    text_.erase(cut);
    retain();
    autorelease();
    refresh();
    setCaretShown(true);
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::confirmInput() { endEditing(true); }

void EditBox::focusLost() { endEditing(true); }

void EditBox::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Does nothing when the box is not being edited.
    if (!enabled) endEditing(true);
}

Rect EditBox::focusRect() const {
    const Size size = Node::getContentSize();
    // The whole box in world coordinates, including the padding.
    return getNodeToWorldTransform().apply(Rect(0.f, 0.f, size.width, size.height));
}

// --- touches and stage ----------------------------------------------------------------------

bool EditBox::hitTest(const Vec2& worldPoint) const {
    if (!isRunning()) return false;
    // A hidden ancestor hides the box too, so it must not take touches.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    const Size size = Node::getContentSize();
    // The point is brought into the box's own space, so the plain rectangle test also holds when
    // the box is moved, scaled or rotated.
    return Rect(0.f, 0.f, size.width, size.height).containsPoint(convertToNodeSpace(worldPoint));
}

bool EditBox::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (!touch) return false;
    // Returning true claims the touch, so that onTouchEnded() follows; the keyboard waits for the
    // release.
    if (enabled_ && hitTest(touch->getLocation())) return true;
    // Touching anything else puts the keyboard away; that touch goes on to its target.
    if (editing_) endEditing(true);
    return false;
}

void EditBox::onTouchEnded(Touch* touch, Event* /*event*/) {
    // Tested again because the finger may have slid off, or the box been disabled, since the touch
    // began.
    if (touch && enabled_ && hitTest(touch->getLocation())) openKeyboard();
}

void EditBox::onEnter() {
    Node::onEnter();
    // The check avoids registering the same listener twice.
    if (listener_ && !listener_->isRegistered())
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
}

void EditBox::onExit() {
    // Runs while the box is still on the stage, and silently: leaving the stage is not reported to
    // the delegate as a finished input.
    endEditing(false);
    if (listener_ && listener_->isRegistered())
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener_);
    Node::onExit();
}

void EditBox::describe(NodeInfo& info) const {
    info.kind = "EditBox";
    info.text = text_;
    info.strings.emplace_back("placeholder", placeholder_);
    info.numbers.emplace_back("maxLength", double(maxLength_));
    // The flag is given as 1 or 0 because numbers holds numeric values.
    info.numbers.emplace_back("editing", editing_ ? 1.0 : 0.0);
}

}  // namespace engine
