#pragma once
// One player of the realtime tests: a REST client, its session, a realtime client and
// everything its listener heard, with the steps a game takes (log in, connect, search, join).
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "StandInServer.h"
#include "nakama/Nakama.h"

namespace testsupport {

inline std::string uniqueRtDevice() {
    static std::atomic<int> n{0};
    return "rt-device-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

struct Player {
    Nakama::NClientPtr client;
    Nakama::NSessionPtr session;
    Nakama::NRtClientPtr rt;
    Nakama::NRtDefaultClientListener listener;
    int connects = 0;
    std::vector<Nakama::NRtClientDisconnectInfo> disconnects;
    std::vector<Nakama::NRtError> errors;
    std::vector<Nakama::NMatchmakerMatchedPtr> matched;
    std::vector<Nakama::NMatchPresenceEvent> presence;
    std::vector<Nakama::NMatchData> data;
    std::string ticket;
    std::optional<Nakama::NMatch> match;
    std::optional<Nakama::NRtError> requestError;

    explicit Player(int port) {
        Nakama::NClientParameters p;
        p.port = port;
        p.requestTimeoutMs = 3000;
        client = Nakama::createDefaultClient(p);
        listener.setConnectCallback([this] { ++connects; });
        listener.setDisconnectCallback(
            [this](const Nakama::NRtClientDisconnectInfo& i) { disconnects.push_back(i); });
        listener.setErrorCallback([this](const Nakama::NRtError& e) { errors.push_back(e); });
        listener.setMatchmakerMatchedCallback([this](Nakama::NMatchmakerMatchedPtr m) { matched.push_back(m); });
        listener.setMatchPresenceCallback([this](const Nakama::NMatchPresenceEvent& e) { presence.push_back(e); });
        listener.setMatchDataCallback([this](const Nakama::NMatchData& d) { data.push_back(d); });
    }

    void tick() {
        if (client) client->tick();
        if (rt) rt->tick();
    }

    bool login() {
        client->authenticateDevice(uniqueRtDevice(), std::nullopt, true, {},
                                   [this](Nakama::NSessionPtr s) { session = s; }, nullptr);
        return pumpUntil([this] { tick(); }, [this] { return session != nullptr; });
    }

    bool connect() {
        rt = client->createRtClient();
        rt->setListener(&listener);
        rt->connect(session, true, Nakama::NRtClientProtocol::Json);
        return pumpUntil([this] { tick(); }, [this] { return connects > 0 || !errors.empty(); }) && connects > 0;
    }

    void search(int size) {
        std::string s = std::to_string(size);
        rt->addMatchmaker(2, 2, "+properties.battle_size:" + s, {{"battle_size", s}, {"avator", "3"}}, {},
                          [this](const Nakama::NMatchmakerTicket& t) { ticket = t.ticket; },
                          [this](const Nakama::NRtError& e) { requestError = e; });
    }

    void join(const std::string& token) {
        rt->joinMatchByToken(token, [this](const Nakama::NMatch& m) { match = m; },
                             [this](const Nakama::NRtError& e) { requestError = e; });
    }

    bool heardLeave() const {
        for (const auto& e : presence)
            if (!e.leaves.empty()) return true;
        return false;
    }
};

// Two connected players matched with each other and both in the match; false on a time-out.
inline bool matchPair(Player& a, Player& b, int size) {
    auto both = [&] { a.tick(); b.tick(); };
    a.search(size);
    b.search(size);
    if (!pumpUntil(both, [&] { return !a.matched.empty() && !b.matched.empty(); })) return false;
    a.join(a.matched[0]->token);
    if (!pumpUntil(both, [&] { return a.match.has_value(); })) return false;
    b.join(b.matched[0]->token);
    return pumpUntil(both, [&] { return b.match.has_value() && a.presence.size() >= 2 && !b.presence.empty(); });
}

}  // namespace testsupport
