#include "game/battle/RobotNode.h"

#include <cstdlib>

#include "engine/Actions.h"
#include "game/battle/BattleRules.h"
#include "game/battle/MatchMessages.h"
#include "game/battle/NakamaObj.h"
#include "game/data/GameData.h"
#include "game/data/PlayerInfo.h"
#include "game/puzzle/ColorPuzzle.h"

using namespace engine;

namespace {
constexpr int kRobotElectionNumber = -1;  // below every number a person draws: the robot joins
constexpr int kRobotSide = 1;
}  // namespace

RobotNode::RobotNode() = default;

bool RobotNode::init() {
    if (!Node::init()) return false;
    nakamaObj = NakamaObj::create();
    if (!nakamaObj) return false;
    addChild(nakamaObj);
    return true;
}

void RobotNode::onNakamaEvent(Ref* obj) {
    if (!nakamaObj || obj != nakamaObj) return;
    switch (nakamaObj->eventType) {
        case kNakamaLoginSucceeded:
            nakamaObj->Connect();
            break;
        case kNakamaRtConnected:
            EnterMatchmaker();
            break;
        case kNakamaMatchFound:
            // The one other player of the match; messages from anyone else are not the game's.
            opponentId_.clear();
            if (nakamaObj->matched) {
                const std::string own = nakamaObj->GetUserID();
                for (const auto& user : nakamaObj->matched->users) {
                    if (user.presence.userId != own) {
                        opponentId_ = user.presence.userId;
                        break;
                    }
                }
            }
            break;
        case kNakamaPlayerJoined:  // a robot first in the match announced itself to nobody
        case kNakamaMatchJoined:
            nakamaObj->SendMatchData(match::kOpLobby, match::WhosHost(kRobotElectionNumber).c_str());
            nakamaObj->SendMatchData(match::kOpLobby, match::Ready().c_str());
            break;
        case kNakamaMatchData:
            if (nakamaObj->eventSender == opponentId_) OnMatchData();
            break;
        default:
            break;  // a failed login or a lost connection leaves the robot idle; the lobby decides
    }
}

void RobotNode::OnMatchData() {
    const int op = nakamaObj->eventCode;
    if (op != match::kOpLobby && op != match::kOpHostToJoiner) return;
    const match::Message message = match::Parse(nakamaObj->eventText);
    if (!message.valid) return;
    if (op == match::kOpLobby) {
        if (message.tag == match::kTagResult)
            nakamaObj->SendMatchData(match::kOpLobby, nakamaObj->eventText.c_str());
        return;
    }
    if (message.tag == match::kTagPuzzle) {
        if (!board) {
            ColorPuzzle* puzzle = ColorPuzzle::Create(nakamaObj->eventText.c_str());
            if (!puzzle || puzzle->width < 1 || puzzle->height < 1) return;
            board = puzzle;
            board->setVisible(false);
            addChild(board);
        } else {
            board->Import(nakamaObj->eventText.c_str());
        }
    } else if (message.tag == match::kTagSetPlayer && message.index == kRobotSide) {
        const float wait = static_cast<float>(std::rand() % 4 + 1);
        runAction(Sequence::create({DelayTime::create(wait), CallFunc::create([this] { onRobotTurn(); })}));
    }
}

void RobotNode::EnterMatchmaker() {
    GameData* data = GameData::share();
    const std::string name = nakamaObj->session ? nakamaObj->session->getUsername() : std::string();
    const int k = data ? data->getNameIndex(name.c_str()) : -1;
    const int r = std::rand();
    // The avatar's parity matches the half of the name list the robot's name comes from.
    const int avatar = k == -1 ? std::rand() % 9 : 2 * (r % 4) + (k < 1000 ? 1 : 0);
    const int size = PlayerInfo::share() ? PlayerInfo::share()->boardWidth : 9;
    const match::MatchmakerRequest request = match::BattleMatchmakerRequest(size, avatar);
    nakamaObj->GetMatchmakerTicket(request.minCount, request.maxCount, request.query.c_str(), &request.properties);
}

void RobotNode::onRobotTurn() {
    // A turn announced before any board has nothing to play on; the next one will.
    if (!board || board->width < 1 || board->height < 1) return;
    const int colour = battle::GreedyColour(board->cells, board->width, board->height);
    nakamaObj->SendMatchData(match::kOpJoinerToHost, match::SetColor(colour, kRobotSide).c_str());
}
