#pragma once
// Two sides of an online battle in one process, over real sockets through the stand-in
// server: a headless stage with the real pictures, a lobby stand-in per side that does what
// the battle lobby does around the boards (players from the match, election, readiness,
// host or joiner board, result echo), and the robot with its own session object. Used by
// the battle tests and the battle latency benchmark, so it does not depend on GoogleTest.
//
// Both lobbies share the process's one GameData. Each side therefore keeps its own view of
// the players and puts it in place only while its own code runs (its event handling, its
// board's creation, and for the host the frames in which its readiness poll runs): the host
// learns the joiner's readiness and election number only from the messages, as it would on
// another device.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../support/HeadlessStage.h"
#include "BuildSettings.h"
#include "engine/Automation.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Types.h"
#include "game/battle/BattleRules.h"
#include "game/battle/ClientLayer.h"
#include "game/battle/HostLayer.h"
#include "game/battle/MatchMessages.h"
#include "game/battle/NakamaObj.h"
#include "game/battle/RobotNode.h"
#include "game/data/GameData.h"
#include "game/data/PlayerInfo.h"
#include "game/puzzle/ColorPuzzle.h"
#include "game/puzzle/ColourPanel.h"

namespace battletest {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kNoFixedNumber = -2;

// One event of a session object as its observers saw it.
struct Received {
    int type = 0;
    int code = 0;
    std::string text;
    std::string sender;
};

class Stage {
public:
    // Check ok() (and error()) after.
    Stage() {
        testsupport::StageOptions options;
        options.resourceRoot = std::string(TINTFEUD_SOURCE_DIR) + "/resources";
        options.archive = "Resources.zip";
        options.archivePassword = build_settings::kArchivePassword;
        options.framesToSettle = 1;
        stage_ = std::make_unique<testsupport::HeadlessStage>(options);
        if (!stage_->ok()) {
            error_ = stage_->error();
            return;
        }
        PlayerInfo::Create();
        savedWidth_ = PlayerInfo::share()->boardWidth;
        savedHeight_ = PlayerInfo::share()->boardHeight;
        GameData::share()->players.clear();
        ok_ = true;
    }
    ~Stage() {
        stage_.reset();
        if (GameData* data = GameData::share()) data->players.clear();
        // The process's one record goes back as it was for whatever runs next.
        if (ok_) {
            PlayerInfo::share()->boardWidth = savedWidth_;
            PlayerInfo::share()->boardHeight = savedHeight_;
        }
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    engine::Scene* scene() const { return stage_->scene(); }
    engine::Automation& bot() { return stage_->bot(); }

    // The frames run inside this (the host's view of the players), once there is a host.
    std::function<void(const std::function<void()>&)> frameView;

    // One frame of virtual time; the network goes on in real time meanwhile.
    void frame(bool pause = true) {
        if (frameView) frameView([this] { bot().advance(kFrame); });
        else bot().advance(kFrame);
        if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Frames until done() holds, at most `limit` of real time; whether it holds.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit, bool pause = true) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            frame(pause);
        }
        return true;
    }

    // A real tap on colour button `colour` of a board's panel. The two sides' boards lie in
    // one scene, each blocking touches for what is beneath it: the pressing side's board comes
    // to the front first, as if its player looked at their own screen.
    bool tapColour(engine::Layer* layer, int colour) {
        auto* panel = layer ? dynamic_cast<ColourPanel*>(layer->getChildByTag(BattleBoard::kTagColourMenu)) : nullptr;
        engine::MenuItem* button = panel ? panel->Button(colour) : nullptr;
        if (!button) return false;
        layer->setLocalZOrder(++front_);
        const engine::Size size = button->getContentSize();
        const engine::Vec2 at = button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        bot().tap(at.x, at.y);
        return true;
    }

private:
    std::unique_ptr<testsupport::HeadlessStage> stage_;
    bool ok_ = false;
    std::string error_;
    int front_ = 10;
    int savedWidth_ = 0;
    int savedHeight_ = 0;
};

// The colour panel of a board, or null before it has one.
inline ColourPanel* PanelOf(const engine::Node* layer) {
    return layer ? dynamic_cast<ColourPanel*>(layer->getChildByTag(BattleBoard::kTagColourMenu)) : nullptr;
}

