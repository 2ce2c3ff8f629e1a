// Network costs of the Nakama client on loopback: one match message from SendMatchData to the
// other client's match-data callback through the stand-in server, beside a bare WebSocket echo
// of the same bytes through Node (the floor); the CPU a board message itself costs both sides
// (written, read back), and the CPU one idle tick() costs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../tests/nakama/StandInServer.h"
#include "EchoFloor.h"
#include "game/battle/MatchMessages.h"
#include "game/puzzle/BoardText.h"
#include "game/puzzle/FloodRules.h"
#include "nakama/Nakama.h"
#include "nakama/detail/Parse.h"

using namespace Nakama;
using Clock = std::chrono::steady_clock;

namespace {

// The largest message of a battle: the host's board text of a 13 x 13 board.
std::string boardText() {
    static flood::Cells cells;
    std::srand(7);
    flood::DrawBattleBoard(cells, 13, 13);
    return board::ExportBoard(cells, 13, 13);
}

struct Player {
    NClientPtr client;
    NSessionPtr session;
    NRtClientPtr rt;
    NRtDefaultClientListener listener;
    NMatchmakerMatchedPtr matched;
    std::string matchId;
    int received = 0;
    int others = 0;  // other players seen in the match, from the join's answer and its events
    void see(const std::vector<NUserPresence>& presences) {
        for (const NUserPresence& presence : presences)
            if (presence.userId != session->getUserId()) ++others;
    }
    void tick() {
        client->tick();
        if (rt) rt->tick();
    }
};

bool spin(const std::function<void()>& tick, const std::function<bool()>& done, int seconds = 10) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        tick();
    }
    return true;
}

// Two players of one match on the stand-in server.
struct Pair {
    testsupport::StandInServer server{{"--matchmaker-interval", "0.05"}};
    Player a, b;
    bool ready = false;

    Pair() {
        if (!server.ok()) return;
        int n = 0;
        for (Player* p : {&a, &b}) {
            NClientParameters params;
            params.port = server.port();
            p->client = createDefaultClient(params);
            p->client->authenticateDevice("bench-device-" + std::to_string(::getpid()) + "-" + std::to_string(++n),
                                          std::nullopt, true, {}, [p](NSessionPtr s) { p->session = s; }, nullptr);
            if (!spin([p] { p->tick(); }, [p] { return p->session != nullptr; })) return;
            p->listener.setMatchmakerMatchedCallback([p](NMatchmakerMatchedPtr m) { p->matched = m; });
            p->listener.setMatchDataCallback([p](const NMatchData&) { ++p->received; });
            p->listener.setMatchPresenceCallback([p](const NMatchPresenceEvent& e) { p->see(e.joins); });
            p->rt = p->client->createRtClient();
            p->rt->setListener(&p->listener);
            bool up = false;
            p->listener.setConnectCallback([&up] { up = true; });
            p->rt->connect(p->session, false, NRtClientProtocol::Json);
            if (!spin([p] { p->tick(); }, [&] { return up; })) return;
            p->rt->addMatchmaker(2, 2, "+properties.battle_size:13", {{"battle_size", "13"}}, {}, nullptr, nullptr);
        }
        auto both = [this] { a.tick(); b.tick(); };
        if (!spin(both, [this] { return a.matched && b.matched; })) return;
        for (Player* p : {&a, &b})
            p->rt->joinMatchByToken(p->matched->token, [p](const NMatch& m) {
                p->matchId = m.matchId;
                p->see(m.presences);
            }, nullptr);
        // Whichever joined first learns of the other from an event, the other from the answer.
        ready = spin(both, [this] { return !a.matchId.empty() && !b.matchId.empty() && a.others >= 1 && b.others >= 1; });
    }
};

