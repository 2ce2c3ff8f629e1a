#pragma once
// The picture of a grid: one "color_white.png" sprite per used cell, 64 units apart, tinted
// with its cell's colour. The one-device board and the battle board both draw through it.
//
// The view holds its sprites by tag (tag y * width + x, the tag tests and automation look
// them up by), so a repaint touches one sprite without searching the children, and a board
// of another size reuses the sprite of each tag, as a lookup by tag would.
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "puzzle/FloodRules.h"

// The six board colours by colour number; every cell and colour button takes its colour here.
extern const engine::Color3B gameBoardColor[flood::kColourCount];

class BoardView : public engine::Node {
public:
    // Where the grid sits relative to the view's own origin.
    enum class Origin {
        BottomLeft,  // the grid's bottom-left corner on the origin (the one-device board)
        Centre,      // the grid centred on the origin (the battle board, placed as a whole)
    };

    static BoardView* create(Origin origin);

    // Brings the sprites in line with the used cells: each shows its cell's colour at its
    // place, a sprite is made for a cell that has none, and sprites beyond the used cells
    // (left over from a larger board) are hidden. A cell without a colour number shows
    // nothing; a size outside 0..20 is refused and nothing changes. A missing picture
    // leaves its cells undrawn (another Sync tries again).
    void Sync(const flood::Cells& cells, int width, int height);

    // Tints the sprite of (x, y) in the colour; a cell outside the synced grid or a value
    // that is no colour number changes nothing.
    void Repaint(int x, int y, int colour);
    // Repaint in the shape of a flood::RepaintHook; the context is the BoardView.
    static void RepaintCell(void* view, int x, int y, int colour);

    // The sprite of (x, y) of the synced grid, or null (outside, or its picture missing).
    engine::Sprite* CellSprite(int x, int y) const;
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    Origin GetOrigin() const { return origin_; }

    static constexpr float kCellPitch = 64.f;
    static constexpr const char* kCellPicture = "color_white.png";

protected:
    explicit BoardView(Origin origin) : origin_(origin) {}

private:
    static constexpr int kMaxCells = flood::kMaxSide * flood::kMaxSide;

    Origin origin_;
    int columns_ = 0;
    int rows_ = 0;
    // Indexed by tag. Retained, so a sprite someone took off the view is never a dangling
    // pointer; Sync replaces it.
    engine::RefPtr<engine::Sprite> sprites_[kMaxCells];
};
