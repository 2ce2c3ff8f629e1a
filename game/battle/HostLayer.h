#pragma once
// The battle board of the side that hosts: it owns the board, applies its own moves and the
// joiner's, decides whose turn it is and announces the result.
#include "game/battle/BattleBoard.h"

class HostLayer : public BattleBoard {
public:
    ENGINE_CREATE_FUNC(HostLayer)

    void SetNakamaObj(NakamaObj* obj);
    // Starts the battle once both sides are ready; polls every 0.5 s until then.
    void HostInit();
    void LoadPuzzleMenu();
    void onSelectColor(int player, int colour);
    void NextTurn();
    void SetPlayer(int player);
    void UpdateScore();
    // Every event of the lobby's session object; handles the joiner's moves.
    void onNakamaEvent(engine::Ref* obj);

protected:
    HostLayer();
    void OnColourPicked(int colour) override;

private:
    // True when a move for `player` with `colour` is one the joiner may make now.
    bool IsHonestJoinerMove(int player, int colour) const;
    void SendBoard();
    void SendTurn();
};
