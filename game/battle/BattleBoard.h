#pragma once
// What the two battle boards share: the themed background and decorations, the touch
// blocking, the players' panel (avatars with names and spinning turn markers, the score box),
// the colour panel and the board placement. The hosting and the joining board differ only in
// who owns the board and who announces the turns.
#include <string>

#include "engine/Label.h"
#include "engine/Layer.h"

class ColorPuzzle;
class ColourPanel;
class NakamaObj;

class BattleBoard : public engine::Layer {
public:
    // Children of the layer.
    static constexpr int kTagColourMenu = 101;
    static constexpr int kTagBoard = 102;
    static constexpr int kTagHostAvatar = 104;
    static constexpr int kTagJoinerAvatar = 105;
    // Inside an avatar: its turn marker.
    static constexpr int kTagTurnMarker = 1001;

    bool init() override;

    // Player to move: 0 host, 1 joiner, -1 nobody.
    int currentPlayer = -1;
    // The battle board, a child of the layer; null until there is one.
    ColorPuzzle* board = nullptr;
    // The lobby's session object; not owned.
    NakamaObj* nakamaObj = nullptr;
    engine::Label* scoreLabel = nullptr;

protected:
    BattleBoard();
    // Builds both avatars (own one at the left with ownTag, the opponent's at the right with
    // the other tag), the score box "00 : 00", sets the own ready flag and sends "READY".
    void BuildPlayersPanel(NakamaObj* obj, int ownTag, int opponentTag);
    // Scales and places the board, then adds the colour panel under it (tag 101).
    void PlaceBoard(ColorPuzzle* puzzle);
    // Fits the board's own size into the board square again (a received board may differ).
    void ScaleBoard();
    ColourPanel* colourPanel() const;
    // Crosses on the two corner colours, buttons enabled exactly where no cross is.
    void RefreshColourPanel();
    // Menu opacity and enabled state, and which turn marker spins.
    void ShowTurn(int player, int ownPlayer);
    void SetScoreText(int ownSize, int otherSize);
    // The user id of the other player of the match, or "" when none is known.
    std::string OpponentId() const;
    void menuCallbackSelectColor(engine::Ref* item);
    virtual void OnColourPicked(int colour) = 0;
};
