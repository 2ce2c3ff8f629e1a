#pragma once
// The battle board of the side that joins: it shows the board and the turns the host sends,
// applies the player's own pick to its copy at once and proposes it to the host.
#include "game/battle/BattleBoard.h"

class ClientLayer : public BattleBoard {
public:
    ENGINE_CREATE_FUNC(ClientLayer)

    void SetNakamaObj(NakamaObj* obj);
    // The first board text: the board, turned by 180 degrees, and the colour panel.
    void LoadPuzzleMenu(const char* text);
    void onSelectColor(int player, int colour);
    void SetPlayer(int player);
    void UpdateScore();
    // Every event of the lobby's session object; handles the host's board texts and turns.
    void onNakamaEvent(engine::Ref* obj);

protected:
    ClientLayer();
    void OnColourPicked(int colour) override;
};