void BM_MatchMessageThroughStandIn(benchmark::State& state) {
    Pair pair;
    if (!pair.ready) return state.SkipWithError("could not set up a match on the stand-in server");
    const std::string text = boardText();
    std::vector<double> us;
    for (auto _ : state) {
        int before = pair.b.received;
        auto t0 = Clock::now();
        pair.a.rt->sendMatchData(pair.a.matchId, 1, text);
        if (!spin([&] { pair.a.tick(); pair.b.tick(); }, [&] { return pair.b.received > before; }))
            return state.SkipWithError("a message was lost");
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    bench::reportPercentiles(state, us);
    state.counters["payload_bytes"] = double(text.size());
    state.counters["frame_bytes"] =
        double(detail::rtMatchDataSend(pair.a.matchId, 1, text, {}, true).size());
}
BENCHMARK(BM_MatchMessageThroughStandIn)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_BareWebSocketEcho(benchmark::State& state) {
    bench::EchoFloor floor;
    if (floor.error) return state.SkipWithError(floor.error);
    // The same bytes the client sends for one board message.
    const std::string frame = detail::rtMatchDataSend("6a1d1c35-0b9e-4b5a-9b57-3d8e6f0f4a11.", 1, boardText(), {}, true);
    std::vector<double> us;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!floor.echo(frame)) return state.SkipWithError(floor.error);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    bench::reportPercentiles(state, us);
}
BENCHMARK(BM_BareWebSocketEcho)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A 13 x 13 board message without the network, as both sides handle it: the host writes the
// board text and its frame; the joiner reads the frame the server relays (the same data under
// "match_data", with the sender's presence), the message's tag and then the board. Argument:
// 0 the writing side, 1 the reading side, 2 both (the figure beside the echo's round trip);
// the reading side's steps alone: 3 the frame, 4 the message's tag, 5 the board (each read
// anew: alone, the board is parsed where in the whole it reuses the tag's reading).
void BM_BoardMessageCodec(benchmark::State& state) {
    const int part = int(state.range(0));
    const std::string matchId = "6a1d1c35-0b9e-4b5a-9b57-3d8e6f0f4a11.";
    // Two boards taken in turn: every move brings a new board text, and a reader that kept
    // the last text's reading must not be timed on a text it has already read.
    struct Board {
        flood::Cells cells;
        std::string text, relayed;
        detail::RtMessage received;
    } boards[2];
    std::srand(7);
    std::string why;
    for (Board& b : boards) {
        flood::DrawBattleBoard(b.cells, 13, 13);
        b.text = board::ExportBoard(b.cells, 13, 13);
        b.relayed = R"({"match_data":{"match_id":")" + matchId +
                    R"(","presence":{"user_id":"0b6e54a2-6a47-4c1e-9f0e-2f6c1f1d9a3b","session_id":"4f3e2d1c-5b6a-4978-8a9b-0c1d2e3f4a5b","username":"host"},"op_code":"1","data":")" +
                    detail::encodeBase64(b.text) + R"(","reliable":true}})";
        if (!detail::parseRtMessage(b.relayed, b.received, why)) return state.SkipWithError(why.c_str());
    }
    if (boards[0].text == boards[1].text) return state.SkipWithError("the two boards are the same");
    flood::Cells read{};
    int width = 0, height = 0;
    std::size_t turn = 0;
    for (auto _ : state) {
        const Board& b = boards[turn++ & 1];
        const std::string& data = b.received.matchData.data;
        if (part == 3) {
            detail::RtMessage m;
            benchmark::DoNotOptimize(detail::parseRtMessage(b.relayed, m, why));
            continue;
        }
        if (part == 4) {
            benchmark::DoNotOptimize(match::Parse(data).valid);
            continue;
        }
        if (part == 5) {
            benchmark::DoNotOptimize(board::ImportBoard(data.c_str(), data.size(), read, width, height));
            continue;
        }
        if (part != 1) {
            std::string frame = detail::rtMatchDataSend(matchId, 1, board::ExportBoard(b.cells, 13, 13), {}, true);
            benchmark::DoNotOptimize(frame.data());
        }
        if (part != 0) {
            detail::RtMessage m;
            if (!detail::parseRtMessage(b.relayed, m, why)) return state.SkipWithError(why.c_str());
            const match::Message message = match::Parse(m.matchData.data);
            if (message.tag != match::kTagPuzzle ||
                board::ImportBoard(m.matchData.data.c_str(), m.matchData.data.size(), read, width, height) !=
                    board::ReadResult::Read)
                return state.SkipWithError("the board did not read back");
            benchmark::DoNotOptimize(read);
        }
    }
    state.counters["payload_bytes"] = double(boards[0].text.size());
    state.counters["frame_bytes"] = double(boards[0].relayed.size());
}
BENCHMARK(BM_BoardMessageCodec)->ArgName("part")->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// One tick of a logged-in client with an open, quiet realtime socket (what NakamaObj does 20
// times a second while nothing happens).
void BM_IdleTick(benchmark::State& state) {
    Pair pair;
    if (!pair.ready) return state.SkipWithError("could not set up a match on the stand-in server");
    for (auto _ : state) pair.a.tick();
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kNanosecond);

}  // namespace
