#pragma once
// The computer opponent: a second player on the game server with its own account and session
// object, which always joins and picks, on its turn, the colour that gives it the largest
// territory right away.
#include <string>

#include "engine/Node.h"

class ColorPuzzle;
class NakamaObj;

class RobotNode : public engine::Node {
public:
    ENGINE_CREATE_FUNC(RobotNode)

    // Events of every session object that is not the lobby's; only its own are acted on.
    void onNakamaEvent(engine::Ref* obj);
    void onRobotTurn();

    // Its session object (a child); the lobby configures it and calls Login.
    NakamaObj* nakamaObj = nullptr;
    // Its copy of the board, an invisible child; null until the first board text.
    ColorPuzzle* board = nullptr;

protected:
    RobotNode();
    bool init() override;

private:
    void EnterMatchmaker();
    void OnMatchData();
    std::string opponentId_;
};
