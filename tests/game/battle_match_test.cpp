// Whole online battles through the stand-in server over real sockets: two players, a player
// against the robot, a dishonest joiner against a real host and a dishonest host against a
// real joiner. The boards are the real layers in a running headless scene; frames run in
// virtual time while the network works in real time, and every wait is on a condition with
// a real-time limit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../nakama/StandInServer.h"
#include "battle_harness.h"
#include "game/puzzle/BoardText.h"
#include "game/puzzle/BoardView.h"

using battletest::LobbySide;
using battletest::PickColour;
using battletest::Received;
using battletest::RobotSide;
using battletest::Stage;
using testsupport::StandInServer;
using namespace std::chrono_literals;

namespace {

std::string UniqueId(const std::string& tag) {
    static std::atomic<int> n{0};
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(now) + "-" + std::to_string(++n);
}

std::string Score(int own, int other) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d : %02d", own, other);
    return text;
}

std::string SetColorText(int colour) {
    return "{\n  \"TAG\" : \"SET_COLOR\",\n  \"color\" : " + std::to_string(colour) + ",\n  \"index\" : 1\n}";
}

const char* const kReadyText = "{\n  \"TAG\" : \"READY\",\n  \"ready\" : true\n}";

std::string TagOf(const Received& r) { return match::Parse(r.text).tag; }

int Territory(const ColorPuzzle* board, int x, int y) {
    flood::Marks visited = {};
    return flood::CalcColor(board->cells, visited, board->width, board->height, x, y);
}

bool SameCells(const ColorPuzzle* a, const ColorPuzzle* b) {
    if (a->width != b->width || a->height != b->height) return false;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x)
            if (a->cells[y][x] != b->cells[y][x]) return false;
    return true;
}

// Every cell sprite shows its cell's colour: what the player sees is the board.
::testing::AssertionResult SpritesShowCells(const ColorPuzzle* board) {
    for (int y = 0; y < board->height; ++y)
        for (int x = 0; x < board->width; ++x) {
            const engine::Sprite* sprite = board->CellSprite(x, y);
            if (!sprite) return ::testing::AssertionFailure() << "no sprite at " << x << "," << y;
            const engine::Color3B& want = gameBoardColor[board->cells[y][x]];
            const engine::Color3B& got = sprite->getColor();
            if (got.r != want.r || got.g != want.g || got.b != want.b || !sprite->isVisible())
                return ::testing::AssertionFailure() << "sprite at " << x << "," << y << " shows another colour";
        }
    return ::testing::AssertionSuccess();
}

bool MarkerVisible(const engine::Node* layer, int avatarTag) {
    const engine::Node* avatar = layer->getChildByTag(avatarTag);
    const engine::Node* marker = avatar ? avatar->getChildByTag(BattleBoard::kTagTurnMarker) : nullptr;
    return marker && marker->isVisible();
}

// Join orders 0 to 2 are the stand-in's fixed orders for every joiner; kMixedOrders lets it
// pick one per joiner from a seed.
constexpr int kMixedOrders = 3;

std::vector<std::string> StandInArgs(int joinOrder) {
    std::vector<std::string> args = {"--matchmaker-interval", "0.1"};
    if (joinOrder == kMixedOrders) args.insert(args.end(), {"--join-order-seed", "11"});
    else args.insert(args.end(), {"--join-order", std::to_string(joinOrder)});
    return args;
}

const char* JoinOrderName(int order) {
    switch (order) {
        case 0: return "ReplyThenOwnJoin";
        case 1: return "OwnJoinThenReply";
        case 2: return "ReplyAfterOpponentJoin";
        default: return "MixedPerJoiner";
    }
}

class BattleNet : public ::testing::Test {
protected:
    void Start(int joinOrder) {
        server_ = std::make_unique<StandInServer>(StandInArgs(joinOrder));
        ASSERT_TRUE(server_->ok()) << server_->error();
        stage_ = std::make_unique<Stage>();
        ASSERT_TRUE(stage_->ok()) << stage_->error();
        PlayerInfo::share()->boardWidth = 9;
        PlayerInfo::share()->boardHeight = 9;
    }
    void TearDown() override {
        stage_.reset();
        server_.reset();
    }
    int port() const { return server_->port(); }
    Stage& stage() { return *stage_; }

    std::unique_ptr<StandInServer> server_;
    std::unique_ptr<Stage> stage_;
};

// --- two players ------------------------------------------------------------------------------

class BattleMatch : public BattleNet, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { Start(GetParam()); }
};

