/*
 * Plays two throwaway accounts against a game server and reports whether the path from login to a
 * match message works. The steps run in a fixed order, because each leaves results in the two Side
 * objects that later ones need: sessions, sockets, the matchmaker's result and the joined match.
 * Everything happens on the calling thread: a step sends its requests, then pump() ticks both
 * sides until the callbacks have filled in an answer or time runs out. The first failed step ends
 * the run and decides the verdict, which is printed and returned as 0 or 1.
 */
#include "nakama/ServerCheck.h"

#include <chrono>
#include <functional>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "nakama/Nakama.h"

namespace Nakama {

namespace {

using Clock = std::chrono::steady_clock;

// 16 divides the generator's range evenly, so the digits are equally likely. An n of 0 gives an
// empty string.
std::string randomHex(std::mt19937_64& rng, int n) {
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) s += hex[rng() % 16];
    return s;
}

// What one account has and has heard so far. The callbacks write these fields during tick(), and
// the steps poll them through pump().
struct Side {
    NClientPtr client;
    NSessionPtr session;
    NRtClientPtr rt;
    NRtDefaultClientListener listener;
    bool connected = false;
    std::string failure;  // a realtime error or disconnect
    NMatchmakerMatchedPtr matched;
    // Empty until the answer arrives, which is how the waiting steps tell "not yet" from a result.
    std::optional<NMatch> match;
    std::optional<NMatchData> data;
    std::string ticket;

    void tick() {
        // Both pointers are tested because `rt` stays null until the socket step, while login and
        // storage already need the ticks.
        if (client) client->tick();
        if (rt) rt->tick();
    }
};

class Check {
public:
    Check(const ServerCheckOptions& o, std::ostream& out) : o_(o), out_(out), start_(Clock::now()) {
        std::random_device rd;
        // Two draws from random_device fill the high and low halves of the seed. The clock is
        // mixed in because random_device may be deterministic on some platforms, and two runs must
        // not share a nonce.
        rng_.seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^
                  static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()));
    }

    int run() {
        out_ << "Checking the game server " << o_.host << ":" << o_.port << (o_.ssl ? " (TLS)" : "") << "\n";
        NClientParameters p;
        p.host = o_.host;
        p.port = o_.port;
        p.serverKey = o_.serverKey;
        p.ssl = o_.ssl;
        p.caFile = o_.caFile;
        p.requestTimeoutMs = o_.requestTimeoutMs;
        // The connect time-out has no option of its own here and takes the request time-out.
        p.connectTimeoutMs = o_.requestTimeoutMs;
        for (Side* s : {&a_, &b_}) s->client = createDefaultClient(p);

        // Marks everything this run creates: the device ids, the stored value and the matchmaker
        // property. Runs at the same time therefore do not meet each other's data.
        const std::string nonce = randomHex(rng_, 16);
        // The || stops at the first failure, so B is not tried when A could not log in.
        if (!login(a_, "A", "tintfeud-check-" + nonce + "-a") || !login(b_, "B", "tintfeud-check-" + nonce + "-b"))
            return verdict();
        if (!storage(nonce)) return verdict();
        if (!connect(a_, "A") || !connect(b_, "B")) return verdict();
        if (!matchmake(nonce)) return verdict();
        if (!join()) return verdict();
        if (!exchange()) return verdict();
        for (Side* s : {&a_, &b_})
            if (s->rt) s->rt->disconnect();
        // The condition never holds, so this ticks for the full 200 ms and gives the disconnects
        // time to go out. An onDisconnect heard now fills Side::failure but not failure_, so it
        // does not spoil a passed check.
        pump([] { return false; }, 200);
        return verdict();
    }

