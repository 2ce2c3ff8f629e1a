#include "game/battle/HostLayer.h"

#include "engine/Actions.h"
#include "game/audio/Sound.h"
#include "game/battle/BattleRules.h"
#include "game/battle/MatchMessages.h"
#include "game/battle/NakamaObj.h"
#include "game/data/GameData.h"
#include "game/data/PlayerInfo.h"
#include "game/puzzle/ColorPuzzle.h"
#include "game/puzzle/ColourPanel.h"

using namespace engine;

namespace {
constexpr float kReadyPollSeconds = 0.5f;
}  // namespace

HostLayer::HostLayer() = default;

void HostLayer::SetNakamaObj(NakamaObj* obj) {
    BuildPlayersPanel(obj, kTagHostAvatar, kTagJoinerAvatar);
    runAction(Sequence::create({DelayTime::create(kReadyPollSeconds), CallFunc::create([this] { HostInit(); })}));
}

void HostLayer::HostInit() {
    GameData* data = GameData::share();
    if (board || !data || !nakamaObj) return;
    const std::string ownId = nakamaObj->GetUserID();
    const GamePlayer& own = data->GetPlayerData(ownId.c_str());
    const GamePlayer* opponent = data->GetOpponentData(ownId.c_str());
    if (!own.ready || !opponent || !opponent->ready) {
        runAction(Sequence::create({DelayTime::create(kReadyPollSeconds), CallFunc::create([this] { HostInit(); })}));
        return;
    }
    LoadPuzzleMenu();
    if (!board) return;
    SendBoard();
    UpdateScore();
    SetPlayer(battle::FirstPlayer(board->CalcColor(0, 0), board->CalcColor(board->width - 1, board->height - 1)));
}

void HostLayer::LoadPuzzleMenu() {
    PlayerInfo* info = PlayerInfo::share();
    const int side = info ? info->boardWidth : 9;
    ColorPuzzle* puzzle = ColorPuzzle::Create(side, info ? info->boardHeight : side);
    if (!puzzle) return;
    PlaceBoard(puzzle);
}

void HostLayer::OnColourPicked(int colour) {
    if (currentPlayer != 0) return;
    onSelectColor(currentPlayer, colour);
}

void HostLayer::onSelectColor(int player, int colour) {
    if (!board) return;
    const int w = board->width;
    const int h = board->height;
    if (player == 1) board->UpdateColor(w - 1, h - 1, colour, board->cells[h - 1][w - 1]);
    else if (player == 0) board->UpdateColor(0, 0, colour, board->cells[0][0]);
    SendBoard();
    UpdateScore();
    NextTurn();
}

void HostLayer::NextTurn() {
    if (!board) return;
    if (!board->isSolve(2)) {
        SetPlayer(1 - currentPlayer);
        return;
    }
    SetPlayer(-1);
    const int win = battle::ResultWin(board->CalcColor(0, 0), board->CalcColor(board->width - 1, board->height - 1));
    if (nakamaObj) nakamaObj->SendMatchData(match::kOpLobby, match::Result(win).c_str());
}

void HostLayer::SetPlayer(int player) {
    RefreshColourPanel();
    currentPlayer = player;
    ShowTurn(player, 0);
    if (player == 0) PlayEffect("click.mp3", false);
    SendTurn();
}

void HostLayer::UpdateScore() {
    if (!board) return;
    SetScoreText(board->CalcColor(0, 0), board->CalcColor(board->width - 1, board->height - 1));
}

// The host owns the board, so it applies only what an honest joiner can send: its own
// colour, on its own turn, and a colour its buttons allow.
bool HostLayer::IsHonestJoinerMove(int player, int colour) const {
    if (!board || currentPlayer != 1 || player != 1 || !flood::IsColour(colour)) return false;
    const int w = board->width;
    const int h = board->height;
    return colour != board->cells[0][0] && colour != board->cells[h - 1][w - 1];
}

void HostLayer::onNakamaEvent(Ref* obj) {
    if (!nakamaObj || obj != nakamaObj) return;
    if (nakamaObj->eventType != kNakamaMatchData || nakamaObj->eventCode != match::kOpJoinerToHost) return;
    if (nakamaObj->eventSender != OpponentId()) return;
    const match::Message message = match::Parse(nakamaObj->eventText);
    if (!message.valid || message.tag != match::kTagSetColor || !board) return;
    if (IsHonestJoinerMove(message.index, message.color)) {
        onSelectColor(message.index, message.color);
        return;
    }
    // A confused joiner gets the true state again; a modified one cannot move for the host
    // or out of turn.
    SendBoard();
    SendTurn();
}

void HostLayer::SendBoard() {
    if (board && nakamaObj) nakamaObj->SendMatchData(match::kOpHostToJoiner, board->Export().c_str());
}

void HostLayer::SendTurn() {
    if (nakamaObj) nakamaObj->SendMatchData(match::kOpHostToJoiner, match::SetPlayer(currentPlayer).c_str());
}