TEST_P(BattleMatch, TwoPlayersPlayAWholeBattleByTaps) {
    LobbySide a(stage(), port(), UniqueId("pair-a"), 2);
    LobbySide b(stage(), port(), UniqueId("pair-b"), 5);
    a.Start();
    b.Start();
    ASSERT_TRUE(stage().runUntil(
        [&] {
            a.TryOpenBoard();
            b.TryOpenBoard();
            return a.layer() && b.layer();
        },
        30s))
        << "boards: " << (a.layer() != nullptr) << " " << (b.layer() != nullptr);
    ASSERT_NE(a.hosts, b.hosts) << "exactly one side hosts";
    LobbySide& host = a.hosts ? a : b;
    LobbySide& joiner = a.hosts ? b : a;
    ASSERT_TRUE(host.host && joiner.client);
    // Each lobby took the other's election number from its message.
    const GamePlayer* joinerAtHost = host.player(joiner.obj->GetUserID());
    const GamePlayer* hostAtJoiner = joiner.player(host.obj->GetUserID());
    ASSERT_TRUE(joinerAtHost && hostAtJoiner);
    EXPECT_EQ(joinerAtHost->electionNumber, joiner.player(joiner.obj->GetUserID())->electionNumber);
    EXPECT_EQ(hostAtJoiner->electionNumber, host.player(host.obj->GetUserID())->electionNumber);

    // Each side presses, on its own turn, the enabled button that gains most; among equals the
    // joiner prefers colour 3.
    std::vector<int> joinerPicks;
    int hostMoves = 0;
    std::string missed;
    const bool over = stage().runUntil(
        [&] {
            if (host.resultWin >= 0 && joiner.resultWin >= 0) return true;
            for (LobbySide* side : {&host, &joiner}) {
                if (!side->ownTurn()) continue;
                const int colour = PickColour(side->layer(), side->ownIndex(), side == &joiner ? 3 : -1);
                if (colour < 0) continue;
                if (!stage().tapColour(side->layer(), colour)) {
                    missed = "no button for colour " + std::to_string(colour);
                    return true;
                }
                if (side->layer()->currentPlayer == side->ownIndex()) {
                    missed = "a tap on colour " + std::to_string(colour) + " made no move";
                    return true;
                }
                if (side == &joiner) joinerPicks.push_back(colour);
                else ++hostMoves;
            }
            return false;
        },
        150s);
    ASSERT_TRUE(missed.empty()) << missed;
    ASSERT_TRUE(over) << "no result after " << hostMoves << " host and " << joinerPicks.size() << " joiner moves";
    RecordProperty("host_moves", hostMoves);
    RecordProperty("joiner_moves", static_cast<int>(joinerPicks.size()));

    ColorPuzzle* hostBoard = host.host->board;
    ColorPuzzle* joinerBoard = joiner.client->board;
    ASSERT_TRUE(hostBoard && joinerBoard);
    EXPECT_TRUE(hostBoard->isSolve(2));
    EXPECT_TRUE(SameCells(joinerBoard, hostBoard)) << "joiner:\n" << joinerBoard->Export() << "\nhost:\n"
                                                   << hostBoard->Export();
    EXPECT_TRUE(SpritesShowCells(hostBoard));
    EXPECT_TRUE(SpritesShowCells(joinerBoard));
    EXPECT_EQ(joinerBoard->getRotation(), 180.f);
    EXPECT_EQ(hostBoard->getRotation(), 0.f);

    const int hostArea = Territory(hostBoard, 0, 0);
    const int joinerArea = Territory(hostBoard, hostBoard->width - 1, hostBoard->height - 1);
    EXPECT_EQ(host.host->scoreLabel->getString(), Score(hostArea, joinerArea));
    EXPECT_EQ(joiner.client->scoreLabel->getString(), Score(joinerArea, hostArea));
    const int win = joinerArea >= hostArea ? 1 : 0;
    EXPECT_EQ(joiner.resultWin, win);
    EXPECT_EQ(host.resultWin, win) << "the host shows the result it gets back";
    for (LobbySide* side : {&host, &joiner}) {
        EXPECT_EQ(side->layer()->currentPlayer, -1);
        EXPECT_FALSE(battletest::PanelOf(side->layer())->isEnabled());
        EXPECT_FALSE(MarkerVisible(side->layer(), BattleBoard::kTagHostAvatar));
        EXPECT_FALSE(MarkerVisible(side->layer(), BattleBoard::kTagJoinerAvatar));
    }

    // What the joiner heard from the host on the board's op code, and the result: each board
    // text is followed by the turn, and the last turn (nobody) by the result.
    std::vector<Received> heard;
    for (const auto& r : joiner.fromOpponent())
        if (r.code == match::kOpHostToJoiner || (r.code == match::kOpLobby && TagOf(r) == match::kTagResult))
            heard.push_back(r);
    ASSERT_GE(heard.size(), 5u);
    ASSERT_EQ(heard.size() % 2, 1u);
    const std::size_t turns = heard.size() / 2;
    EXPECT_EQ(turns, 1 + hostMoves + joinerPicks.size()) << "one board and one turn at the start and per move";
    for (std::size_t i = 0; i < turns; ++i) {
        SCOPED_TRACE("turn " + std::to_string(i));
        EXPECT_EQ(heard[2 * i].code, match::kOpHostToJoiner);
        EXPECT_EQ(TagOf(heard[2 * i]), match::kTagPuzzle);
        EXPECT_EQ(heard[2 * i + 1].code, match::kOpHostToJoiner);
        EXPECT_EQ(TagOf(heard[2 * i + 1]), match::kTagSetPlayer);
    }
    EXPECT_EQ(heard[heard.size() - 3].text, hostBoard->Export());
    EXPECT_EQ(heard[heard.size() - 2].text, match::SetPlayer(-1));
    EXPECT_EQ(heard.back().code, match::kOpLobby);
    EXPECT_EQ(heard.back().text, match::Result(win));
    EXPECT_EQ(joiner.fromOpponent().back().text, heard.back().text) << "nothing after the result";

    // The echo went back unchanged, and the host heard nothing after it.
    const std::vector<Received> atHost = host.fromOpponent();
    ASSERT_FALSE(atHost.empty());
    EXPECT_EQ(atHost.back().code, match::kOpLobby);
    EXPECT_EQ(atHost.back().text, heard.back().text);

    // The exact texts on the wire: "READY" both ways, and every move of the joiner.
    for (LobbySide* side : {&host, &joiner}) {
        std::vector<std::string> ready;
        for (const auto& r : side->fromOpponent(match::kOpLobby))
            if (TagOf(r) == match::kTagReady) ready.push_back(r.text);
        ASSERT_EQ(ready.size(), 1u);
        EXPECT_EQ(ready[0], kReadyText);
        EXPECT_EQ(ready[0].size(), 39u);
    }
    EXPECT_EQ(match::SetColor(3, 1), "{\n  \"TAG\" : \"SET_COLOR\",\n  \"color\" : 3,\n  \"index\" : 1\n}");
    const std::vector<Received> moves = host.fromOpponent(match::kOpJoinerToHost);
    ASSERT_EQ(moves.size(), joinerPicks.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].text, SetColorText(joinerPicks[i]));
        EXPECT_EQ(moves[i].text, match::SetColor(joinerPicks[i], 1));
    }
}

