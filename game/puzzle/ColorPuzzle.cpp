#include "puzzle/ColorPuzzle.h"

#include <algorithm>

#include "engine/Sprite.h"
#include "puzzle/BoardText.h"
#include "widgets/Factories.h"

const engine::Color3B gameBoardColor[flood::kColourCount] = {
    {192, 57, 43}, {58, 83, 155}, {244, 208, 63}, {0, 0, 0}, {27, 163, 156}, {235, 149, 50},
};

namespace {
constexpr const char* kCellPicture = "color_white.png";
constexpr float kCellPitch = 64.f;
}  // namespace

ColorPuzzle::ColorPuzzle() = default;
ColorPuzzle::~ColorPuzzle() = default;

ColorPuzzle* ColorPuzzle::CreateEmpty() {
    auto* puzzle = new ColorPuzzle();
    if (!puzzle->init()) {
        delete puzzle;
        return nullptr;
    }
    puzzle->autorelease();
    return puzzle;
}

ColorPuzzle* ColorPuzzle::Create(int w, int h) {
    auto* puzzle = CreateEmpty();
    if (!puzzle) return nullptr;
    w = std::clamp(w, 1, flood::kMaxSide);
    h = std::clamp(h, 1, flood::kMaxSide);
    flood::Cells drawn = {};
    flood::DrawBattleBoard(drawn, w, h);
    // Built through its own text so that a created board and a received one take one path.
    const std::string text = board::ExportBoard(drawn, w, h);
    puzzle->Import(text.c_str());
    return puzzle;
}

ColorPuzzle* ColorPuzzle::Create(const char* text) {
    auto* puzzle = CreateEmpty();
    if (puzzle) puzzle->Import(text);
    return puzzle;
}

std::string ColorPuzzle::Export() const { return board::ExportBoard(cells, width, height); }

bool ColorPuzzle::Import(const char* text) {
    if (board::ImportBoard(text, cells, width, height) != board::ReadResult::Read) return false;
    SyncSprites();
    return true;
}

void ColorPuzzle::SyncSprites() {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            engine::Node* sprite = getChildByTag(CellTag(x, y));
            if (!sprite) {
                sprite = CreateSpriteA(kCellPicture, true);
                if (!sprite) continue;  // a missing picture leaves the cell undrawn
                addChild(sprite, 0, CellTag(x, y));
            }
            sprite->setColor(gameBoardColor[cells[y][x]]);
            sprite->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
            sprite->setPosition(kCellPitch * x - 32.f * width, kCellPitch * (height - 1 - y) - 32.f * height);
        }
    }
}

int ColorPuzzle::CalcColor(int x, int y) { return flood::CalcColor(cells, visited, width, height, x, y); }

void ColorPuzzle::CheckColor(int x, int y, int colour, int& count) {
    flood::CheckColor(cells, visited, width, height, x, y, colour, count);
}

void ColorPuzzle::TintCell(void* self, int x, int y, int colour) {
    auto* puzzle = static_cast<ColorPuzzle*>(self);
    if (engine::Node* sprite = puzzle->getChildByTag(puzzle->CellTag(x, y)))
        sprite->setColor(gameBoardColor[colour]);
}

void ColorPuzzle::UpdateColor(int x, int y, int newColour, int oldColour) {
    flood::UpdateColor(cells, width, height, x, y, newColour, oldColour, &ColorPuzzle::TintCell, this);
}

bool ColorPuzzle::isSolve(int players) { return flood::IsSolved(cells, visited, width, height, players); }
