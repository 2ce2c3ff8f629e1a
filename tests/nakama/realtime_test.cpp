// The realtime socket against the stand-in server: connection, matchmaking, joining by token,
// presence events, match data, the message size limit and the disconnect info.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RtPlayer.h"
#include "StandInServer.h"
#include "nakama/Nakama.h"

using namespace Nakama;
using testsupport::Player;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using testsupport::StandInServer;
using namespace std::chrono_literals;

namespace {

// Drives real realtime clients against one server process object shared by the whole suite, while
// each test builds its own players. Events reach a test when players are ticked: a test issues a
// request, pumps until a recorded field of Player (matched, match, presence, data, errors) shows
// the result, then checks it. Because the server outlives each test, tickets or matches left
// behind could be seen by a later test.
class RealtimeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<StandInServer>(std::vector<std::string>{"--matchmaker-interval", "0.1"});
    }
    static void TearDownTestSuite() { server_.reset(); }

    // A fatal failure in SetUp makes gtest skip the test body, so no test tries to reach a server
    // that did not start; the server's own error text goes into the report.
    void SetUp() override { ASSERT_TRUE(server_->ok()) << server_->error(); }

    // Uses EXPECT rather than ASSERT because the ASSERT macros return without a value and cannot
    // be used in a function that returns one. The player therefore comes back even when login or
    // connect failed.
    std::unique_ptr<Player> connected() {
        auto p = std::make_unique<Player>(server_->port());
        EXPECT_TRUE(p->login());
        EXPECT_TRUE(p->connect());
        return p;
    }

    // Both players are ticked on every round, since most exchanges here need progress on both
    // sockets before the condition can hold. The result is false when the limit passes first, so
    // callers that depend on the outcome wrap it in ASSERT_TRUE.
    bool pump(Player& a, Player& b, const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return pumpUntil([&] { a.tick(); b.tick(); }, done, limit);
    }

    // Two connected players matched with each other and both in the match.
    void matchPair(Player& a, Player& b, int size) { ASSERT_TRUE(testsupport::matchPair(a, b, size)); }

    static std::unique_ptr<StandInServer> server_;
};

std::unique_ptr<StandInServer> RealtimeTest::server_;

TEST_F(RealtimeTest, ConnectsAndReportsConnected) {
    auto p = connected();
    EXPECT_TRUE(p->rt->isConnected());
    EXPECT_TRUE(p->errors.empty());
}

TEST_F(RealtimeTest, ProtobufIsRefusedWithAnError) {
    Player p(server_->port());
    ASSERT_TRUE(p.login());
    // The realtime client is built by hand here so that the test can choose the protocol argument
    // of connect() itself.
    p.rt = p.client->createRtClient();
    p.rt->setListener(&p.listener);
    p.rt->connect(p.session, true, NRtClientProtocol::Protobuf);
    // The refusal is not returned by connect(); it arrives through the listener's error callback,
    // so the player has to be ticked to see it.
    ASSERT_TRUE(pumpUntil([&] { p.tick(); }, [&] { return !p.errors.empty(); }));
    EXPECT_EQ(p.errors[0].code, NRtErrorCode::CONNECT_ERROR);
    EXPECT_NE(p.errors[0].message.find("Protobuf"), std::string::npos);
    EXPECT_FALSE(p.rt->isConnected());
}

