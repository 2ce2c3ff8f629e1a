#pragma once
// The picture of a grid: one "color_white.png" sprite per used cell, 64 units apart, tinted
// with its cell's colour. The one-device board and the battle board both draw through it.
//
// The view holds its sprites by tag (tag y * width + x, the tag tests and automation look
// them up by), so a repaint touches one sprite without searching the children, and a board
// of another size reuses the sprite of each tag, as a lookup by tag would.
//
// With the colour-blind aid on, each cell sprite carries the symbol of its colour as its own
// child (tag kTagSymbol), untinted and centred, so lookups on the view by tag find the
// cells as before, and a repaint changes the symbol with the colour.
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "game/puzzle/FloodRules.h"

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
    // The aid's symbol on that cell while the aid is on, or null (aid off, outside the grid,
    // or a picture missing).
    engine::Sprite* CellSymbol(int x, int y) const;

    // Puts the aid's symbols on every cell (on) or takes them away (off) at once. A view
    // starts as the player's settings say (off without them).
    void ShowSymbols(bool on);
    bool SymbolsShown() const { return symbolsOn_; }
    // Turns the board; its symbols turn back by as much, so they stand upright on the screen
    // as on the colour buttons (a joiner's battle board is turned by 180 degrees).
    void setRotation(float degrees) override;
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

    static constexpr float kCellPitch = 64.f;
    static constexpr const char* kCellPicture = "color_white.png";
    // Tag of the aid's symbol on a cell sprite and on a colour button's picture; no other
    // node of a board has it.
    static constexpr int kTagSymbol = 998;
    // The aid's picture of colour number 0..5 ("aid_symbol_<n>.png"), or null.
    static const char* SymbolPicture(int colour);
    // Its frame (loaded and cached once), or null (no colour number, or the picture missing).
    static engine::SpriteFrame* SymbolFrame(int colour);

protected:
    explicit BoardView(Origin origin);

private:
    static constexpr int kMaxCells = flood::kMaxSide * flood::kMaxSide;

    // The symbol of the cell of that tag in line with its colour (-1: none shown).
    void PlaceSymbol(int tag, int colour);
    // Repaint of a cell while the aid is on: its colour and its symbol.
    void RepaintWithSymbol(int tag, int colour);
    // Looks the six symbol frames up while the aid is on (a missing one is looked for again
    // at the next Sync), so a repaint only picks one.
    void LoadSymbolFrames();

    Origin origin_;
    int columns_ = 0;
    int rows_ = 0;
    bool symbolsOn_ = false;
    // Indexed by tag. Retained, so a sprite someone took off the view is never a dangling
    // pointer; Sync replaces it.
    engine::RefPtr<engine::Sprite> sprites_[kMaxCells];
    // The aid's symbol of each cell sprite (kept while the aid is off, hidden), and the
    // colour each cell shows, so turning the aid on needs no board.
    engine::RefPtr<engine::Sprite> symbols_[kMaxCells];
    signed char shown_[kMaxCells];
    engine::RefPtr<engine::SpriteFrame> symbolFrames_[flood::kColourCount];
};