private:
    long long elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }

    void step(const std::string& what, bool ok, const std::string& detail, long long ms) {
        out_ << "  [" << std::setw(6) << elapsedMs() << " ms] " << (ok ? "ok   " : "FAIL ") << what << " ("
             << ms << " ms)";
        if (!detail.empty()) out_ << ": " << detail;
        out_ << "\n";
        // Keeps the first failure. The text is never empty because it contains at least ": ", so
        // an empty failure_ means that no step has failed.
        if (!ok && failure_.empty()) failure_ = what + ": " + detail;
    }

    int verdict() {
        if (failure_.empty()) {
            out_ << "PASS\n";
            return 0;
        }
        out_ << "FAIL: " << failure_ << "\n";
        return 1;
    }

    // Ticks both sides until `done` or the time-out; false on time-out.
    bool pump(const std::function<bool()>& done, int limitMs) {
        // The condition is tested before the deadline, so an answer that came in the last round
        // still counts. The wait can overrun the limit by one round of ticks and a 5 ms sleep.
        auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (Clock::now() >= deadline) return false;
            // Callbacks run inside these ticks, on this thread, which is why the steps can let
            // them write to locals by reference. After a time-out those locals go out of scope
            // with the request still open, so the clients must not be ticked again; run() goes
            // straight to the verdict.
            a_.tick();
            b_.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    template <typename F>
    bool timed(const std::string& what, F body) {
        // The body returns whether the step passed and fills `detail` with the reason, or with
        // something worth printing on success.
        auto t0 = Clock::now();
        std::string detail;
        bool ok = body(detail);
        step(what, ok, detail, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
        return ok;
    }

    bool login(Side& s, const char* name, const std::string& deviceId) {
        return timed(std::string("log in account ") + name, [&](std::string& detail) {
            std::optional<NError> err;
            s.client->authenticateDevice(deviceId, std::nullopt, true, {}, [&](NSessionPtr x) { s.session = x; },
                                         [&](const NError& e) { err = e; });
            // Waits for either outcome, since a refusal should end the step at once instead of
            // using up the time-out.
            if (!pump([&] { return s.session || err; }, o_.stepTimeoutMs)) {
                detail = "no answer";
                return false;
            }
            if (err) {
                detail = err->message + " (code " + std::to_string(err->code) + ")";
                if (err->code == 16) detail += " - is the server key right?";
                return false;
            }
            detail = "user " + s.session->getUserId();
            return true;
        });
    }

    bool storage(const std::string& nonce) {
        // The nonce in the value ties what is read back to this run's write.
        const std::string value = "{\"check\":\"" + nonce + "\"}";
        bool wrote = timed("write a storage object", [&](std::string& detail) {
            std::optional<NError> err;
            bool ok = false;
            NStorageObjectWrite w{"tintfeud_check", "probe", value, "", NStoragePermissionRead::OWNER_READ,
                                  NStoragePermissionWrite::OWNER_WRITE};
            a_.client->writeStorageObjects(a_.session, {w}, [&](const NStorageObjectAcks&) { ok = true; },
                                           [&](const NError& e) { err = e; });
            // The comma expression sets the detail and then yields false, so one return does both.
            // The later steps use the same form.
            if (!pump([&] { return ok || err; }, o_.stepTimeoutMs)) return detail = "no answer", false;
            if (err) return detail = err->message, false;
            return true;
        });
        if (!wrote) return false;
        return timed("read it back", [&](std::string& detail) {
            std::optional<NError> err;
            std::optional<NStorageObjectList> got;
            a_.client->readStorageObjects(a_.session, {{"tintfeud_check", "probe", a_.session->getUserId()}},
                                          [&](const NStorageObjectList& l) { got = l; },
                                          [&](const NError& e) { err = e; });
            if (!pump([&] { return got || err; }, o_.stepTimeoutMs)) return detail = "no answer", false;
            if (err) return detail = err->message, false;
            // An empty list is a successful answer as far as the callbacks go, so the count has to
            // be checked before the first element is used.
            if (got->size() != 1) return detail = std::to_string(got->size()) + " objects instead of 1", false;
            // The server normalises the JSON text, so compare values, not bytes.
            auto back = nlohmann::json::parse((*got)[0].value, nullptr, false);
            if (back != nlohmann::json::parse(value)) return detail = "the value came back changed", false;
            return true;
        });
    }

    bool connect(Side& s, const char* name) {
        return timed(std::string("open the realtime socket of ") + name, [&](std::string& detail) {
            // The callbacks are in place before the client is created and connected, so no early
            // event is missed. They point into `s`, which lives as long as the Check.
            s.listener.setConnectCallback([&s] { s.connected = true; });
            s.listener.setErrorCallback([&s](const NRtError& e) {
                // Keeps the first message, because a disconnect that follows an error would
                // otherwise hide the cause.
                if (s.failure.empty()) s.failure = e.message;
            });
            s.listener.setDisconnectCallback([&s](const NRtClientDisconnectInfo& i) {
                if (s.failure.empty())
                    s.failure = "disconnected (" + std::to_string(i.code) + (i.reason.empty() ? "" : " " + i.reason) + ")";
            });
            s.listener.setMatchmakerMatchedCallback([&s](NMatchmakerMatchedPtr m) { s.matched = m; });
            s.listener.setMatchDataCallback([&s](const NMatchData& d) { s.data = d; });
            s.rt = s.client->createRtClient();
            s.rt->setListener(&s.listener);
            s.rt->connect(s.session, true, NRtClientProtocol::Json);
            if (!pump([&] { return s.connected || !s.failure.empty(); }, o_.stepTimeoutMs))
                return detail = "no answer", false;
            // Passes once the socket has opened, even if a failure came right behind it; matchmake
            // looks at `failure` and reports it.
            if (!s.connected) return detail = s.failure, false;
            return true;
        });
    }

    bool matchmake(const std::string& nonce) {
        return timed("matchmake the two accounts", [&](std::string& detail) {
            // The game's query and properties, plus a clause that keeps this check's tickets
            // from taking a real player's place.
            std::string query = "+properties.battle_size:9 +properties.tintfeud_check:" + nonce;
            NStringMap props = {{"battle_size", "9"}, {"avator", "0"}, {"tintfeud_check", nonce}};
            std::optional<NRtError> err;
            // Both tickets ask for exactly two players and carry the same nonce in query and
            // properties, so the pair can match only with each other. They share one `err`, as
            // either refusal ends the step.
            for (Side* s : {&a_, &b_})
                s->rt->addMatchmaker(2, 2, query, props, {}, [s](const NMatchmakerTicket& t) { s->ticket = t.ticket; },
                                     [&err](const NRtError& e) { err = e; });
            bool done = pump([&] { return (a_.matched && b_.matched) || err || !a_.failure.empty() || !b_.failure.empty(); },
                             o_.stepTimeoutMs);
            // The reasons are checked before `done`, so a refusal or a lost socket is named
            // instead of being reported as a missing match.
            if (err) return detail = "matchmaker refused the ticket: " + err->message, false;
            if (!a_.failure.empty() || !b_.failure.empty()) return detail = a_.failure + b_.failure, false;
            // Whole seconds by integer division: 1500 ms prints as "1 s".
            if (!done) return detail = "no match within " + std::to_string(o_.stepTimeoutMs / 1000) + " s", false;
            if (a_.matched->users.size() != 2) return detail = "the match has " + std::to_string(a_.matched->users.size()) + " users", false;
            for (const auto& u : a_.matched->users)
                if (u.presence.userId != a_.session->getUserId() && u.presence.userId != b_.session->getUserId())
                    return detail = "matched with someone else", false;
            // Either one is enough, because join() uses the token when there is one and the match
            // id otherwise.
            if (a_.matched->token.empty() && a_.matched->matchId.empty()) return detail = "no match token", false;
            return true;
        });
    }

    bool join() {
        return timed("join the match", [&](std::string& detail) {
            std::optional<NRtError> err;
            // Both joins are sent before waiting, so the step takes about as long as the slower
            // answer, not the sum of the two.
            for (Side* s : {&a_, &b_}) {
                auto ok = [s](const NMatch& m) { s->match = m; };
                auto bad = [&err](const NRtError& e) { err = e; };
                if (!s->matched->token.empty()) s->rt->joinMatchByToken(s->matched->token, ok, bad);
                else s->rt->joinMatch(s->matched->matchId, {}, ok, bad);
            }
            bool done = pump([&] { return (a_.match && b_.match) || err; }, o_.stepTimeoutMs);
            if (err) return detail = err->message, false;
            if (!done) return detail = "no answer", false;
            // Two successful joins are not enough: the message in the next step can arrive only if
            // both are in the same match.
            if (a_.match->matchId != b_.match->matchId) return detail = "the two joined different matches", false;
            return true;
        });
    }

    bool exchange() {
        return timed("exchange a match message", [&](std::string& detail) {
            // The line breaks and spaces matter: the payload is compared byte for byte on arrival,
            // unlike the stored JSON, so any reformatting on the way shows up.
            const std::string payload = "{\n  \"TAG\" : \"READY\",\n  \"ready\" : true\n}";
            // Sending has no reply of its own. A refusal reaches A's listener and lands in
            // a_.failure, which is why the wait below watches both sides.
            a_.rt->sendMatchData(a_.match->matchId, 0, payload);
            bool done = pump([&] { return b_.data || !a_.failure.empty() || !b_.failure.empty(); }, o_.stepTimeoutMs);
            if (!a_.failure.empty() || !b_.failure.empty()) return detail = a_.failure + b_.failure, false;
            if (!done) return detail = "the message did not arrive", false;
            if (b_.data->data != payload || b_.data->opCode != 0) return detail = "the message arrived changed", false;
            if (b_.data->presence.userId != a_.session->getUserId()) return detail = "wrong sender", false;
            return true;
        });
    }

    ServerCheckOptions o_;
    // Held by reference, so the stream must outlive the Check.
    std::ostream& out_;
    Clock::time_point start_;
    std::mt19937_64 rng_;
    Side a_, b_;
    std::string failure_;
};

}  // namespace

int runServerCheck(const ServerCheckOptions& options, std::ostream& out) {
    // Refused before a Check exists, so no client is created and no step is printed.
    if (options.host.empty()) {
        out << "FAIL: no server host given\n";
        return 1;
    }
    Check check(options, out);
    return check.run();
}

// The options not named here, such as the time-outs and the CA file, keep the defaults of
// ServerCheckOptions.
int runServerCheck(const std::string& host, int port, const std::string& serverKey, bool ssl, std::ostream& out) {
    ServerCheckOptions o;
    o.host = host;
    o.port = port;
    o.serverKey = serverKey;
    o.ssl = ssl;
    return runServerCheck(o, out);
}

}  // namespace Nakama