// The enabled button a player would press: the one that gives its side the largest
// territory right away (a player pressing just any enabled button may never finish), and
// among equals `prefer`, then the lowest colour. -1 while the panel takes no press.
inline int PickColour(const BattleBoard* layer, int side, int prefer = -1) {
    ColourPanel* panel = PanelOf(layer);
    const ColorPuzzle* board = layer ? layer->board : nullptr;
    if (!panel || !panel->isEnabled() || !board || board->width < 1 || board->height < 1) return -1;
    const int x = side == 0 ? 0 : board->width - 1;
    const int y = side == 0 ? 0 : board->height - 1;
    int best = -1;
    int bestArea = -1;
    for (int c = 0; c < flood::kColourCount; ++c) {
        engine::MenuItem* button = panel->Button(c);
        if (!button || !button->isEnabled()) continue;
        flood::Cells trial;
        std::copy(&board->cells[0][0], &board->cells[0][0] + flood::kMaxSide * flood::kMaxSide, &trial[0][0]);
        flood::UpdateColor(trial, board->width, board->height, x, y, c, trial[y][x]);
        flood::Marks visited = {};
        const int area = flood::CalcColor(trial, visited, board->width, board->height, x, y);
        if (area > bestArea || (area == bestArea && c == prefer)) {
            best = c;
            bestArea = area;
        }
    }
    return best;
}

// What the battle lobby does for one side, around its session object and board.
class LobbySide {
public:
    LobbySide(Stage& stage, int port, std::string deviceId, int avatar)
        : stage_(stage), deviceId_(std::move(deviceId)), avatar_(avatar) {
        obj = NakamaObj::create();
        obj->SetServerInfo("127.0.0.1", port, nullptr, false);
        stage_.scene()->addChild(obj);
        engine::NotificationCenter::getInstance()->addObserver(
            this, kNakamaObjEvent, [this](engine::Ref*) { OnEvent(); }, obj);
    }
    ~LobbySide() {
        engine::NotificationCenter::getInstance()->removeAllObservers(this);
        if (hosts) stage_.frameView = nullptr;
        if (engine::Director::getInstance()->getRunningScene()) {
            if (layer()) layer()->removeFromParent();
            obj->removeFromParent();
        }
    }
    LobbySide(const LobbySide&) = delete;
    LobbySide& operator=(const LobbySide&) = delete;

    // Logs in; connecting and the matchmaker follow from the events, as in the lobby.
    void Start() { obj->Login(deviceId_.c_str(), "", true); }

    // Opens the board once both players are joined (the lobby's 1.5 s check, done here on
    // every call); true once a board is open.
    bool TryOpenBoard() {
        if (layer()) return true;
        bool opened = false;
        WithView([&] {
            GameData* data = GameData::share();
            const std::string ownId = obj->GetUserID();
            if (ownId.empty()) return;
            GamePlayer& own = data->GetPlayerData(ownId.c_str());
            GamePlayer* other = data->GetOpponentData(ownId.c_str());
            if (!own.joined || !other || !other->joined) return;
            hosts = battle::HostsBattle(own.electionNumber, ownId, other->electionNumber, other->id);
            if (hosts) {
                host = HostLayer::create();
                stage_.scene()->addChild(host, 1);
                host->SetNakamaObj(obj);
                stage_.frameView = [this](const std::function<void()>& f) { WithView(f); };
            } else {
                client = ClientLayer::create();
                stage_.scene()->addChild(client, 1);
                client->SetNakamaObj(obj);
            }
            opened = true;
        });
        return opened;
    }

    BattleBoard* layer() const {
        return host ? static_cast<BattleBoard*>(host) : static_cast<BattleBoard*>(client);
    }
    // The side's own player index on its board.
    int ownIndex() const { return hosts ? 0 : 1; }
    bool ownTurn() const { return layer() && layer()->board && layer()->currentPlayer == ownIndex(); }

    // The match data events from the opponent, oldest first.
    std::vector<Received> fromOpponent(int op = -1) const {
        std::vector<Received> out;
        for (const auto& r : received)
            if (r.type == kNakamaMatchData && r.sender == opponentId && (op < 0 || r.code == op)) out.push_back(r);
        return out;
    }
    // This side's view of a player's record, or null.
    const GamePlayer* player(const std::string& id) const {
        auto it = view.find(id);
        return it == view.end() ? nullptr : &it->second;
    }

    template <class F>
    void WithView(F&& f) {
        if (viewActive_) {
            f();
            return;
        }
        GameData* data = GameData::share();
        std::swap(data->players, view);
        viewActive_ = true;
        f();
        viewActive_ = false;
        std::swap(data->players, view);
    }

