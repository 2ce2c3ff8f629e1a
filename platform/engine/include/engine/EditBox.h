#pragma once
#include <string>

#include "engine/Input.h"
#include "engine/KeyboardFocus.h"
#include "engine/Node.h"

namespace engine {

class EditBox;
class Label;
class LayerColor;
class Scale9Sprite;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* /*box*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*box*/) {}
    // The player typed or deleted; `text` is the new text.
    virtual void editBoxTextChanged(EditBox* /*box*/, const std::string& /*text*/) {}
    // The entry is finished: return pressed, or the player tapped elsewhere / focused another
    // box (as a phone's keyboard closes). Comes after editBoxEditingDidEnd.
    virtual void editBoxReturn(EditBox* box) = 0;
};

// A single-line text entry on a nine-patch background. A tap on the box focuses it: it
// becomes the TextInput target (SDL text input, the automation `type` and `key` commands),
// shows a blinking caret and takes typed text up to the maximum length (in characters,
// UTF-8 aware; control characters and broken UTF-8 are dropped). Backspace deletes the last
// character; enter confirms. A touch that begins outside the box ends the editing (the touch
// itself goes on to whatever is there).
//
// While the text is empty the placeholder shows. Text wider than the box is clipped, and
// while editing it scrolls so that its end stays visible. Anchored at its centre by default;
// the box's colour tints the background only (the texts keep their own colours).
// setText() shows the given text as it is (the maximum length limits typing).
// Leaving the stage ends the editing without delegate calls.
// The keyboard focus can rest on an enabled box; Enter on it begins the editing, as a tap.
class EditBox : public Node, public TextInputTarget, public Focusable {
public:
    // background may be null (no background). It is resized to the box size.
    static EditBox* create(const Size& size, Scale9Sprite* background);
    virtual bool initWithSizeAndBackground(const Size& size, Scale9Sprite* background);
    ~EditBox() override;

    void setText(const std::string& text);
    const char* getText() const { return text_.c_str(); }
    void setPlaceHolder(const std::string& text);

    // The font of the text (and of the placeholder unless it has its own). There is no
    // default font file: without one the texts stay empty. The size defaults to 60% of the
    // box height.
    void setFont(const std::string& fontFile, float fontSize);
    void setFontName(const std::string& fontFile);
    void setFontSize(float fontSize);
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);

    // In characters; 0 or less: no limit.
    void setMaxLength(int maxLength) { maxLength_ = maxLength; }

    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Focus / unfocus as a tap would (and as the phone's keyboard would close).
    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const { return editing_; }

    Scale9Sprite* getBackground() const { return background_; }
    Label* getTextLabel() const { return textLabel_; }
    Label* getPlaceholderLabel() const { return placeholderLabel_; }

    // TextInputTarget
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void confirmInput() override;
    void focusLost() override;

    // Focusable
    bool canTakeFocus() const override { return enabled_ && isRunning(); }
    Rect focusRect() const override;
    void pressFocused() override { openKeyboard(); }

    void setColor(const Color3B& color) override;
    void setContentSize(const Size& size) override;
    void onEnter() override;
    void onExit() override;
    void describe(NodeInfo& info) const override;

    // Inner margin between the box's edge and the text.
    static constexpr float kPadding = 10.f;

protected:
    EditBox();

private:
    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    bool hitTest(const Vec2& worldPoint) const;
    void endEditing(bool notify);
    void refresh();
    void setCaretShown(bool shown);

    std::string text_;
    std::string placeholder_;
    std::string fontFile_;
    float fontSize_ = 0.f;  // 0: 60% of the box height
    Color4B fontColor_ = Color4B::WHITE;
    std::string placeholderFontFile_;
    float placeholderFontSize_ = 0.f;  // 0: the text's size
    Color4B placeholderColor_ = Color4B(166, 166, 166, 255);
    int maxLength_ = 0;
    bool enabled_ = true;
    bool editing_ = false;
    EditBoxDelegate* delegate_ = nullptr;

    Scale9Sprite* background_ = nullptr;  // children
    Node* clipper_ = nullptr;
    Label* textLabel_ = nullptr;
    Label* placeholderLabel_ = nullptr;
    LayerColor* caret_ = nullptr;
    RefPtr<EventListenerTouchOneByOne> listener_;
};

}  // namespace engine
