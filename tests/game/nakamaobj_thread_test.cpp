// The session object over clients whose sockets run on their own threads: replacing, closing
// and dropping a realtime connection in the middle of a match is clean (the sanitizer builds
// run these too), and a match forms in every order a stock server delivers its first events.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "../nakama/StandInServer.h"
#include "engine/NotificationCenter.h"
#include "game/battle/NakamaObj.h"
#include "session_events.h"

using testsupport::pumpFor;
using testsupport::pumpUntil;
using testsupport::StandInServer;
using namespace std::chrono_literals;

namespace {

using sessiontest::Event;
using sessiontest::EventLog;

std::string uniqueId(const char* tag) {
    static std::atomic<int> n{0};
    return std::string("thread-") + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

class NakamaObjThreads : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(std::vector<std::string> extra) {
        extra.insert(extra.end(), {"--matchmaker-interval", "0.1"});
        server_ = std::make_unique<StandInServer>(extra);
        ASSERT_TRUE(server_->ok()) << server_->error();
    }

    engine::RefPtr<NakamaObj> connected(const char* tag) {
        engine::RefPtr<NakamaObj> o(NakamaObj::create());
        engine::AutoreleasePool::getInstance()->clear();  // no frames run: the test holds the only reference
        o->SetServerInfo("127.0.0.1", server_->port(), nullptr, false);
        o->Login(uniqueId(tag).c_str(), "", true);
        EXPECT_TRUE(pump({o.get()}, [&] { return events_.count(o.get(), kNakamaLoginSucceeded) == 1; }));
        o->Connect();
        EXPECT_TRUE(pump({o.get()}, [&] { return events_.count(o.get(), kNakamaRtConnected) == 1; }));
        return o;
    }

    bool pump(std::initializer_list<NakamaObj*> objs, const std::function<bool()>& done) {
        return pumpUntil([&] { for (auto* o : objs) o->GetTick(0.05f); }, done);
    }

    void inMatch(NakamaObj* a, NakamaObj* b) {
        std::map<std::string, std::string> props = {{"battle_size", "9"}};
        a->GetMatchmakerTicket(2, 2, "+properties.battle_size:9", &props);
        b->GetMatchmakerTicket(2, 2, "+properties.battle_size:9", &props);
        ASSERT_TRUE(pump({a, b}, [&] {
            return events_.count(a, kNakamaMatchJoined) && events_.count(b, kNakamaMatchJoined) &&
                   a->presences.size() + b->presences.size() == 3;
        }));
    }

    std::unique_ptr<StandInServer> server_;
    EventLog events_;
};

TEST_F(NakamaObjThreads, ConnectWhileConnectedReplacesTheSocket) {
    auto a = connected("again-a");
    auto b = connected("again-b");
    inMatch(a.get(), b.get());
    a->Connect();  // the old socket, open and in a match, goes without a word
    ASSERT_TRUE(pump({a.get(), b.get()}, [&] {
        return events_.count(a.get(), kNakamaRtConnected) == 2 && events_.count(b.get(), kNakamaPlayerLeft) == 1;
    }));
    EXPECT_EQ(events_.of(b.get(), kNakamaPlayerLeft)[0].text, a->GetUserID());
    pumpFor([&] { a->GetTick(0.05f); }, 200ms);
    EXPECT_EQ(events_.count(a.get(), kNakamaRtDisconnected), 0u);
    EXPECT_EQ(events_.count(a.get(), kNakamaRtError), 0u);
}

TEST_F(NakamaObjThreads, DisconnectThenConnectAtOnce) {
    auto a = connected("redo-a");
    auto b = connected("redo-b");
    inMatch(a.get(), b.get());
    a->Disconnect();
    a->Connect();  // no tick between: the closed socket's thread is gone already
    ASSERT_TRUE(pump({a.get(), b.get()}, [&] {
        return events_.count(a.get(), kNakamaRtConnected) == 2 && events_.count(b.get(), kNakamaPlayerLeft) == 1;
    }));
    EXPECT_TRUE(a->matchId.empty());
    pumpFor([&] { a->GetTick(0.05f); }, 200ms);
    EXPECT_EQ(events_.count(a.get(), kNakamaRtDisconnected), 0u) << "the closing asked for is no network event";
    // The new socket works: a new search is answered.
    std::map<std::string, std::string> props = {{"battle_size", "5"}};
    a->GetMatchmakerTicket(2, 2, "+properties.battle_size:5", &props);
    EXPECT_TRUE(pump({a.get()}, [&] { return events_.count(a.get(), kNakamaMatchmakerTicket) == 2; }));
}

TEST_F(NakamaObjThreads, DroppedWithRequestsInFlight) {
    auto a = connected("busy-a");
    auto b = connected("busy-b");
    inMatch(a.get(), b.get());
    std::map<std::string, std::string> props = {{"battle_size", "13"}};
    for (int i = 0; i < 10; ++i) a->SendMatchData(2, "{\"TAG\":\"SET_COLOR\"}");
    a->GetMatchmakerTicket(2, 2, "+properties.battle_size:13", &props);
    a->WriteStorageObject("Tintfeud", "SaveData", "{\"won\":1}");
    a->ReadStorageObject("Tintfeud", "SaveData");
    NakamaObj* raw = a.get();
    std::size_t before = events_.count(raw);
    a = nullptr;  // client and realtime client with their threads, mid-work
    ASSERT_TRUE(pump({b.get()}, [&] { return events_.count(b.get(), kNakamaPlayerLeft) == 1; }));
    pumpFor([&] { b->GetTick(0.05f); }, 200ms);
    EXPECT_EQ(events_.count(raw), before);
}

// Each order in which the stand-in can deliver the first events of a join.
TEST_F(NakamaObjThreads, AMatchFormsInEveryJoinOrder) {
    for (int order : {0, 1, 2}) {
        SCOPED_TRACE("join order " + std::to_string(order));
        start({"--join-order", std::to_string(order)});
        events_.events.clear();  // new objects may take the addresses of the last round's
        auto a = connected("order-a");
        auto b = connected("order-b");
        inMatch(a.get(), b.get());
        EXPECT_EQ(a->matchId, b->matchId);
        int heardOpponent = 0;
        for (NakamaObj* o : {a.get(), b.get()}) {
            NakamaObj* other = o == a.get() ? b.get() : a.get();
            auto ev = events_.of(o);
            auto at = [&](int type, const std::string& text) {
                return std::find_if(ev.begin(), ev.end(), [&](const Event& e) {
                           return e.type == type && (text.empty() || e.text == text);
                       }) - ev.begin();
            };
            const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(ev.size());
            auto joined = at(kNakamaMatchJoined, "");
            auto own = at(kNakamaPlayerJoined, o->GetUserID());
            auto opponent = at(kNakamaPlayerJoined, other->GetUserID());
            ASSERT_LT(own, end);
            if (order == 0) {
                EXPECT_LT(joined, own);
            } else {
                EXPECT_LT(own, joined);
            }
            // Only the first joiner hears the opponent's join: with order 2, before its own 9.
            if (opponent == end) continue;
            ++heardOpponent;
            if (order == 2) { EXPECT_LT(opponent, joined); }
        }
        EXPECT_EQ(heardOpponent, 1) << "the first joiner hears the second join; the second finds the first in";
        a->SendMatchData(0, "hello");
        b->SendMatchData(0, "hi");
        EXPECT_TRUE(pump({a.get(), b.get()}, [&] {
            return events_.count(a.get(), kNakamaMatchData) == 1 && events_.count(b.get(), kNakamaMatchData) == 1;
        }));
    }
}

}  // namespace
