#pragma once
// The board layer of the games played on one device: single-player levels (a move budget)
// and stages (fewest moves), and the two-player game where each side has a colour panel at
// its end of the screen. The game parameters are read from PlayerInfo when it is built; the
// end of a game goes to the main-menu layer's ShowResult.
#include "engine/Layer.h"
#include "engine/Node.h"
#include "puzzle/FloodRules.h"

class GameScene : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(GameScene)

    bool init() override;
    void LoadPuzzleMenu();
    // The colour panel of side value 1 (bottom, side 0) or 2 (top, side 1), not yet added.
    engine::Node* LoadPlayerMenu(int side);
    void CalcColor();
    void CheckColor(int x, int y, int colour);
    void UpdateColor(int x, int y, int newColour, int oldColour);
    void SwapPlayer();
    void UpdateStep();
    void menuCallbackSelectColor(engine::Ref* sender);
    void CheckSolve();

    // Children of the layer.
    static constexpr int kTagPanel1 = 1;
    static constexpr int kTagPanel2 = 2;
    static constexpr int kTagMoveCounter = 3;
    static constexpr int kTagBoard = 4;
    // Inside a panel: the colour menu has the panel's tag, button i tag i, and:
    static constexpr int kTagCross = 999;
    static constexpr int kTagScore = 5;

    int steps = 0;
    int count = 0;
    int currentSide = 1;
    flood::Cells cells = {};
    flood::Marks visited = {};
    int score0 = 0;
    int score1 = 0;
    int extraMoves = 0;
    engine::Node* boardNode = nullptr;

    // The parameters the board was built with (copied from PlayerInfo by init).
    bool twoPlayers = false;
    int level = 0;
    int width = 0;
    int height = 0;
    // Set when the game has ended; no move is taken after that.
    bool finished = false;
    bool won = false;
    int winner = -1;

protected:
    GameScene();

private:
    bool IsTaken(int colour) const;
    // Clears the marks and counts the territory of (x, y) into count.
    int CountTerritory(int x, int y);
    void RefreshPanel(int side);
    static void TintCell(void* self, int x, int y, int colour);
};