INSTANTIATE_TEST_SUITE_P(JoinOrders, BattleMatch, ::testing::Values(0, 1, 2, kMixedOrders),
                         [](const ::testing::TestParamInfo<int>& order) { return JoinOrderName(order.param); });

// --- against the robot ----------------------------------------------------------------------

class BattleRobot : public BattleNet, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        Start(GetParam());
        // The robot waits 1 to 4 s before each move, but in the frames' virtual time, which
        // runs several times faster than the network's: a whole 9 x 9 battle takes seconds.
    }
};

TEST_P(BattleRobot, HostPlaysTheRobotToTheEnd) {
    LobbySide human(stage(), port(), UniqueId("human"), 4);
    GameData* data = GameData::share();
    const std::string account = data->getRandomAccount() + "-" + UniqueId("robot");
    RobotSide robot(stage(), port(), account, data->getRandomName(-1));
    // Every move the robot sends, checked against the host's board before the host applies it.
    std::vector<std::string> wrongMoves;
    int robotMoves = 0;
    human.onEvent = [&](const Received& r) {
        if (r.type != kNakamaMatchData || r.code != match::kOpJoinerToHost || !human.host || !human.host->board) return;
        const match::Message m = match::Parse(r.text);
        const ColorPuzzle* b = human.host->board;
        ++robotMoves;
        if (!m.valid || m.tag != match::kTagSetColor || m.index != 1 || !flood::IsColour(m.color) ||
            m.color == b->cells[0][0] || m.color == b->cells[b->height - 1][b->width - 1] ||
            human.host->currentPlayer != 1)
            wrongMoves.push_back(r.text);
    };
    human.Start();
    ASSERT_TRUE(stage().runUntil([&] { return human.TryOpenBoard(); }, 30s))
        << (human.fromOpponent(match::kOpLobby).empty()
                ? "nothing from the robot: it announces itself only once, when it joins, and a robot that "
                  "joins the match first says it to nobody"
                : "no board");
    ASSERT_TRUE(human.hosts) << "the robot's -1 never wins the election";

    int hostMoves = 0;
    std::string missed;
    const bool over = stage().runUntil(
        [&] {
            if (human.resultWin >= 0) return true;
            if (!human.ownTurn()) return false;
            const int colour = PickColour(human.layer(), 0);
            if (colour < 0) return false;
            stage().tapColour(human.layer(), colour);
            if (human.host->currentPlayer == 0) {
                missed = "a tap on colour " + std::to_string(colour) + " made no move";
                return true;
            }
            ++hostMoves;
            return false;
        },
        100s);
    ASSERT_TRUE(missed.empty()) << missed;
    ASSERT_TRUE(over) << "no result after " << hostMoves << " host and " << robotMoves << " robot moves";
    RecordProperty("host_moves", hostMoves);
    RecordProperty("robot_moves", robotMoves);
    EXPECT_TRUE(wrongMoves.empty()) << wrongMoves.size() << " bad robot moves, first:\n" << wrongMoves.front();
    EXPECT_GE(robotMoves, 1);

    ColorPuzzle* board = human.host->board;
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->width, 9);
    EXPECT_TRUE(board->isSolve(2));
    // The robot's hidden copy follows the host's board.
    ASSERT_NE(robot.robot->board, nullptr);
    EXPECT_TRUE(SameCells(robot.robot->board, board));
    EXPECT_FALSE(robot.robot->board->isVisible());

    // The robot echoed the very result text the host sent.
    std::string sent;
    for (const auto& r : robot.received)
        if (r.type == kNakamaMatchData && r.code == match::kOpLobby && TagOf(r) == match::kTagResult) sent = r.text;
    const int win = Territory(board, 8, 8) >= Territory(board, 0, 0) ? 1 : 0;
    EXPECT_EQ(sent, match::Result(win));
    const std::vector<Received> atHost = human.fromOpponent(match::kOpLobby);
    ASSERT_FALSE(atHost.empty());
    EXPECT_EQ(atHost.back().text, sent);
    EXPECT_EQ(human.resultWin, win);
}