    NakamaObj* obj = nullptr;
    HostLayer* host = nullptr;
    ClientLayer* client = nullptr;
    bool hosts = false;
    std::string opponentId;
    // Every event of the session object, in order.
    std::vector<Received> received;
    // This side's players of the match (in GameData only while this side's code runs).
    std::map<std::string, GamePlayer> view;
    // An election number to announce instead of a rand() draw (kNoFixedNumber: draw).
    int fixedNumber = kNoFixedNumber;
    // The battle size asked of the matchmaker; 0: the board width of the player settings.
    int battleSize = 0;
    // The result as this side's lobby shows it: the "win" of the RESULT it acted on.
    int resultWin = -1;
    // Called for every event after the lobby's own handling, before the board's.
    std::function<void(const Received&)> onEvent;
    // false: the events are not forwarded to the board (a test drives it directly).
    bool forward = true;

private:
    void OnEvent() {
        Received r{obj->eventType, obj->eventCode, obj->eventText, obj->eventSender};
        received.push_back(r);
        WithView([&] {
            Handle(r);
            if (onEvent) onEvent(r);
            if (!forward) return;
            if (host) host->onNakamaEvent(obj);
            else if (client) client->onNakamaEvent(obj);
        });
    }

    void SendElection() {
        const GamePlayer& own = GameData::share()->GetPlayerData(obj->GetUserID().c_str());
        obj->SendMatchData(match::kOpLobby, match::WhosHost(own.electionNumber).c_str());
    }

    void Handle(const Received& r) {
        GameData* data = GameData::share();
        switch (r.type) {
            case kNakamaLoginSucceeded:
                obj->Connect();
                break;
            case kNakamaRtConnected: {
                const int size = battleSize > 0 ? battleSize : PlayerInfo::share()->boardWidth;
                const match::MatchmakerRequest request = match::BattleMatchmakerRequest(size, avatar_);
                obj->GetMatchmakerTicket(request.minCount, request.maxCount, request.query.c_str(),
                                         &request.properties);
                break;
            }
            case kNakamaMatchFound:
                data->players.clear();
                if (!obj->matched) break;
                for (const auto& user : obj->matched->users) {
                    GamePlayer& p = data->GetPlayerData(user.presence.userId.c_str());
                    p.name = user.presence.username;
                    auto avatar = user.stringProperties.find("avator");
                    p.avatar = avatar == user.stringProperties.end() ? 0 : std::atoi(avatar->second.c_str());
                    p.joined = false;
                    if (user.presence.userId != obj->GetUserID()) opponentId = user.presence.userId;
                }
                break;
            case kNakamaMatchJoined: {
                GamePlayer& own = data->GetPlayerData(obj->GetUserID().c_str());
                own.electionNumber = fixedNumber != kNoFixedNumber ? fixedNumber : std::rand();
                own.joined = true;
                SendElection();
                break;
            }
            case kNakamaPlayerJoined:
                if (obj->presences.size() >= 2) SendElection();
                break;
            case kNakamaMatchData: {
                if (r.code != match::kOpLobby) break;
                const match::Message m = match::Parse(r.text);
                if (!m.valid) break;
                GamePlayer& sender = data->GetPlayerData(r.sender.c_str());
                if (m.tag == match::kTagWhosHost) {
                    sender.electionNumber = m.rand;
                    sender.joined = true;
                } else if (m.tag == match::kTagReady) {
                    sender.ready = true;
                } else if (m.tag == match::kTagResult) {
                    resultWin = m.win;
                    if (client) obj->SendMatchData(match::kOpLobby, r.text.c_str());
                }
                break;
            }
            default:
                break;
        }
    }

    Stage& stage_;
    std::string deviceId_;
    int avatar_;
    bool viewActive_ = false;
};

// The robot as the lobby brings it in: its own node and session object, every event of
// that object forwarded to it.
class RobotSide {
public:
    RobotSide(Stage& stage, int port, const std::string& account, const std::string& name) {
        robot = RobotNode::create();
        stage.scene()->addChild(robot);
        robot->nakamaObj->SetServerInfo("127.0.0.1", port, nullptr, false);
        engine::NotificationCenter::getInstance()->addObserver(
            this, kNakamaObjEvent,
            [this](engine::Ref* o) {
                NakamaObj* n = robot->nakamaObj;
                received.push_back({n->eventType, n->eventCode, n->eventText, n->eventSender});
                robot->onNakamaEvent(o);
            },
            robot->nakamaObj);
        robot->nakamaObj->Login(account.c_str(), name.c_str(), true);
    }
    ~RobotSide() {
        engine::NotificationCenter::getInstance()->removeAllObservers(this);
        if (engine::Director::getInstance()->getRunningScene()) robot->removeFromParent();
    }
    RobotSide(const RobotSide&) = delete;
    RobotSide& operator=(const RobotSide&) = delete;

    RobotNode* robot = nullptr;
    std::vector<Received> received;
};

}  // namespace battletest
