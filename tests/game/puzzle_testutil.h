#pragma once
// Pictures for the board tests, registered in the sprite-frame cache under the names the
// boards ask for, so the tests do not depend on the generated resources.
#include <string>
#include <vector>

#include "engine/Texture.h"

namespace puzzle_test {

inline void RegisterPicture(const std::string& name, int side) {
    std::vector<unsigned char> pixels(static_cast<size_t>(side * side * 4), 255);
    engine::Texture2D* texture = engine::Texture2D::createWithRGBA(pixels.data(), side, side, name);
    engine::SpriteFrame* frame =
        engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, float(side), float(side)), name);
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
}

inline void RegisterBoardPictures() {
    RegisterPicture("color_white.png", 64);
    RegisterPicture("btn_x.png", 48);
}

// The colour-blind aid's six symbols, each its own frame of a size of its own (40 + n), so a
// test can tell which one a sprite shows.
inline void RegisterSymbolPictures() {
    for (int colour = 0; colour < 6; ++colour)
        RegisterPicture("aid_symbol_" + std::to_string(colour) + ".png", 40 + colour);
}

}  // namespace puzzle_test