INSTANTIATE_TEST_SUITE_P(JoinOrders, BattleRobot, ::testing::Values(0, 1, 2, kMixedOrders),
                         [](const ::testing::TestParamInfo<int>& order) { return JoinOrderName(order.param); });

// The key that presses a colour button of a panel: 1 to 6 count the buttons left to right
// as the screen shows them.
std::string DigitFor(ColourPanel* panel, int colour) {
    engine::MenuItem* button = panel ? panel->Button(colour) : nullptr;
    if (!button) return "";
    auto screenX = [](engine::MenuItem* b) {
        return b->convertToWorldSpace(engine::Vec2(b->getContentSize().width / 2, 0)).x;
    };
    int left = 0;
    for (int c = 0; c < flood::kColourCount; ++c)
        if (engine::MenuItem* other = panel->Button(c); other && screenX(other) < screenX(button)) ++left;
    return std::string(1, static_cast<char>('1' + left));
}

TEST_F(BattleNet, TheHostPlaysTheRobotByDigitKeys) {
    Start(0);
    LobbySide human(stage(), port(), UniqueId("keys"), 4);
    GameData* data = GameData::share();
    RobotSide robot(stage(), port(), data->getRandomAccount() + "-" + UniqueId("keys-robot"), data->getRandomName(-1));
    human.Start();
    ASSERT_TRUE(stage().runUntil([&] { return human.TryOpenBoard(); }, 30s));
    ASSERT_TRUE(human.hosts);
    int moves = 0;
    std::string missed;
    const bool over = stage().runUntil(
        [&] {
            if (human.resultWin >= 0) return true;
            if (!human.ownTurn()) {
                // Out of turn the own panel takes no key: a digit changes nothing.
                if (human.layer() && human.layer()->board && human.host->currentPlayer == 1 && moves == 1) {
                    const std::string before = human.host->board->Export();
                    stage().bot().key("1");
                    if (human.host->board->Export() != before || human.host->currentPlayer != 1)
                        missed = "a digit out of turn made a move";
                }
                return !missed.empty();
            }
            const int colour = PickColour(human.layer(), 0);
            if (colour < 0) return false;
            const std::string key = DigitFor(battletest::PanelOf(human.layer()), colour);
            stage().bot().key(key);
            if (human.host->currentPlayer == 0 || human.host->board->cells[0][0] != colour) {
                missed = "key " + key + " did not play colour " + std::to_string(colour);
                return true;
            }
            ++moves;
            return false;
        },
        100s);
    ASSERT_TRUE(missed.empty()) << missed;
    ASSERT_TRUE(over) << "no result after " << moves << " moves by keys";
    EXPECT_TRUE(human.host->board->isSolve(2));
}