TEST_F(RealtimeTest, InvalidTokenIsRefusedAtTheUpgrade) {
    Player p(server_->port());
    ASSERT_TRUE(p.login());
    // A readable JWT that this server never signed.
    NSessionPtr forged = restoreSession(
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJ1aWQiOiJ4IiwidXNuIjoieSIsImV4cCI6OTk5OTk5OTk5OX0.c2ln", "");
    // restoreSession() accepts the token without checking its signature, which is what lets the
    // test carry it as far as the server.
    ASSERT_TRUE(forged);
    p.rt = p.client->createRtClient();
    p.rt->setListener(&p.listener);
    p.rt->connect(forged, false, NRtClientProtocol::Json);
    ASSERT_TRUE(pumpUntil([&] { p.tick(); }, [&] { return !p.errors.empty(); }));
    EXPECT_EQ(p.errors[0].code, NRtErrorCode::CONNECT_ERROR);
    // The 401 in the message shows that the refusal came from the server's HTTP answer and not
    // from a local check of the token.
    EXPECT_NE(p.errors[0].message.find("401"), std::string::npos) << p.errors[0].message;
    EXPECT_EQ(p.connects, 0);
}

TEST_F(RealtimeTest, TwoPlayersAskingForTheSameSizeAreMatched) {
    auto a = connected();
    auto b = connected();
    a->search(11);
    b->search(11);
    // Waits for both sides, because the two matched events travel over separate sockets and may
    // arrive in different rounds.
    ASSERT_TRUE(pump(*a, *b, [&] { return !a->matched.empty() && !b->matched.empty(); }));
    EXPECT_FALSE(a->ticket.empty());
    const NMatchmakerMatched& ma = *a->matched[0];
    const NMatchmakerMatched& mb = *b->matched[0];
    EXPECT_EQ(ma.ticket, a->ticket);
    EXPECT_EQ(mb.ticket, b->ticket);
    EXPECT_FALSE(ma.token.empty());
    // Tickets belong to one player each, but the token is common to the match: both players must
    // present the same one to end up in the same place.
    EXPECT_EQ(ma.token, mb.token);
    // A matchmaker result carries either a token or a match id to join with; here it is the token,
    // so the id stays empty.
    EXPECT_TRUE(ma.matchId.empty());
    ASSERT_EQ(ma.users.size(), 2u);
    EXPECT_EQ(ma.self.presence.userId, a->session->getUserId());
    for (const auto& u : ma.users) {
        // The number given to search() travels as a string property, so 11 comes back as "11" for
        // both users.
        EXPECT_EQ(u.stringProperties.at("battle_size"), "11");
        EXPECT_EQ(u.stringProperties.at("avator"), "3");
    }
}

TEST_F(RealtimeTest, DifferentSizesNeverMatch) {
    auto a = connected();
    auto b = connected();
    a->search(9);
    b->search(13);
    // Nothing can be awaited when the expected result is no event, so this pumps for a fixed time.
    // It has to span matchmaker rounds for the empty lists below to mean anything.
    pumpFor([&] { a->tick(); b->tick(); }, 600ms);
    EXPECT_TRUE(a->matched.empty());
    EXPECT_TRUE(b->matched.empty());
    // Let the waiting tickets go so they cannot pair with later tests' players.
    a->rt->disconnect();
    b->rt->disconnect();
    pump(*a, *b, [&] { return !a->disconnects.empty() && !b->disconnects.empty(); });
}

TEST_F(RealtimeTest, JoinByTokenSendsPresenceToEveryoneIncludingTheJoiner) {
    auto a = connected();
    auto b = connected();
    // matchPair() joins a before b, and the checks below depend on that order: a's reply lists
    // nobody, b's reply lists a.
    matchPair(*a, *b, 9);
    // The first joiner is alone: no others in the reply.
    EXPECT_TRUE(a->match->presences.empty());
    EXPECT_EQ(a->match->self.userId, a->session->getUserId());
    ASSERT_EQ(b->match->presences.size(), 1u);
    EXPECT_EQ(b->match->presences[0].userId, a->session->getUserId());
    EXPECT_EQ(a->match->matchId, b->match->matchId);
    EXPECT_EQ(a->match->matchId.back(), '.');

    // a is in the match for both joins, so it sees its own first and b's second. b arrives later
    // and starts with its own join; it learns about a from the join reply instead.
    ASSERT_GE(a->presence.size(), 2u);
    EXPECT_EQ(a->presence[0].joins.at(0).userId, a->session->getUserId());
    EXPECT_EQ(a->presence[1].joins.at(0).userId, b->session->getUserId());
    ASSERT_GE(b->presence.size(), 1u);
    EXPECT_EQ(b->presence[0].joins.at(0).userId, b->session->getUserId());
}

TEST_F(RealtimeTest, MatchDataGoesToTheOtherPlayerOnly) {
    auto a = connected();
    auto b = connected();
    matchPair(*a, *b, 9);
    // The line breaks and quotes must survive the trip through the JSON envelope unchanged, as the
    // payload is compared byte for byte.
    std::string payload = "{\n  \"TAG\" : \"READY\",\n  \"ready\" : true\n}";
    a->rt->sendMatchData(a->match->matchId, 0, payload);
    // The explicit length 6 is needed because the first byte is zero; without it the string would
    // be built as empty. The bytes are also not valid UTF-8, so they could not travel as plain
    // JSON text.
    std::string binary("\x00\xff\x10+/=", 6);
    // This opcode is 2^53 + 1, the first whole number a double cannot hold. If any step parsed it
    // as a double it would come back as 9007199254740992 and the check below would fail.
    a->rt->sendMatchData(a->match->matchId, 9007199254740993LL, binary);
    ASSERT_TRUE(pump(*a, *b, [&] { return b->data.size() >= 2; }));
    EXPECT_EQ(b->data[0].data, payload);
    EXPECT_EQ(b->data[0].opCode, 0);
    EXPECT_EQ(b->data[0].presence.userId, a->session->getUserId());
    EXPECT_TRUE(b->data[0].reliable);
    EXPECT_EQ(b->data[1].data, binary);
    EXPECT_EQ(b->data[1].opCode, 9007199254740993LL);
    // Leaves time for an echo to reach the sender, so that the empty list means no echo was sent
    // and not that it was still on its way.
    pumpFor([&] { a->tick(); b->tick(); }, 200ms);
    EXPECT_TRUE(a->data.empty());
}

TEST_F(RealtimeTest, DataSentWhileAloneIsDropped) {
    auto a = connected();
    auto b = connected();
    a->search(13);
    b->search(13);
    ASSERT_TRUE(pump(*a, *b, [&] { return !a->matched.empty() && !b->matched.empty(); }));
    // The joins are done by hand instead of through matchPair(), because a has to be alone in the
    // match for a while.
    a->join(a->matched[0]->token);
    ASSERT_TRUE(pump(*a, *b, [&] { return a->match.has_value(); }));
    a->rt->sendMatchData(a->match->matchId, 1, "early");
    // Gives the server time to handle "early" before b joins. Without the pause the message and
    // the join, sent over different sockets, could be handled in either order.
    pumpFor([&] { a->tick(); b->tick(); }, 200ms);
    b->join(b->matched[0]->token);
    ASSERT_TRUE(pump(*a, *b, [&] { return b->match.has_value(); }));
    a->rt->sendMatchData(a->match->matchId, 1, "late");
    ASSERT_TRUE(pump(*a, *b, [&] { return !b->data.empty(); }));
    // Index 0 is the point of the check: had the server kept "early" for later joiners, it would
    // come before "late".
    EXPECT_EQ(b->data[0].data, "late");
}

TEST_F(RealtimeTest, RepeatJoinListsEveryoneWithoutANewEvent) {
    auto a = connected();
    auto b = connected();
    matchPair(*a, *b, 9);
    std::size_t before = a->presence.size() + b->presence.size();
    // The earlier reply must be cleared, or the wait below would be satisfied at once by the old
    // match.
    b->match.reset();
    b->join(b->matched[0]->token);
    ASSERT_TRUE(pump(*a, *b, [&] { return b->match.has_value(); }));
    // b was already in the match when it asked again, so the list holds both players; on its first
    // join it would have held a alone.
    EXPECT_EQ(b->match->presences.size(), 2u);
    EXPECT_EQ(b->match->size, 2);
    pumpFor([&] { a->tick(); b->tick(); }, 200ms);
    EXPECT_EQ(a->presence.size() + b->presence.size(), before);
}

TEST_F(RealtimeTest, LeavingSendsALeaveToTheOthers) {
    auto a = connected();
    auto b = connected();
    matchPair(*a, *b, 9);
    bool left = false;
    b->rt->leaveMatch(b->match->matchId, [&] { left = true; }, nullptr);
    // The reply to b and the leave event for a arrive on different sockets in no fixed order, so
    // one wait covers both. The check for empty comes first because back() needs at least one
    // element.
    ASSERT_TRUE(pump(*a, *b, [&] { return left && !a->presence.empty() && !a->presence.back().leaves.empty(); }));
    EXPECT_EQ(a->presence.back().leaves[0].userId, b->session->getUserId());
}

TEST_F(RealtimeTest, DisconnectOfOnePlayerIsALeaveForTheOther) {
    auto a = connected();
    auto b = connected();
    matchPair(*a, *b, 9);
    b->rt->disconnect();
    ASSERT_TRUE(pump(*a, *b, [&] { return !b->disconnects.empty(); }));
    EXPECT_EQ(b->disconnects[0].code, NRtClientDisconnectInfo::NORMAL_CLOSURE);
    // remote is false because this side closed the socket; ServerGoingAwayIsAReportedDisconnect
    // covers the opposite case.
    EXPECT_FALSE(b->disconnects[0].remote);
    EXPECT_FALSE(b->rt->isConnected());
    ASSERT_TRUE(pump(*a, *b, [&] { return !a->presence.back().leaves.empty(); }));
    // Compares session ids, not user ids: the leave has to name the very connection that b was
    // matched on.
    EXPECT_EQ(a->presence.back().leaves[0].sessionId, b->matched[0]->self.presence.sessionId);
}

TEST_F(RealtimeTest, JoinErrorsReachTheErrorCallback) {
    auto a = connected();
    struct Case {
        const char* what;
        std::function<void(Player&)> call;
        NRtErrorCode code;
        const char* message;
    } cases[] = {
        {"garbage token", [](Player& p) { p.join("not-a-token"); }, NRtErrorCode::BAD_INPUT, "Invalid match token"},
        {"unknown match id",
         [](Player& p) {
             p.rt->joinMatch("6a1d1c35-0b9e-4b5a-9b57-3d8e6f0f4a11.", {}, [&p](const NMatch& m) { p.match = m; },
                             [&p](const NRtError& e) { p.requestError = e; });
         },
         NRtErrorCode::MATCH_NOT_FOUND, "Match not found"},
        {"bad match id",
         [](Player& p) {
             p.rt->joinMatch("nope", {}, [&p](const NMatch& m) { p.match = m; },
                             [&p](const NRtError& e) { p.requestError = e; });
         },
         NRtErrorCode::BAD_INPUT, "Invalid match ID"},
        {"min count", [](Player& p) {
             p.rt->addMatchmaker(1, 2, "*", {}, {}, nullptr, [&p](const NRtError& e) { p.requestError = e; });
         },
         NRtErrorCode::BAD_INPUT, "Invalid minimum count, must be >= 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the error of the previous case; otherwise the wait would end at once and the old
        // error would be checked against the new case.
        a->requestError.reset();
        c.call(*a);
        ASSERT_TRUE(pumpUntil([&] { a->tick(); }, [&] { return a->requestError.has_value(); }));
        EXPECT_EQ(a->requestError->code, c.code);
        EXPECT_EQ(a->requestError->message, c.message);
        // All cases run over one socket, so a refused request must leave it open for the next one.
        EXPECT_TRUE(a->rt->isConnected());
    }
}

TEST_F(RealtimeTest, OversizeMessageIsRefusedLocallyAndTheSocketStaysUp) {
    auto a = connected();
    auto b = connected();
    matchPair(*a, *b, 9);
    // 4000 bytes are under 4096 as they stand, but base64 turns them into 1334 * 4 = 5336
    // characters, so it is the encoded size that breaks the limit.
    a->rt->sendMatchData(a->match->matchId, 1, std::string(4000, 'x'));
    ASSERT_TRUE(pump(*a, *b, [&] { return !a->errors.empty(); }));
    EXPECT_EQ(a->errors[0].code, NRtErrorCode::MESSAGE_TOO_LARGE);
    EXPECT_TRUE(a->rt->isConnected());
    a->rt->sendMatchData(a->match->matchId, 1, "small");
    ASSERT_TRUE(pump(*a, *b, [&] { return !b->data.empty(); }));
    EXPECT_EQ(b->data[0].data, "small");
    EXPECT_TRUE(a->disconnects.empty());

    // The largest payload that fits: base64 of 2 910 bytes plus the envelope stays under 4096.
    a->rt->sendMatchData(a->match->matchId, 1, std::string(2900, 'y'));
    // 2900 bytes become 967 * 4 = 3868 characters, which leaves 228 below 4096 for the envelope.
    ASSERT_TRUE(pump(*a, *b, [&] { return b->data.size() >= 2; }));
    EXPECT_EQ(b->data[1].data.size(), 2900u);
}

TEST_F(RealtimeTest, ServerGoingAwayIsAReportedDisconnect) {
    // Uses a server of its own because the test stops it; stopping the shared one would break the
    // tests that follow.
    StandInServer own({"--matchmaker-interval", "0.1"});
    ASSERT_TRUE(own.ok()) << own.error();
    Player p(own.port());
    ASSERT_TRUE(p.login());
    ASSERT_TRUE(p.connect());
    bool replied = false;
    std::optional<NRtError> pending;
    p.rt->addMatchmaker(2, 2, "*", {}, {}, [&](const NMatchmakerTicket&) { replied = true; },
                        [&](const NRtError& e) { pending = e; });
    // Stops the server straight after the request, without a tick in between, so the reply may or
    // may not have been sent. That is why the last check accepts either callback.
    own.stop();
    ASSERT_TRUE(pumpUntil([&] { p.tick(); }, [&] { return !p.disconnects.empty(); }));
    EXPECT_TRUE(p.disconnects[0].remote);
    EXPECT_FALSE(p.rt->isConnected());
    // A request still waiting is failed, not left hanging.
    EXPECT_TRUE(replied || pending.has_value());
}

TEST_F(RealtimeTest, RequestsMadeInsideListenerCallbacksWork) {
    auto a = connected();
    auto b = connected();
    // Each player joins straight from its matched callback and greets from its join callback.
    for (Player* p : {a.get(), b.get()}) {
        // These callbacks take over from the ones the player had, so they must record the events
        // themselves for the player's fields to stay useful.
        p->listener.setMatchmakerMatchedCallback([p](NMatchmakerMatchedPtr m) {
            p->matched.push_back(m);
            p->rt->joinMatchByToken(m->token, [p](const NMatch& match) { p->match = match; }, nullptr);
        });
        p->listener.setMatchPresenceCallback([p](const NMatchPresenceEvent& e) {
            p->presence.push_back(e);
            for (const auto& j : e.joins)
                if (j.userId != p->session->getUserId()) p->rt->sendMatchData(e.matchId, 0, "hello");
        });
    }
    a->search(9);
    b->search(9);
    // One greeting is enough: the first joiner sees the second arrive and writes to it, while the
    // second sees just its own join event. Which player is first is not fixed, hence the "or".
    ASSERT_TRUE(pump(*a, *b, [&] { return !a->data.empty() || !b->data.empty(); }));
}

TEST_F(RealtimeTest, RequestsWhileNotConnectedFailAtOnce) {
    Player p(server_->port());
    ASSERT_TRUE(p.login());
    p.rt = p.client->createRtClient();
    p.rt->setListener(&p.listener);
    // connect() has not been called, so the request cannot go out; the failure is still delivered
    // through the request's error callback while ticking.
    p.search(9);
    ASSERT_TRUE(pumpUntil([&] { p.tick(); }, [&] { return p.requestError.has_value(); }));
    EXPECT_EQ(p.requestError->code, NRtErrorCode::CONNECT_ERROR);
}

TEST_F(RealtimeTest, DroppingTheRealtimeClientRaisesNothingMore) {
    auto a = connected();
    auto b = connected();
    matchPair(*a, *b, 9);
    a->rt.reset();
    // The baseline is taken after the client is gone, so the final check covers what happens from
    // here on.
    std::size_t before = a->presence.size() + a->data.size() + a->disconnects.size();
    b->rt->sendMatchData(b->match->matchId, 1, "anyone?");
    // b receiving the leave proves that the server noticed the closed socket. a is still ticked
    // meanwhile, which gives a stray event the chance to show up.
    ASSERT_TRUE(pump(*a, *b, [&] { return !b->presence.back().leaves.empty(); }));
    EXPECT_EQ(a->presence.size() + a->data.size() + a->disconnects.size(), before);
}

}  // namespace
