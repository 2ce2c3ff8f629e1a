#include "puzzle/BoardView.h"

#include "widgets/Factories.h"

const engine::Color3B gameBoardColor[flood::kColourCount] = {
    {192, 57, 43}, {58, 83, 155}, {244, 208, 63}, {0, 0, 0}, {27, 163, 156}, {235, 149, 50},
};

BoardView* BoardView::create(Origin origin) {
    auto* view = new BoardView(origin);
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

void BoardView::Sync(const flood::Cells& cells, int width, int height) {
    if (!flood::IsSize(width, height)) return;
    columns_ = width;
    rows_ = height;
    const int used = width * height;
    // The grid's lower-left corner relative to the view's origin.
    const float left = origin_ == Origin::Centre ? -32.f * width : 0.f;
    const float bottom = origin_ == Origin::Centre ? -32.f * height : 0.f;
    for (int tag = 0; tag < kMaxCells; ++tag) {
        engine::RefPtr<engine::Sprite>& sprite = sprites_[tag];
        if (sprite && sprite->getParent() != this) sprite = nullptr;
        if (tag >= used) {
            if (sprite) sprite->setVisible(false);
            continue;
        }
        const int x = tag % width;
        const int y = tag / width;
        if (!sprite) {
            engine::Sprite* made = CreateSpriteA(kCellPicture, true);
            if (!made) continue;  // a missing picture leaves the cell undrawn; the game still plays
            addChild(made, 0, tag);
            sprite = made;
        }
        const int colour = cells[y][x];
        sprite->setVisible(flood::IsColour(colour));
        if (flood::IsColour(colour)) sprite->setColor(gameBoardColor[colour]);
        sprite->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
        sprite->setPosition(kCellPitch * x + left, kCellPitch * (height - 1 - y) + bottom);
    }
}

void BoardView::Repaint(int x, int y, int colour) {
    if (!flood::IsInside(columns_, rows_, x, y) || !flood::IsColour(colour)) return;
    if (engine::Sprite* sprite = sprites_[y * columns_ + x]) sprite->setColor(gameBoardColor[colour]);
}

void BoardView::RepaintCell(void* view, int x, int y, int colour) {
    if (view) static_cast<BoardView*>(view)->Repaint(x, y, colour);
}

engine::Sprite* BoardView::CellSprite(int x, int y) const {
    if (!flood::IsInside(columns_, rows_, x, y)) return nullptr;
    return sprites_[y * columns_ + x];
}