// The host's session is slow to take up the match: the robot is in it, has its join reply
// and has announced itself before the host even asks to join.
TEST_F(BattleNet, ARobotFirstInTheMatchIsStillHeard) {
    Start(0);
    LobbySide human(stage(), port(), UniqueId("late-host"), 4);
    RobotSide robot(stage(), port(), GameData::share()->getRandomAccount() + "-" + UniqueId("early-robot"), "");
    bool held = false;
    human.onEvent = [&](const Received& r) {
        if (r.type != kNakamaMatchFound || held) return;
        held = true;
        NakamaObj* robotObj = robot.robot->nakamaObj;
        testsupport::pumpUntil([&] { robotObj->GetTick(0.05f); }, [&] {
            for (const auto& e : robot.received)
                if (e.type == kNakamaMatchJoined) return true;
            return false;
        });
        // Its announcements have gone out, to nobody.
        testsupport::pumpFor([&] { robotObj->GetTick(0.05f); }, 100ms);
    };
    human.Start();
    ASSERT_TRUE(stage().runUntil([&] { return human.TryOpenBoard(); }, 20s)) << "the host never heard of the robot";
    EXPECT_TRUE(held);
    EXPECT_TRUE(human.hosts);
    ASSERT_TRUE(stage().runUntil([&] { return human.host->board != nullptr; }, 10s)) << "the robot's readiness";
    ASSERT_TRUE(stage().runUntil([&] { return robot.robot->board != nullptr; }, 10s));
    EXPECT_TRUE(SameCells(robot.robot->board, human.host->board));
}

// --- scripted peers ---------------------------------------------------------------------------

// A bare session object in the match, speaking the protocol only as far as the test says:
// it announces its election number and readiness, and otherwise sends what it is told.
class ScriptedPeer {
public:
    ScriptedPeer(Stage& stage, int port, const std::string& id, int number) : number_(number) {
        obj = NakamaObj::create();
        obj->SetServerInfo("127.0.0.1", port, nullptr, false);
        stage.scene()->addChild(obj);
        engine::NotificationCenter::getInstance()->addObserver(
            this, kNakamaObjEvent, [this](engine::Ref*) { OnEvent(); }, obj);
        obj->Login(id.c_str(), "", true);
    }
    ~ScriptedPeer() {
        engine::NotificationCenter::getInstance()->removeAllObservers(this);
        obj->removeFromParent();
    }

    // Match data from that user, oldest first.
    std::vector<Received> from(const std::string& userId, int op = -1) const {
        std::vector<Received> out;
        for (const auto& r : received)
            if (r.type == kNakamaMatchData && r.sender == userId && (op < 0 || r.code == op)) out.push_back(r);
        return out;
    }

    NakamaObj* obj = nullptr;
    std::vector<Received> received;

private:
    void Announce() {
        obj->SendMatchData(match::kOpLobby, match::WhosHost(number_).c_str());
        obj->SendMatchData(match::kOpLobby, match::Ready().c_str());
    }
    void OnEvent() {
        received.push_back({obj->eventType, obj->eventCode, obj->eventText, obj->eventSender});
        switch (obj->eventType) {
            case kNakamaLoginSucceeded:
                obj->Connect();
                break;
            case kNakamaRtConnected: {
                const match::MatchmakerRequest request = match::BattleMatchmakerRequest(9, 1);
                obj->GetMatchmakerTicket(2, 2, request.query.c_str(), &request.properties);
                break;
            }
            case kNakamaMatchJoined:
                Announce();
                break;
            case kNakamaPlayerJoined:
                // Sent while alone in the match, the first announcement was dropped.
                if (obj->presences.size() >= 2) Announce();
                break;
            default:
                break;
        }
    }
    int number_;
};

// A board of stripes: host corner 0, joiner corner 4, and colour 3 touches the joiner's corner.
std::string StripesText(int side) {
    flood::Cells cells = {};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) cells[y][x] = (x + y) % 6;
    return board::ExportBoard(cells, side, side);
}

