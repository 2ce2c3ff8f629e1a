#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace engine {

class Texture2D;

enum class TextHAlignment { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment { TOP = 0, CENTER = 1, BOTTOM = 2 };

// UTF-8 text drawn with a TrueType/OpenType font file (found through FileUtils). Embedded
// line feeds break lines; a maximum line width wraps at spaces (or anywhere for CJK text).
// The content size is the rendered size (or the dimensions when they are set). The text is
// rasterised at the window's pixel scale and kept until something that changes it changes.
class Label : public Node {
public:
    ENGINE_CREATE_FUNC(Label)
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    bool init() override;
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFont(const std::string& fontFile, float fontSize);
    const std::string& getFontFile() const { return fontFile_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }
    void enableOutline(const Color4B& color, int width);
    // Width 0: no wrapping; height 0: as high as the text.
    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setMaxLineWidth(float width);
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }

    // Number of lines after wrapping; false font → 0.
    int getStringNumLines() const;
    // The lines after wrapping, as drawn.
    std::vector<std::string> getLines() const;
    // The font could not be opened: the label stays empty.
    bool hasFont() const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    void describe(NodeInfo& info) const override;

protected:
    Label();
    // Lays the text out again (content size) and drops the rasterised picture.
    void relayout();

    std::string text_;
    std::string fontFile_;
    float fontSize_ = 12.f;
    Color4B textColor_ = Color4B::WHITE;
    Color4B outlineColor_ = Color4B::BLACK;
    int outlineWidth_ = 0;
    Size dimensions_;
    float maxLineWidth_ = 0.f;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;

    struct Cache;
    mutable std::unique_ptr<Cache> cache_;
};

}  // namespace engine
