// A repaint of the whole 20 x 20 board (one colour, so every cell is repainted) tinting its
// sprites through the board view's held sprites, against finding each sprite among the 400
// children of a plain node by its tag, as the boards did before the view.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "puzzle/BoardView.h"
#include "puzzle/FloodRules.h"

namespace {

constexpr int kSide = flood::kMaxSide;

void RegisterCellPicture() {
    std::vector<unsigned char> white(64 * 64 * 4, 255);
    engine::Texture2D* texture = engine::Texture2D::createWithRGBA(white.data(), 64, 64, BoardView::kCellPicture);
    engine::SpriteFrame* frame =
        engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, 64, 64), BoardView::kCellPicture);
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(frame, BoardView::kCellPicture);
}

void FillWhole(flood::Cells& cells, int colour) {
    for (auto& row : cells)
        for (int& c : row) c = colour;
}

void BM_RepaintThroughBoardView(benchmark::State& state) {
    RegisterCellPicture();
    flood::Cells cells;
    FillWhole(cells, 0);
    engine::RefPtr<BoardView> view = BoardView::create(BoardView::Origin::BottomLeft);
    view->Sync(cells, kSide, kSide);
    int colour = 0;
    for (auto _ : state) {
        const int next = (colour + 1) % flood::kColourCount;
        flood::UpdateColor(cells, kSide, kSide, 0, 0, next, colour, &BoardView::RepaintCell, view.get());
        colour = next;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_RepaintThroughBoardView);

struct TagLookup {
    engine::Node* board;
    int width;
};

void TintByTag(void* context, int x, int y, int colour) {
    auto* lookup = static_cast<TagLookup*>(context);
    if (engine::Node* sprite = lookup->board->getChildByTag(y * lookup->width + x))
        sprite->setColor(gameBoardColor[colour]);
}

void BM_RepaintByTagLookup(benchmark::State& state) {
    RegisterCellPicture();
    flood::Cells cells;
    FillWhole(cells, 0);
    engine::RefPtr<engine::Node> board = engine::Node::create();
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(BoardView::kCellPicture);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            engine::Sprite* cell = engine::Sprite::createWithSpriteFrame(frame);
            cell->setColor(gameBoardColor[0]);
            board->addChild(cell, 0, y * kSide + x);
        }
    TagLookup lookup{board.get(), kSide};
    int colour = 0;
    for (auto _ : state) {
        const int next = (colour + 1) % flood::kColourCount;
        flood::UpdateColor(cells, kSide, kSide, 0, 0, next, colour, &TintByTag, &lookup);
        colour = next;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_RepaintByTagLookup);

}  // namespace