class BattleBadPeer : public BattleNet {
protected:
    void SetUp() override {
        Start(0);
        host_ = std::make_unique<LobbySide>(stage(), port(), UniqueId("honest-host"), 0);
        peer_ = std::make_unique<ScriptedPeer>(stage(), port(), UniqueId("bad-joiner"), -1);
        host_->Start();
        ASSERT_TRUE(stage().runUntil([&] { return host_->TryOpenBoard(); }, 30s));
        ASSERT_TRUE(host_->hosts);
        ASSERT_TRUE(stage().runUntil([&] { return host_->host->board != nullptr; }, 20s));
        hostId_ = host_->obj->GetUserID();
        peerId_ = peer_->obj->GetUserID();
        // A known board whose joiner corner can grow by colour 3.
        ASSERT_TRUE(host_->host->board->Import(StripesText(9).c_str()));
    }
    void TearDown() override {
        peer_.reset();
        host_.reset();
        BattleNet::TearDown();
    }

    // The host's board texts and turns the peer has heard.
    std::vector<Received> heardFromHost() const { return peer_->from(hostId_, match::kOpHostToJoiner); }

    // The host sends a marker after everything it has sent; true once the peer has it.
    bool Barrier() {
        const std::string text = "{\"TAG\":\"BARRIER\",\"n\":" + std::to_string(++barrier_) + "}";
        host_->obj->SendMatchData(match::kOpHostToJoiner, text.c_str());
        return stage().runUntil(
            [&] {
                const auto heard = heardFromHost();
                return !heard.empty() && heard.back().text == text;
            },
            10s);
    }
    // Every message of `sender` sent before this one has been handled by the host when the
    // host has heard this one (one sender's messages arrive in order). Only events from
    // `since` on count, so an earlier message of the same text is not taken for it.
    bool HostHeard(const std::string& sender, const std::string& text, std::size_t since) {
        return stage().runUntil(
            [&] {
                const auto& events = host_->received;
                for (std::size_t i = since; i < events.size(); ++i)
                    if (events[i].type == kNakamaMatchData && events[i].sender == sender && events[i].text == text)
                        return true;
                return false;
            },
            10s);
    }
    bool Probe(NakamaObj* from) {
        const std::string text = "{\"TAG\":\"PROBE\",\"n\":" + std::to_string(++probe_) + "}";
        const std::size_t since = host_->received.size();
        from->SendMatchData(match::kOpJoinerToHost, text.c_str());
        return HostHeard(from->GetUserID(), text, since);
    }
    // Puts the turn with `player` and lets the peer hear it.
    void TurnTo(int player) {
        host_->host->SetPlayer(player);
        ASSERT_TRUE(Barrier());
    }

    std::unique_ptr<LobbySide> host_;
    std::unique_ptr<ScriptedPeer> peer_;
    std::string hostId_, peerId_;
    int barrier_ = 0;
    int probe_ = 0;
};

struct BadMessage {
    const char* name;
    int turn;        // whose turn it is when it arrives
    int op;
    std::string text;
    bool injected;   // handed to the host's session object as received (too big for the wire)
    bool answered;   // the host sends its board and the current turn again
};

