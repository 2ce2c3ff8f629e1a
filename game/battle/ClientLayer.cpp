#include "game/battle/ClientLayer.h"

#include "game/audio/Sound.h"
#include "game/battle/MatchMessages.h"
#include "game/battle/NakamaObj.h"
#include "game/puzzle/ColorPuzzle.h"
#include "game/puzzle/ColourPanel.h"

using namespace engine;

ClientLayer::ClientLayer() = default;

void ClientLayer::SetNakamaObj(NakamaObj* obj) { BuildPlayersPanel(obj, kTagJoinerAvatar, kTagHostAvatar); }

void ClientLayer::LoadPuzzleMenu(const char* text) {
    ColorPuzzle* puzzle = ColorPuzzle::Create(text);
    // A text that holds no board leaves the layer waiting for the next one.
    if (!puzzle || puzzle->width < 1 || puzzle->height < 1) return;
    PlaceBoard(puzzle);
    // The joiner's corner goes where the host sees its own: both start at the same corner.
    puzzle->setRotation(180.f);
}

void ClientLayer::OnColourPicked(int colour) {
    if (currentPlayer != 1 || !board) return;
    const int w = board->width;
    const int h = board->height;
    if (!flood::IsColour(colour) || colour == board->cells[0][0] || colour == board->cells[h - 1][w - 1]) return;
    onSelectColor(currentPlayer, colour);
    UpdateScore();
    SetPlayer(1 - currentPlayer);
}

void ClientLayer::onSelectColor(int player, int colour) {
    if (player != 1 || !board) return;
    const int w = board->width;
    const int h = board->height;
    board->UpdateColor(w - 1, h - 1, colour, board->cells[h - 1][w - 1]);
    if (nakamaObj) nakamaObj->SendMatchData(match::kOpJoinerToHost, match::SetColor(colour, currentPlayer).c_str());
}

void ClientLayer::SetPlayer(int player) {
    RefreshColourPanel();
    currentPlayer = player;
    ShowTurn(player, 1);
    if (player == 1) PlayEffect("click.mp3", false);
}

void ClientLayer::UpdateScore() {
    if (!board) return;
    // The board's own size, whatever size the host sent.
    SetScoreText(board->CalcColor(board->width - 1, board->height - 1), board->CalcColor(0, 0));
}

void ClientLayer::onNakamaEvent(Ref* obj) {
    if (!nakamaObj || obj != nakamaObj) return;
    if (nakamaObj->eventType != kNakamaMatchData || nakamaObj->eventCode != match::kOpHostToJoiner) return;
    if (nakamaObj->eventSender != OpponentId()) return;
    const match::Message message = match::Parse(nakamaObj->eventText);
    if (!message.valid) return;
    if (message.tag == match::kTagSetPlayer) {
        SetPlayer(message.index);
    } else if (message.tag == match::kTagPuzzle) {
        if (board) {
            if (board->Import(nakamaObj->eventText.c_str())) {
                // A board of another size than before keeps to the same square on screen.
                ScaleBoard();
            }
        } else {
            LoadPuzzleMenu(nakamaObj->eventText.c_str());
        }
        RefreshColourPanel();
        UpdateScore();
    }
}
