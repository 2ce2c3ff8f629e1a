#include "widgets/Factories.h"

#include <cctype>
#include <cstdio>
#include <cstring>

using namespace engine;

namespace {

bool IsEmpty(const char* text) { return text == nullptr || *text == '\0'; }

// Reads a directive after '%' at p; on success sets *conversion (0 for "%%") and returns
// the first byte after it, otherwise null.
const char* ParseDirective(const char* p, char* conversion) {
    if (*p == '%') {
        *conversion = 0;
        return p + 1;
    }
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (++digits > 3) return nullptr;  // widths beyond the buffer are no use to anyone
        ++p;
    }
    if (*p == '.') {
        ++p;
        digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            if (++digits > 3) return nullptr;
            ++p;
        }
    }
    if (*p == 'h') {
        ++p;
        if (*p == 'h') ++p;
    }
    if (*p && std::strchr("diouxX", *p)) {
        *conversion = *p;
        return p + 1;
    }
    return nullptr;
}

// True when the format reads at most one int and nothing else.
bool IsIntFormat(const char* format) {
    int conversions = 0;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            ++p;
            continue;
        }
        char conversion = 0;
        p = ParseDirective(p + 1, &conversion);
        if (p == nullptr) return false;
        if (conversion != 0 && ++conversions > 1) return false;
    }
    return true;
}

// Drops a UTF-8 sequence that the byte limit cut in two.
void TrimPartialCharacter(char* text, std::size_t length) {
    std::size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) return;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    std::size_t need = 1;
    if ((lead & 0xE0) == 0xC0) need = 2;
    else if ((lead & 0xF0) == 0xE0) need = 3;
    else if ((lead & 0xF8) == 0xF0) need = 4;
    if (need > 1 && length - (start - 1) < need) text[start - 1] = '\0';
}

}  // namespace

Sprite* CreateSpriteA(const char* name, bool cache) {
    if (IsEmpty(name)) return nullptr;
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    if (SpriteFrame* frame = frames->getSpriteFrameByName(name)) return Sprite::createWithSpriteFrame(frame);
    Sprite* sprite = Sprite::create(name);
    if (sprite == nullptr) return nullptr;
    if (cache && sprite->getSpriteFrame()) frames->addSpriteFrame(sprite->getSpriteFrame(), name);
    return sprite;
}

Sprite* CreateSpriteA(const std::string& name, bool cache) { return CreateSpriteA(name.c_str(), cache); }

Sprite* AddIcon(Node* parent, const char* name, int tag) {
    if (parent == nullptr) return nullptr;
    Sprite* icon = CreateSpriteA(name, true);
    if (icon == nullptr) return nullptr;
    const Rect box = parent->getBoundingBox();
    icon->setPosition(box.size.width * 0.5f, box.size.height * 0.5f);
    parent->addChild(icon, kIconZOrder, tag);
    return icon;
}

Sprite* AddIcon(Node* parent, const std::string& name, int tag) { return AddIcon(parent, name.c_str(), tag); }

Scale9Sprite* Create9Box(const char* name, int width, int height) {
    Sprite* picture = CreateSpriteA(name, true);
    if (picture == nullptr || picture->getSpriteFrame() == nullptr) return nullptr;
    Scale9Sprite* box = Scale9Sprite::createWithSpriteFrame(picture->getSpriteFrame());
    if (box == nullptr) return nullptr;
    box->setPreferredSize(Size(float(width), float(height)));
    box->setAnchorPoint(Vec2(0.5f, 0.5f));
    return box;
}

Scale9Sprite* Create9Box(const std::string& name, int width, int height) {
    return Create9Box(name.c_str(), width, height);
}

MenuItemLabel* CreateButton(const char* picture, const char* text, const char* font, const Color3B& colour,
                            Ref* /*target: bound into callback by the caller*/,
                            const std::function<void(Ref*)>& callback) {
    MenuItemImage* body = nullptr;
    if (!IsEmpty(picture)) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(picture)) {
            body = MenuItemImage::create();
            if (body) body->setNormalSpriteFrame(frame);
        } else {
            body = MenuItemImage::create(picture, "");
            if (body && body->getNormalImage() == nullptr) body = nullptr;  // picture missing
        }
    }

    Label* label = nullptr;
    if (!IsEmpty(text)) {
        label = Label::createWithTTF(text, font ? font : "", 30, Size::ZERO, TextHAlignment::LEFT,
                                     TextVAlignment::TOP);
        if (label) {
            label->setColor(colour);
            label->setAnchorPoint(Vec2(0.5f, 0.5f));
        }
    }

    if (body) {
        if (label) {
            const Size bodySize = body->getContentSize();
            const float labelWidth = label->getContentSize().width;
            if (labelWidth + 10.f > bodySize.width) label->setScale(bodySize.width / (labelWidth + 10.f));
            label->setPosition(bodySize.width * 0.5f, bodySize.height * 0.5f);
            body->addChild(label, 0, kButtonContentTag);
        }
        return MenuItemLabel::create(body, callback);
    }
    if (label) {
        label->setTag(kButtonContentTag);
        return MenuItemLabel::create(label, callback);
    }
    return nullptr;
}

const char* int2str(int value, const char* format) {
    static char buffer[128];
    if (format == nullptr || !IsIntFormat(format)) format = "%d";
    const int written = std::snprintf(buffer, sizeof buffer, format, value);
    if (written < 0) {
        std::snprintf(buffer, sizeof buffer, "%d", value);
    } else if (static_cast<std::size_t>(written) >= sizeof buffer) {
        TrimPartialCharacter(buffer, sizeof buffer - 1);
    }
    return buffer;
}
