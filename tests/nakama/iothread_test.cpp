// Each client's sockets live on its own I/O thread: a connection stays up while its owner does
// not tick (the game paused or in the background), what arrives meanwhile waits for the next
// tick(), and dropping a client in the middle of its work is clean.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "FaultServer.h"
#include "RtPlayer.h"
#include "StandInServer.h"
#include "nakama/Nakama.h"

using namespace Nakama;
using testsupport::FaultServer;
using testsupport::Player;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using testsupport::StandInServer;
using namespace std::chrono_literals;

namespace {

TEST(IoThread, AConnectionOutlivesTheServersPongWaitWithoutTicks) {
    // Pings every second and a three-second pong wait: a client that answers only from
    // inside tick() would be dropped during the pause below.
    StandInServer server({"--ping-period", "1", "--pong-wait", "3", "--matchmaker-interval", "0.1"});
    ASSERT_TRUE(server.ok()) << server.error();
    Player a(server.port()), b(server.port());
    ASSERT_TRUE(a.login() && a.connect());
    ASSERT_TRUE(b.login() && b.connect());
    ASSERT_TRUE(testsupport::matchPair(a, b, 9));

    // `a` pauses for twice its pong wait; its partner goes on ticking and sends it a message.
    std::size_t before = a.presence.size();
    pumpFor([&] { b.tick(); }, 3s);
    b.rt->sendMatchData(b.match->matchId, 4, "while you were away");
    pumpFor([&] { b.tick(); }, 3s);
    EXPECT_FALSE(b.heardLeave()) << "the paused player was dropped";
    EXPECT_TRUE(b.disconnects.empty());

    // Nothing was delivered during the pause; the next tick brings it.
    EXPECT_TRUE(a.data.empty());
    EXPECT_EQ(a.presence.size(), before);
    a.tick();
    ASSERT_EQ(a.data.size(), 1u);
    EXPECT_EQ(a.data[0].data, "while you were away");
    EXPECT_EQ(a.data[0].opCode, 4);
    EXPECT_TRUE(a.disconnects.empty());
    EXPECT_TRUE(a.rt->isConnected());

    // And the socket still works the other way.
    a.rt->sendMatchData(a.match->matchId, 5, "back");
    ASSERT_TRUE(pumpUntil([&] { a.tick(); b.tick(); }, [&] { return !b.data.empty(); }));
    EXPECT_EQ(b.data[0].data, "back");
}

TEST(IoThread, RequestsGoOutWithoutTicksAndAnswersWaitForOne) {
    StandInServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    Player p(server.port());
    ASSERT_TRUE(p.login());
    p.rt = p.client->createRtClient();
    p.rt->setListener(&p.listener);
    p.rt->connect(p.session, true, NRtClientProtocol::Json);
    bool pong = false;
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(p.connects, 0);
    EXPECT_FALSE(p.rt->isConnected()) << "the state follows the callbacks delivered";
    EXPECT_TRUE(p.rt->isConnecting());
    p.rt->tick();
    ASSERT_EQ(p.connects, 1) << "the socket opened during the pause";
    EXPECT_TRUE(p.rt->isConnected());
    p.rt->rpcPing([&] { pong = true; }, nullptr);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(pong);
    p.rt->tick();
    EXPECT_TRUE(pong) << "the ping and its answer travelled during the pause";
}

// Dropping a client while its thread has requests in flight: the drop returns (it does not
// wait for the server), nothing is called afterwards, and no callback is kept.
TEST(IoThread, DroppingABusyRestClientEndsEverything) {
    StandInServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    FaultServer silent([](FaultServer::Socket& s, const std::atomic<bool>& stop) {
        FaultServer::readRequest(s);
        FaultServer::stall(stop);
    });
    for (int port : {server.port(), silent.port()}) {
        SCOPED_TRACE(port == silent.port() ? "a server that never answers" : "the stand-in");
        auto token = std::make_shared<int>(0);
        int calls = 0;
        {
            NClientParameters p;
            p.port = port;
            p.requestTimeoutMs = 300;  // would fire after the drop
            NClientPtr c = createDefaultClient(p);
            for (int i = 0; i < 20; ++i)
                c->authenticateDevice(testsupport::uniqueRtDevice(), std::nullopt, true, {},
                                      [&calls, token](NSessionPtr) { ++calls; },
                                      [&calls, token](const NError&) { ++calls; });
            std::this_thread::sleep_for(std::chrono::milliseconds(port == silent.port() ? 50 : 5));
            c->tick();  // nothing due yet, or some answers: either way the rest stays in flight
            calls = 0;
        }
        EXPECT_EQ(token.use_count(), 1) << "the dropped client still holds callbacks";
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(calls, 0);
    }
}

TEST(IoThread, DroppingABusyRealtimeClientEndsEverything) {
    StandInServer server({"--matchmaker-interval", "0.1"});
    ASSERT_TRUE(server.ok()) << server.error();
    Player a(server.port()), b(server.port());
    ASSERT_TRUE(a.login() && a.connect());
    ASSERT_TRUE(b.login() && b.connect());
    ASSERT_TRUE(testsupport::matchPair(a, b, 11));

    auto token = std::make_shared<int>(0);
    int calls = 0;
    for (int i = 0; i < 30; ++i) {
        a.rt->sendMatchData(a.match->matchId, 1, "burst " + std::to_string(i));
        a.rt->rpcPing([&calls, token] { ++calls; }, [&calls, token](const NRtError&) { ++calls; });
        b.rt->sendMatchData(b.match->matchId, 2, "incoming " + std::to_string(i));
    }
    a.rt->addMatchmaker(2, 2, "*", {}, {}, [&calls, token](const NMatchmakerTicket&) { ++calls; },
                        [&calls, token](const NRtError&) { ++calls; });
    std::size_t heard = a.data.size() + a.presence.size() + a.disconnects.size() + a.errors.size();
    a.rt.reset();
    EXPECT_EQ(token.use_count(), 1) << "the dropped client still holds callbacks";
    pumpFor([&] { a.client->tick(); b.tick(); }, 300ms);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(a.data.size() + a.presence.size() + a.disconnects.size() + a.errors.size(), heard);
    // The server saw the socket go: a leave for the partner.
    ASSERT_TRUE(pumpUntil([&] { b.tick(); }, [&] { return b.heardLeave(); }));
}

TEST(IoThread, DroppingARealtimeClientWhileItConnects) {
    StandInServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    Player p(server.port());
    ASSERT_TRUE(p.login());
    for (auto pause : {0ms, 1ms, 5ms, 20ms}) {
        p.rt = p.client->createRtClient();
        p.rt->setListener(&p.listener);
        p.rt->connect(p.session, true, NRtClientProtocol::Json);
        std::this_thread::sleep_for(pause);
        p.rt.reset();
    }
    EXPECT_EQ(p.connects, 0);
    EXPECT_TRUE(p.errors.empty() && p.disconnects.empty());
}

TEST(IoThread, DroppingTheRealtimeClientInsideItsCallbackStopsTheRest) {
    StandInServer server({"--matchmaker-interval", "0.1"});
    ASSERT_TRUE(server.ok()) << server.error();
    Player a(server.port()), b(server.port());
    ASSERT_TRUE(a.login() && a.connect());
    ASSERT_TRUE(b.login() && b.connect());
    ASSERT_TRUE(testsupport::matchPair(a, b, 13));
    int seen = 0;
    a.listener.setMatchDataCallback([&](const NMatchData&) {
        ++seen;
        a.rt.reset();
    });
    for (int i = 0; i < 3; ++i) b.rt->sendMatchData(b.match->matchId, 1, "m" + std::to_string(i));
    // All three are queued before a's next tick; the first callback drops the client.
    std::this_thread::sleep_for(300ms);
    NRtClientInterface* raw = a.rt.get();
    raw->tick();
    EXPECT_FALSE(a.rt);
    EXPECT_EQ(seen, 1);
}

}  // namespace
