// A repaint of the whole 20 x 20 board (one colour, so every cell is repainted) tinting its
// sprites through the board view's held sprites, against finding each sprite among the 400
// children of a plain node by its tag, as the boards did before the view; with the
// colour-blind aid off (argument 0) and on (1: each cell's symbol changes with its colour).
// Also a new board synced onto a view that showed another (Retry), aid off and on.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "game/puzzle/BoardView.h"
#include "game/puzzle/FloodRules.h"

namespace {

constexpr int kSide = flood::kMaxSide;

void RegisterCellPicture() {
    std::vector<unsigned char> white(64 * 64 * 4, 255);
    engine::Texture2D* texture = engine::Texture2D::createWithRGBA(white.data(), 64, 64, BoardView::kCellPicture);
    engine::SpriteFrame* frame =
        engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, 64, 64), BoardView::kCellPicture);
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(frame, BoardView::kCellPicture);
}

// The aid's six symbols: white shapes on a clear ground, as the real pictures are.
void RegisterSymbolPictures() {
    std::vector<unsigned char> shape(64 * 64 * 4, 0);
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x)
            for (int c = 0; c < 4; ++c) shape[(size_t(y) * 64 + size_t(x)) * 4 + size_t(c)] = 255;
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    for (int colour = 0; colour < flood::kColourCount; ++colour) {
        const char* name = BoardView::SymbolPicture(colour);
        if (frames->getSpriteFrameByName(name)) continue;
        engine::Texture2D* texture = engine::Texture2D::createWithRGBA(shape.data(), 64, 64, name);
        frames->addSpriteFrame(engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, 64, 64), name), name);
    }
}

void FillWhole(flood::Cells& cells, int colour) {
    for (auto& row : cells)
        for (int& c : row) c = colour;
}

void BM_RepaintThroughBoardView(benchmark::State& state) {
    RegisterCellPicture();
    RegisterSymbolPictures();
    flood::Cells cells;
    FillWhole(cells, 0);
    engine::RefPtr<BoardView> view = BoardView::create(BoardView::Origin::BottomLeft);
    view->ShowSymbols(state.range(0) == 1);
    view->Sync(cells, kSide, kSide);
    if (state.range(0) == 1 && !view->CellSymbol(kSide - 1, kSide - 1)) {
        state.SkipWithError("no symbols on the board");
        return;
    }
    int colour = 0;
    for (auto _ : state) {
        const int next = (colour + 1) % flood::kColourCount;
        flood::UpdateColor(cells, kSide, kSide, 0, 0, next, colour, &BoardView::RepaintCell, view.get());
        colour = next;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_RepaintThroughBoardView)->ArgName("aid")->Arg(0)->Arg(1);

// Two dealt boards in turn synced onto one view, as a retry deals a new board.
void BM_SyncNewBoard(benchmark::State& state) {
    RegisterCellPicture();
    RegisterSymbolPictures();
    flood::Cells boards[2];
    for (int b = 0; b < 2; ++b)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) boards[b][y][x] = (x * 7 + y * 3 + b) % flood::kColourCount;
    engine::RefPtr<BoardView> view = BoardView::create(BoardView::Origin::BottomLeft);
    view->ShowSymbols(state.range(0) == 1);
    int next = 0;
    for (auto _ : state) {
        view->Sync(boards[next], kSide, kSide);
        next = 1 - next;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_SyncNewBoard)->ArgName("aid")->Arg(0)->Arg(1);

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