TEST_F(BattleBadPeer, NothingAJoinerSendsMovesForTheHostOrOutOfTurn) {
    const std::string deep = "{\"TAG\":\"SET_COLOR\",\"color\":3,\"index\":1,\"x\":" + std::string(1000, '[') +
                             std::string(1000, ']') + "}";
    std::string megaNest(1 << 20, '[');
    std::string megaBytes(1 << 20, ' ');
    for (std::size_t i = 0; i < megaBytes.size(); ++i) megaBytes[i] = static_cast<char>((i * 131 + 7) % 255 + 1);  // no NUL: the text is a C string
    const std::vector<BadMessage> cases = {
        {"move out of turn", 0, match::kOpJoinerToHost, match::SetColor(3, 1), false, true},
        {"move for the host", 1, match::kOpJoinerToHost, match::SetColor(3, 0), false, true},
        {"move for player 5", 1, match::kOpJoinerToHost, match::SetColor(3, 5), false, true},
        {"colour 99", 1, match::kOpJoinerToHost, match::SetColor(99, 1), false, true},
        {"colour -1", 1, match::kOpJoinerToHost, match::SetColor(-1, 1), false, true},
        {"host's corner colour", 1, match::kOpJoinerToHost, match::SetColor(0, 1), false, true},
        {"own corner colour", 1, match::kOpJoinerToHost, match::SetColor(4, 1), false, true},
        {"not JSON", 1, match::kOpJoinerToHost, "SET_COLOR 3 1", false, false},
        {"no tag", 1, match::kOpJoinerToHost, "{\"color\":3,\"index\":1}", false, false},
        {"deep nesting", 1, match::kOpJoinerToHost, deep, false, false},
        {"op code 7", 1, 7, match::SetColor(3, 1), false, false},
        {"op code 1", 1, match::kOpHostToJoiner, match::SetColor(3, 1), false, false},
        {"1 MB of brackets", 1, match::kOpJoinerToHost, megaNest, true, false},
        {"1 MB of bytes", 1, match::kOpJoinerToHost, megaBytes, true, false},
    };
    for (const BadMessage& c : cases) {
        SCOPED_TRACE(c.name);
        TurnTo(c.turn);
        if (HasFatalFailure()) return;
        const std::string before = host_->host->board->Export();
        const std::size_t heardBefore = heardFromHost().size();
        if (c.injected) {
            host_->obj->SetEvent(kNakamaMatchData, c.op, c.text.c_str(), peerId_.c_str());
        } else {
            peer_->obj->SendMatchData(c.op, c.text.c_str());
            ASSERT_TRUE(Probe(peer_->obj));
        }
        ASSERT_TRUE(Barrier());
        EXPECT_EQ(host_->host->board->Export(), before);
        EXPECT_EQ(host_->host->currentPlayer, c.turn);
        std::vector<Received> heard = heardFromHost();
        heard.erase(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(heardBefore));
        heard.pop_back();  // the barrier
        if (c.answered) {
            ASSERT_EQ(heard.size(), 2u);
            EXPECT_EQ(heard[0].text, before);
            EXPECT_EQ(heard[1].text, match::SetPlayer(c.turn));
        } else {
            EXPECT_TRUE(heard.empty()) << heard.size() << " answers, first:\n" << heard.front().text;
        }
    }

    // The honest move in turn still counts: the host took nothing from this peer for granted.
    TurnTo(1);
    const std::string before = host_->host->board->Export();
    const std::size_t since = host_->received.size();
    peer_->obj->SendMatchData(match::kOpJoinerToHost, match::SetColor(3, 1).c_str());
    ASSERT_TRUE(HostHeard(peerId_, match::SetColor(3, 1), since));
    EXPECT_NE(host_->host->board->Export(), before);
    EXPECT_EQ(host_->host->board->cells[8][8], 3);
    EXPECT_EQ(host_->host->currentPlayer, 0);
}

TEST_F(BattleBadPeer, AThirdSessionInTheMatchIsNotTheOpponent) {
    ASSERT_TRUE(host_->obj->matched);
    const std::string token = host_->obj->matched->token;
    ScriptedPeer third(stage(), port(), UniqueId("third"), 5);
    ASSERT_TRUE(stage().runUntil([&] { return third.obj->rtClient && third.obj->rtClient->isConnected(); }, 10s));
    std::string matchId;
    third.obj->rtClient->joinMatchByToken(token, [&](const Nakama::NMatch& m) { matchId = m.matchId; }, nullptr);
    ASSERT_TRUE(stage().runUntil([&] { return !matchId.empty(); }, 10s)) << "the token lets anyone in";
    const std::string thirdId = third.obj->GetUserID();
    ASSERT_TRUE(stage().runUntil([&] { return host_->obj->presences.count(thirdId) == 1; }, 10s));

    TurnTo(1);
    const std::string before = host_->host->board->Export();
    const std::size_t heardBefore = heardFromHost().size();
    // A move the joiner could make right now, and a result, from someone who is not the joiner.
    std::size_t since = host_->received.size();
    third.obj->rtClient->sendMatchData(matchId, match::kOpJoinerToHost, match::SetColor(3, 1));
    third.obj->rtClient->sendMatchData(matchId, match::kOpJoinerToHost, "{\"TAG\":\"PROBE\",\"n\":0}");
    ASSERT_TRUE(HostHeard(thirdId, "{\"TAG\":\"PROBE\",\"n\":0}", since));
    ASSERT_TRUE(Barrier());
    EXPECT_EQ(host_->host->board->Export(), before);
    EXPECT_EQ(host_->host->currentPlayer, 1);
    EXPECT_EQ(heardFromHost().size(), heardBefore + 1) << "only the barrier: no answer to a stranger";

    // The opponent's own move still goes through.
    since = host_->received.size();
    peer_->obj->SendMatchData(match::kOpJoinerToHost, match::SetColor(3, 1).c_str());
    ASSERT_TRUE(HostHeard(peerId_, match::SetColor(3, 1), since));
    EXPECT_EQ(host_->host->board->cells[8][8], 3);
    EXPECT_EQ(host_->host->currentPlayer, 0);
}

