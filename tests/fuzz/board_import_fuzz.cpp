// Any bytes as a received board text: never a crash, never a size or colour outside the
// arrays and the colour table, and whatever is read plays and writes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

#include "engine/Ref.h"
#include "engine/Texture.h"
#include "game/puzzle/BoardText.h"
#include "game/puzzle/ColorPuzzle.h"
#include "game/puzzle/FloodRules.h"

namespace {

// The battle board node, kept across inputs as a joiner keeps its board between texts.
ColorPuzzle* Puzzle() {
    static engine::RefPtr<ColorPuzzle> puzzle;
    if (!puzzle) {
        std::vector<unsigned char> white(64 * 64 * 4, 255);
        engine::Texture2D* texture = engine::Texture2D::createWithRGBA(white.data(), 64, 64, "color_white.png");
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(
            engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, 64, 64), "color_white.png"),
            "color_white.png");
        puzzle = ColorPuzzle::Create(9, 9);
    }
    return puzzle.get();
}

// The node's board: sizes and colours in range, every used cell's sprite showing it.
void CheckPuzzle(ColorPuzzle* p) {
    if (p->width < 0 || p->width > flood::kMaxSide || p->height < 0 || p->height > flood::kMaxSide) std::abort();
    if ((p->width == 0) != (p->height == 0)) std::abort();
    for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) {
            if (!flood::IsColour(p->cells[y][x])) std::abort();
            engine::Node* sprite = p->getChildByTag(y * p->width + x);
            if (!sprite || sprite->getColor() != gameBoardColor[p->cells[y][x]]) std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static flood::Cells cells;
    static flood::Marks visited;
    int width = 3, height = 2;
    for (int y = 0; y < flood::kMaxSide; ++y)
        for (int x = 0; x < flood::kMaxSide; ++x) cells[y][x] = (x + y) % flood::kColourCount;

    const auto result = board::ImportBoard(reinterpret_cast<const char*>(data), size, cells, width, height);
    switch (result) {
        case board::ReadResult::NotAnObject:
            if (width != 0 || height != 0) std::abort();
            break;
        case board::ReadResult::Refused:
            if (width != 3 || height != 2) std::abort();
            break;
        case board::ReadResult::Read:
            if (width < 1 || width > flood::kMaxSide || height < 1 || height > flood::kMaxSide) std::abort();
            break;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!flood::IsColour(cells[y][x])) std::abort();

    // A byte order mark in front sends the text the general way; both ways read alike.
    if (size == 0 || data[0] != 0xEF) {
        static flood::Cells general;
        std::memcpy(general, cells, sizeof general);
        int w = width, h = height;
        const std::string marked = "\xEF\xBB\xBF" + std::string(reinterpret_cast<const char*>(data), size);
        if (board::ImportBoard(marked.data(), marked.size(), general, w, h) != result) std::abort();
        if (w != width || h != height || std::memcmp(general, cells, sizeof general) != 0) std::abort();
    }

    // Play both corners once, as a battle would.
    flood::IsSolved(cells, visited, width, height, 2);
    if (width > 0 && height > 0) {
        const int a = cells[0][0];
        flood::UpdateColor(cells, width, height, 0, 0, (a + 1) % 6, a);
        const int z = cells[height - 1][width - 1];
        flood::UpdateColor(cells, width, height, width - 1, height - 1, (z + 2) % 6, z);
        flood::CalcColor(cells, visited, width, height, width - 1, height - 1);
    }

    const std::string text = board::ExportBoard(cells, width, height);
    if (result == board::ReadResult::Read) {
        static flood::Cells again;
        int w2 = 0, h2 = 0;
        if (board::ImportBoard(text.c_str(), again, w2, h2) != board::ReadResult::Read) std::abort();
        if (w2 != width || h2 != height) std::abort();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (again[y][x] != cells[y][x]) std::abort();
    }

    ColorPuzzle* puzzle = Puzzle();
    const std::string received(reinterpret_cast<const char*>(data), size);
    const bool read = puzzle->Import(received.c_str());
    if (read) CheckPuzzle(puzzle);
    if (puzzle->width > 0) {
        const int a = puzzle->cells[0][0];
        puzzle->UpdateColor(0, 0, (a + 3) % 6, a);
        CheckPuzzle(puzzle);
    }
    puzzle->isSolve(2);
    puzzle->isSolve(1);
    // An emptied board must come back with the next good text, as the next move brings it.
    if (puzzle->width == 0 && !puzzle->Import(text.c_str()) && result == board::ReadResult::Read) std::abort();
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