// A dishonest host against a real joining board.
class BattleBadHost : public BattleNet {
protected:
    void SetUp() override {
        Start(0);
        joiner_ = std::make_unique<LobbySide>(stage(), port(), UniqueId("honest-joiner"), 0);
        joiner_->fixedNumber = 0;
        peer_ = std::make_unique<ScriptedPeer>(stage(), port(), UniqueId("bad-host"), 1);
        joiner_->Start();
        ASSERT_TRUE(stage().runUntil([&] { return joiner_->TryOpenBoard(); }, 30s));
        ASSERT_FALSE(joiner_->hosts);
        peerId_ = peer_->obj->GetUserID();
        ASSERT_TRUE(stage().runUntil(
            [&] {
                for (const auto& r : peer_->from(joiner_->obj->GetUserID(), match::kOpLobby))
                    if (r.text == kReadyText) return true;
                return false;
            },
            10s))
            << "the joining board announces readiness";
    }
    void TearDown() override {
        peer_.reset();
        joiner_.reset();
        BattleNet::TearDown();
    }
    // Sends a board-op message and waits until the joining board has handled it.
    bool Send(const std::string& text) {
        const std::size_t before = joiner_->fromOpponent(match::kOpHostToJoiner).size();
        peer_->obj->SendMatchData(match::kOpHostToJoiner, text.c_str());
        return stage().runUntil([&] { return joiner_->fromOpponent(match::kOpHostToJoiner).size() > before; }, 10s);
    }

    std::unique_ptr<LobbySide> joiner_;
    std::unique_ptr<ScriptedPeer> peer_;
    std::string peerId_;
};

std::string RandomBoardText(int width, int height, unsigned seed) {
    flood::Cells cells = {};
    std::srand(seed);
    flood::DrawBattleBoard(cells, width, height);
    return board::ExportBoard(cells, width, height);
}

std::string OversizeBoardText() {
    return "{\n  \"0\" : {\n    \"0\" : 1\n  },\n  \"TAG\" : \"PUZZLE\",\n  \"height\" : 999,\n  \"width\" : 999\n}";
}

TEST_F(BattleBadHost, BoardsOfAnotherSizeAreShownAsSentAndImpossibleOnesRefused) {
    ClientLayer* client = joiner_->client;
    // Refused as the first board: the layer keeps waiting without one.
    ASSERT_TRUE(Send(OversizeBoardText()));
    EXPECT_EQ(client->board, nullptr);
    EXPECT_EQ(battletest::PanelOf(client), nullptr);

    struct Shown {
        const char* name;
        std::string text;
        int side;  // the board after it; 0: unchanged
    };
    const std::vector<Shown> steps = {
        {"13 x 13 during a 9 x 9 battle", RandomBoardText(13, 13, 5), 13},
        {"1 x 1", RandomBoardText(1, 1, 6), 1},
        {"999 x 999", OversizeBoardText(), 0},
        {"back to 9 x 9", RandomBoardText(9, 9, 8), 9},
    };
    std::string shownText;
    for (const Shown& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(Send(s.text));
        ASSERT_NE(client->board, nullptr);
        ColorPuzzle* board = client->board;
        const std::string expected = s.side ? s.text : shownText;
        if (s.side) shownText = s.text;
        EXPECT_EQ(board->Export(), expected);
        const int side = s.side ? s.side : board->width;
        EXPECT_EQ(board->width, side);
        EXPECT_EQ(board->height, side);
        EXPECT_TRUE(SpritesShowCells(board));
        EXPECT_FLOAT_EQ(board->getScale(), 600.f / (64.f * side)) << "the board keeps to its square";
        EXPECT_EQ(board->getRotation(), 180.f);
        EXPECT_EQ(client->getChildByTag(BattleBoard::kTagBoard), board);
        EXPECT_EQ(client->scoreLabel->getString(),
                  Score(Territory(board, side - 1, side - 1), Territory(board, 0, 0)));
    }

    // The joiner can still play on what it was sent.
    ASSERT_TRUE(Send(match::SetPlayer(1)));
    const int colour = PickColour(client, 1);
    ASSERT_GE(colour, 0);
    ASSERT_TRUE(stage().tapColour(client, colour));
    ASSERT_TRUE(stage().runUntil([&] { return !peer_->from(joiner_->obj->GetUserID(), match::kOpJoinerToHost).empty(); },
                                 10s));
    EXPECT_EQ(peer_->from(joiner_->obj->GetUserID(), match::kOpJoinerToHost)[0].text, match::SetColor(colour, 1));
    EXPECT_EQ(client->currentPlayer, 0);
}

}  // namespace
