// What our client puts on the wire, byte for byte where it matters, held against the stock
// server's rules: query parameters and their encoding, auth headers, request bodies with the
// proto field names, the realtime URL and envelopes (a key the server does not know closes the
// socket). And the answers as the stock server writes them: defaults left out, int64 as strings,
// spaces anywhere, members this client has never heard of.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StandInServer.h"
#include "WireServer.h"
#include "nakama/Nakama.h"
#include "nakama/detail/Parse.h"

using namespace Nakama;
using nlohmann::json;
using testsupport::makeJwt;
using testsupport::pumpUntil;
using testsupport::WireAnswer;
using testsupport::WireRequest;
using testsupport::WireServer;
using namespace std::chrono_literals;

namespace {

// Holds the client against WireServer, which records the requests and frames it receives and
// answers with hand-written text. The REST tests give it a handler, make calls, pump tick until
// the callbacks have run, and then compare the recorded requests and the parsed results. The
// realtime tests connect an RtUser, let stockReplies answer its frames or push frames at it, and
// read what its listener collected. checkEnvelope applies the server's naming rules to the sent
// frames. Both directions are compared with literals, and the ids and tokens below are shared by
// requests, answers and expectations.
const std::string kUserId = "6a1d1c35-0b9e-4b5a-9b57-3d8e6f0f4a11";
// The client reads the user id, name and expiry out of the token itself. `exp` is in seconds while
// getExpireTime is in milliseconds, so 9999999999 is expected back as 9999999999000.
const std::string kToken = makeJwt(R"({"uid":"6a1d1c35-0b9e-4b5a-9b57-3d8e6f0f4a11","usn":"alice","exp":9999999999})");
// The expiry differs from that of kToken by nine seconds, which makes the two tokens different
// strings. A test that got one in place of the other would fail.
const std::string kRefresh = makeJwt(R"({"uid":"6a1d1c35-0b9e-4b5a-9b57-3d8e6f0f4a11","usn":"alice","exp":9999999990})");
// The trailing dot belongs to the id and must survive in both directions.
const std::string kMatchId = "0f5ad0e1-1c0e-4d7b-8a52-2b0e1b6a9c3d.";

NClientParameters paramsFor(int port, const std::string& key = "defaultkey") {
    NClientParameters p;
    p.host = "127.0.0.1";
    p.port = port;
    p.serverKey = key;
    p.requestTimeoutMs = 3000;
    return p;
}

// The session answer as the stock server writes it: random spaces, `created` only when true.
WireAnswer sessionAnswer(bool created) {
    std::string body = std::string("{") + (created ? "\"created\":true, " : "") + "\"token\": \"" + kToken +
                       "\",\"refresh_token\":\"" + kRefresh + "\"}";
    return {200, body};
}

// With exceptions off, a body that is not JSON becomes a discarded value. The comparison then
// fails and can print the raw text, where a throw would end the test.
json bodyOf(const WireRequest& r) { return json::parse(r.body, nullptr, false); }

// ---------------------------------------------------------------------------------------
// REST requests

TEST(WireRest, DeviceAuthenticationPutsCreateAndNameInTheQueryAndTheDeviceAloneInTheBody) {
    // Username and create are each optional, so "not given" is tested apart from an empty name and
    // from false. The names hold characters with a meaning in a URL: an unescaped '&' would start
    // a new parameter, and an unescaped '#' would end the query.
    struct Case {
        std::optional<std::string> username;
        std::optional<bool> create;
        NStringMap vars;
    } cases[] = {
        {"plain", true, {}},
        {"two words", true, {}},
        {"\xc3\xbcn\xc3\xaf \xe5\x90\x8d", false, {}},  // UTF-8 with a space
        {"a&b=c", true, {}},
        {"1+1%#?", std::nullopt, {}},
        {std::nullopt, true, {{"k", "v"}}},
        {"", true, {}},  // empty: the server makes a name up, as when it is left out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.username.value_or("(none)"));
        // A new server for each case, so that its request list holds this case's single login and
        // reqs[0] is the right one.
        WireServer server([&](const WireRequest&) { return sessionAnswer(true); });
        NClientPtr client = createDefaultClient(paramsFor(server.port()));
        NSessionPtr session;
        client->authenticateDevice("device-0123456789", c.username, c.create, c.vars,
                                   [&](NSessionPtr s) { session = s; }, nullptr);
        ASSERT_TRUE(pumpUntil([&] { client->tick(); }, [&] { return session != nullptr; }));
        auto reqs = server.requests();
        ASSERT_EQ(reqs.size(), 1u);
        const WireRequest& r = reqs[0];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/v2/account/authenticate/device");
        // Nothing in the target may need the server to guess: no raw space, '+', or non-ASCII.
        for (unsigned char ch : r.target) EXPECT_TRUE(ch > 0x20 && ch < 0x7f && ch != '+') << r.target;
        // An unset create must leave the parameter out altogether; sending "false" would turn the
        // caller's silence into a choice.
        if (c.create) EXPECT_EQ(r.param("create"), *c.create ? "true" : "false");
        else EXPECT_FALSE(r.param("create"));
        if (c.username && !c.username->empty()) EXPECT_EQ(r.param("username"), *c.username) << r.target;
        else EXPECT_FALSE(r.param("username")) << r.target;
        EXPECT_EQ(r.header("content-type"), "application/json");
        EXPECT_EQ(r.header("authorization"), "Basic ZGVmYXVsdGtleTo=");  // base64("defaultkey:")
        // The body is compared as a whole, so a stray field fails too, for example a username
        // repeated here or an empty `vars`.
        json expected = {{"id", "device-0123456789"}};
        if (!c.vars.empty()) expected["vars"] = c.vars;
        EXPECT_EQ(bodyOf(r), expected) << r.body;

        EXPECT_EQ(session->getUserId(), kUserId);
        EXPECT_EQ(session->getUsername(), "alice");
        EXPECT_EQ(session->getExpireTime(), 9999999999000);
        EXPECT_TRUE(session->isCreated());
        EXPECT_EQ(session->getRefreshToken(), kRefresh);
    }
}

TEST(WireRest, ServerKeyIsTheBasicUserNameWithAnEmptyPassword) {
    WireServer server([&](const WireRequest&) { return sessionAnswer(false); });
    NClientPtr client = createDefaultClient(paramsFor(server.port(), "wire key/\xc3\xa9"));
    NSessionPtr session;
    client->authenticateDevice("device-0123456789", std::nullopt, true, {}, [&](NSessionPtr s) { session = s; },
                               nullptr);
    ASSERT_TRUE(pumpUntil([&] { client->tick(); }, [&] { return session != nullptr; }));
    // The key goes into base64 as its raw UTF-8 bytes, without percent-encoding. Its last two
    // bytes and the colon, c3 a9 3a, give the final "w6k6".
    EXPECT_EQ(server.requests().at(0).header("authorization"), "Basic d2lyZSBrZXkvw6k6");
    EXPECT_FALSE(session->isCreated()) << "an answer without `created` is an existing account";
}

TEST(WireRest, RefreshSendsTheRefreshTokenUnderTheServerKey) {
    // The new token names another user than kToken does. Reading "bob" below proves that the
    // session was built from the answer and not carried over from the old one.
    const std::string fresh = makeJwt(R"({"uid":"6a1d1c35-0b9e-4b5a-9b57-3d8e6f0f4a11","usn":"bob","exp":9999999999})");
    WireServer server([&](const WireRequest&) {
        // Not rotated, and no `created`.
        return WireAnswer{200, "{\"token\":\"" + fresh + "\", \"refresh_token\": \"" + kRefresh + "\"}"};
    });
    NClientPtr client = createDefaultClient(paramsFor(server.port()));
    NSessionPtr renewed;
    client->authenticateRefresh(restoreSession(kToken, kRefresh), {}, [&](NSessionPtr s) { renewed = s; }, nullptr);
    ASSERT_TRUE(pumpUntil([&] { client->tick(); }, [&] { return renewed != nullptr; }));
    const WireRequest r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    // The full target is compared here, not just the path, so any query parameter would fail the
    // test.
    EXPECT_EQ(r.target, "/v2/account/session/refresh");
    EXPECT_EQ(r.header("authorization"), "Basic ZGVmYXVsdGtleTo=");
    EXPECT_EQ(r.header("content-type"), "application/json");
    // Only the refresh token travels, under the key `token`. The old auth token and the empty vars
    // must not appear.
    EXPECT_EQ(bodyOf(r), (json{{"token", kRefresh}}));
    EXPECT_EQ(renewed->getAuthToken(), fresh);
    EXPECT_EQ(renewed->getUsername(), "bob");
    EXPECT_EQ(renewed->getRefreshToken(), kRefresh);
    EXPECT_FALSE(renewed->isCreated());
}

TEST(WireRest, BearerCallsUseTheProtoFieldNamesAndBareWrapperValues) {
    // Answers are chosen by method and path: PUT on storage is a write and gets acks, POST is a
    // read and gets objects. The account updates fall through to `{}`.
    WireServer server([&](const WireRequest& r) {
        if (r.method == "PUT" && r.path == "/v2/storage")
            return WireAnswer{200, R"({"acks":[{"collection":"c","key":"k","version":"v1","user_id":")" + kUserId +
                                       R"("}, {"collection":"c", "key":"k2","version":"v2","user_id":")" + kUserId +
                                       "\"}]}"};
        if (r.method == "POST" && r.path == "/v2/storage") {
            // The key "none" selects the empty answer, so one handler serves both the read that
            // finds an object and the read that does not.
            if (bodyOf(r)["object_ids"][0]["key"] == "none") return WireAnswer{200, "{}"};
            // Permissions are numbers, and left out when 0; the order is the server's.
            return WireAnswer{200, R"({"objects": [{"collection":"c","key":"k","user_id":")" + kUserId +
                                       R"(","value":"{\"a\": 1}","version":"v1","permission_write":1,)"
                                       R"("create_time":"2026-12-23T11:41:37Z","update_time":"2026-12-23T11:41:38Z"}]})"};
        }
        return WireAnswer{200, "{}"};
    });
    NClientPtr client = createDefaultClient(paramsFor(server.port()));
    NSessionPtr session = restoreSession(kToken, kRefresh);
    // The five calls below are started without waiting for one another. Each adds one here on
    // success, and nothing later relies on the order in which the requests arrive.
    int done = 0;
    client->updateAccount(session, std::string("new name"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt, [&] { ++done; }, nullptr);
    client->updateAccount(session, std::nullopt, std::string("Shown"), std::string("http://a/b.png"), std::string("en"),
                          std::string("here"), std::string("UTC"), [&] { ++done; }, nullptr);
    NStorageObjectWrite open{"c", "k", R"({"a":1})", "", NStoragePermissionRead::PUBLIC_READ,
                             NStoragePermissionWrite::OWNER_WRITE};
    // Both permissions are unset and must stay out of the request, unlike those of the first
    // object, which are sent as 2 and 1.
    NStorageObjectWrite onlyIfAbsent{"c", "k2", "{}", "*", std::nullopt, std::nullopt};
    NStorageObjectAcks acks;
    client->writeStorageObjects(session, {open, onlyIfAbsent}, [&](const NStorageObjectAcks& a) { acks = a; ++done; },
                                nullptr);
    // `none` starts with one element. If it started empty, the final check would pass even when
    // the callback never replaced it.
    NStorageObjectList objects, none = {NStorageObject{}};
    client->readStorageObjects(session, {{"c", "k", kUserId}}, [&](const NStorageObjectList& l) { objects = l; ++done; },
                               nullptr);
    client->readStorageObjects(session, {{"c", "none", kUserId}}, [&](const NStorageObjectList& l) { none = l; ++done; },
                               nullptr);
    ASSERT_TRUE(pumpUntil([&] { client->tick(); }, [&] { return done == 5; }));

    // Requests are filed under method, path and body. dump() writes object keys in sorted order,
    // so the order in which the client wrote its fields does not matter.
    std::map<std::string, json> bodies;
    for (const auto& r : server.requests()) {
        SCOPED_TRACE(r.method + " " + r.target);
        EXPECT_EQ(r.header("authorization"), "Bearer " + kToken);
        EXPECT_EQ(r.header("content-type"), "application/json");
        EXPECT_EQ(r.target.find('?'), std::string::npos);
        json b = bodyOf(r);
        std::string key = r.method + " " + r.path + " " + b.dump();
        bodies[key] = b;
    }
    // Rebuilds the same key from an expected body. A missing, extra or differently typed field
    // changes the text, and the lookup fails.
    auto has = [&](const std::string& method, const std::string& path, const json& body) {
        return bodies.count(method + " " + path + " " + body.dump()) == 1;
    };
    EXPECT_TRUE(has("PUT", "/v2/account", {{"username", "new name"}}));
    EXPECT_TRUE(has("PUT", "/v2/account",
                    {{"display_name", "Shown"}, {"avatar_url", "http://a/b.png"}, {"lang_tag", "en"},
                     {"location", "here"}, {"timezone", "UTC"}}));
    // `value` is a string holding the JSON object; no version means "write whatever is there".
    EXPECT_TRUE(has("PUT", "/v2/storage",
                    {{"objects",
                      {{{"collection", "c"}, {"key", "k"}, {"value", R"({"a":1})"}, {"permission_read", 2},
                        {"permission_write", 1}},
                       {{"collection", "c"}, {"key", "k2"}, {"value", "{}"}, {"version", "*"}}}}}));
    EXPECT_TRUE(has("POST", "/v2/storage",
                    {{"object_ids", {{{"collection", "c"}, {"key", "k"}, {"user_id", kUserId}}}}}));
    // Five distinct requests and no more: the four looked up above and the read for "none". A call
    // sent twice with the same body would not show here, since it would land on the same key.
    EXPECT_EQ(bodies.size(), 5u);

    ASSERT_EQ(acks.size(), 2u);
    // The second ack is checked because it shows that the list is read past its first entry, in
    // the order of the answer.
    EXPECT_EQ(acks[1].key, "k2");
    EXPECT_EQ(acks[1].version, "v2");
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].value, R"({"a": 1})");
    // The answer has no permission_read, and a missing number means 0, which is NO_READ. Falling
    // back to a readable default would misreport a private object.
    EXPECT_EQ(objects[0].permissionRead, NStoragePermissionRead::NO_READ);
    EXPECT_EQ(objects[0].permissionWrite, NStoragePermissionWrite::OWNER_WRITE);
    // 2026-12-23T11:41:37Z is 1798026097 seconds after the epoch, and the client reports
    // milliseconds.
    EXPECT_EQ(objects[0].createTime, 1798026097000);
    EXPECT_TRUE(none.empty()) << "`{}` is a read that found nothing";
}

// ---------------------------------------------------------------------------------------
// Realtime

// The fields of each realtime message a client may send, by their proto names. The stock server
// closes the socket on any other key.
const std::map<std::string, std::set<std::string>> kClientMessages = {
    {"matchmaker_add", {"min_count", "max_count", "query", "string_properties", "numeric_properties", "count_multiple"}},
    {"matchmaker_remove", {"ticket"}},
    {"match_join", {"match_id", "token", "metadata"}},
    {"match_leave", {"match_id"}},
    {"match_create", {"name"}},
    {"match_data_send", {"match_id", "op_code", "data", "presences", "reliable"}},
    {"ping", {}},
    {"pong", {}},
};
// The fields allowed inside each entry of `presences`, which is checked one level deeper than the
// other fields.
const std::set<std::string> kPresenceFields = {"user_id", "session_id", "username", "persistence", "status"};

// Checks one frame against the envelope rules; returns the member's name ("" when broken).
std::string checkEnvelope(const std::string& frame) {
    // Adds the frame's text to any failure reported below, since the caller goes through many
    // frames in one loop.
    SCOPED_TRACE(frame);
    json j = json::parse(frame, nullptr, false);
    if (!j.is_object()) {
        ADD_FAILURE() << "not a JSON object";
        return "";
    }
    if (j.contains("cid")) { EXPECT_TRUE(j["cid"].is_string()) << "a numeric cid is fatal"; }
    std::string name;
    // Apart from cid, the envelope may hold one member only. A second one is reported when the
    // loop reaches it, because name is then already set.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "cid") continue;
        EXPECT_TRUE(name.empty()) << "two message members";
        name = it.key();
    }
    // A frame with nothing but a cid ends up here as well: name is still empty, and the table has
    // no such entry.
    auto known = kClientMessages.find(name);
    if (known == kClientMessages.end()) {
        ADD_FAILURE() << "unknown message \"" << name << "\"";
        return "";
    }
    const json& m = j[name];
    EXPECT_TRUE(m.is_object());
    for (auto it = m.begin(); it != m.end(); ++it) {
        // The allowed fields depend on the message, so `ticket` is accepted in matchmaker_remove
        // and reported in match_join.
        EXPECT_EQ(known->second.count(it.key()), 1u) << "unknown field " << name << "." << it.key();
        if (it.key() == "presences") {
            EXPECT_TRUE(it->is_array());
            for (const auto& p : *it)
                for (auto f = p.begin(); f != p.end(); ++f)
                    EXPECT_EQ(kPresenceFields.count(f.key()), 1u) << "unknown presence field " << f.key();
        }
        // Both are maps from string to string on the server. A value such as 9 instead of "9"
        // would have the wrong type.
        if (it.key() == "string_properties" || it.key() == "metadata") {
            for (const auto& v : *it) EXPECT_TRUE(v.is_string());
        }
        if (it.key() == "numeric_properties") {
            for (const auto& v : *it) EXPECT_TRUE(v.is_number());
        }
    }
    return name;
}

// Replies as the stock server does to each request, with the request's cid.
std::vector<std::string> stockReplies(const std::string& frame) {
    // Returns the frames to send back, none for a message that gets no reply. Each answer is fixed
    // text apart from the cid, which is copied from the request so that the client can find the
    // waiting callback.
    json j = json::parse(frame, nullptr, false);
    if (!j.is_object()) return {};
    std::string cid = j.value("cid", "");
    // Wraps one member in an envelope with the cid. An empty member gives `{"cid":"2"}`, the bare
    // acknowledgement used for removing a ticket and leaving a match.
    auto with = [&](const std::string& member) {
        return "{\"cid\":\"" + cid + "\"" + (member.empty() ? "" : ", " + member) + "}";
    };
    const std::string self = R"({"user_id":")" + kUserId + R"(","session_id":"s-1","username":"alice"})";
    if (j.contains("matchmaker_add")) return {with(R"("matchmaker_ticket":{"ticket":"tk-1"})")};
    if (j.contains("matchmaker_remove") || j.contains("match_leave")) return {with("")};
    // The first joiner: neither `size` nor `presences`.
    if (j.contains("match_join")) return {with(R"("match": {"match_id":")" + kMatchId + R"(", "self":)" + self + "}")};
    // Unlike the join answer above, this one states a size, so the tests can tell a value that was
    // read from a default.
    if (j.contains("match_create"))
        return {with(R"("match":{"match_id":")" + kMatchId + R"(","size":1,"self":)" + self + "}")};
    if (j.contains("ping")) return {with(R"("pong":{})")};
    // Match data ends up here and is not answered.
    return {};
}

// One connected user that keeps what its listener is told, in order of arrival. The callbacks
// capture `this` and the client holds a pointer to the listener member, so an RtUser has to stay
// where it was built and must not be copied or moved.
struct RtUser {
    NClientPtr client;
    NRtClientPtr rt;
    NRtDefaultClientListener listener;
    bool connected = false;
    std::vector<NRtError> errors;
    std::vector<NRtClientDisconnectInfo> disconnects;
    std::vector<NMatchmakerMatchedPtr> matched;
    std::vector<NMatchPresenceEvent> presence;
    std::vector<NMatchData> data;

    RtUser(int port, bool status) {
        client = createDefaultClient(paramsFor(port));
        rt = client->createRtClient();
        listener.setConnectCallback([this] { connected = true; });
        listener.setErrorCallback([this](const NRtError& e) { errors.push_back(e); });
        listener.setDisconnectCallback([this](const NRtClientDisconnectInfo& i) { disconnects.push_back(i); });
        listener.setMatchmakerMatchedCallback([this](NMatchmakerMatchedPtr m) { matched.push_back(m); });
        listener.setMatchPresenceCallback([this](const NMatchPresenceEvent& e) { presence.push_back(e); });
        listener.setMatchDataCallback([this](const NMatchData& d) { data.push_back(d); });
        // The listener is complete and attached before connect, so an early event, even a failed
        // connection, is recorded.
        rt->setListener(&listener);
        // The session is restored from the fixed tokens, with no login. That is why the realtime
        // tests can pass nullptr as the REST handler.
        rt->connect(restoreSession(kToken, kRefresh), status, NRtClientProtocol::Json);
    }
    // Pumps the socket's tick until the condition holds and returns false if the wait runs out
    // first. Conditions should test recorded state, as that changes only while this runs.
    bool until(const std::function<bool()>& f) { return pumpUntil([this] { rt->tick(); }, f); }
};

TEST(WireRealtime, TheUpgradeCarriesTokenFormatAndStatus) {
    for (bool status : {true, false}) {
        SCOPED_TRACE(status);
        WireServer server(nullptr, stockReplies);
        RtUser u(server.port(), status);
        // Also stops on an error, so a refused upgrade shows its own message at the next line
        // instead of a bare time-out.
        ASSERT_TRUE(u.until([&] { return u.connected || !u.errors.empty(); }));
        ASSERT_TRUE(u.connected) << u.errors[0].message;
        auto up = server.upgrades();
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].path, "/ws");
        EXPECT_EQ(up[0].param("token"), kToken);
        EXPECT_EQ(up[0].param("format"), "json");
        // The parameter must be present in both cases; a plain false is sent as "false" and not
        // left out.
        EXPECT_EQ(up[0].param("status"), status ? "true" : "false");
    }
}

TEST(WireRealtime, EveryFrameIsOneKnownMessageWithTheServersFieldNames) {
    WireServer server(nullptr, stockReplies);
    RtUser u(server.port(), true);
    ASSERT_TRUE(u.until([&] { return u.connected; }));
    int replies = 0;
    std::vector<NMatch> matches;
    std::string ticket;
    // None of these requests should be refused, so the shared error callback fails the test with
    // the server's or the client's message.
    auto fail = [&](const NRtError& e) { ADD_FAILURE() << e.message; };
    u.rt->addMatchmaker(2, 2, "+properties.battle_size:9", {{"battle_size", "9"}, {"avator", "3"}}, {{"rating", 1500.5}},
                        [&](const NMatchmakerTicket& t) { ticket = t.ticket; ++replies; }, fail);
    u.rt->addMatchmaker(2, 4, "", {}, {}, [&](const NMatchmakerTicket&) { ++replies; }, fail);
    u.rt->removeMatchmaker("tk-1", [&] { ++replies; }, fail);
    u.rt->joinMatchByToken("match-token", [&](const NMatch& m) { matches.push_back(m); ++replies; }, fail);
    u.rt->joinMatch(kMatchId, {{"k", "v"}}, [&](const NMatch& m) { matches.push_back(m); ++replies; }, fail);
    u.rt->createMatch([&](const NMatch& m) { matches.push_back(m); ++replies; }, fail);
    u.rt->leaveMatch(kMatchId, [&] { ++replies; }, fail);
    u.rt->rpcPing([&] { ++replies; }, fail);
    // The persistence flag and status of this presence are at their defaults, and the check on
    // `presences` below expects them to be left out of the frame.
    NUserPresence to{kUserId, "s-2", "bob", false, ""};
    // The op code is 2^53 + 1, the first whole number a double cannot hold; a detour through
    // double would send ...992. The data begins with a zero byte, so its length is given
    // explicitly, or the string would come out empty.
    u.rt->sendMatchData(kMatchId, 9007199254740993LL, std::string("\x00\xff\xfe", 3), {to});
    u.rt->sendMatchData(kMatchId, 1, "");
    // Eight calls get a reply and the two match data messages get none, which makes ten frames.
    // Waiting for the frames as well matters because the last two leave no trace in `replies`.
    ASSERT_TRUE(u.until([&] { return replies == 8 && server.frames().size() == 10; }));
    EXPECT_TRUE(u.errors.empty());

    // Grouped by message name, with the order of sending kept inside each group, so index 0 is the
    // first call of its kind.
    std::map<std::string, std::vector<json>> sent;
    for (const auto& f : server.frames()) {
        std::string name = checkEnvelope(f);
        json j = json::parse(f, nullptr, false);
        // Requests carry a cid to match the reply; match data gets no reply and needs none.
        if (name != "match_data_send") { EXPECT_TRUE(j.contains("cid")) << f; }
        if (!name.empty()) sent[name].push_back(j[name]);
    }
    ASSERT_EQ(sent["matchmaker_add"].size(), 2u);
    const json& add = sent["matchmaker_add"][0];
    EXPECT_TRUE(add["min_count"].is_number_integer());
    EXPECT_EQ(add["min_count"], 2);
    EXPECT_EQ(add["max_count"], 2);
    EXPECT_EQ(add["query"], "+properties.battle_size:9");
    EXPECT_EQ(add["string_properties"], (json{{"battle_size", "9"}, {"avator", "3"}}));
    EXPECT_EQ(add["numeric_properties"], (json{{"rating", 1500.5}}));
    EXPECT_EQ(sent["matchmaker_add"][1]["max_count"], 4);
    EXPECT_EQ(sent["matchmaker_remove"].at(0), (json{{"ticket", "tk-1"}}));
    ASSERT_EQ(sent["match_join"].size(), 2u);
    EXPECT_EQ(sent["match_join"][0], (json{{"token", "match-token"}}));  // one of the pair, never both
    EXPECT_EQ(sent["match_join"][1], (json{{"match_id", kMatchId}, {"metadata", {{"k", "v"}}}}));
    EXPECT_EQ(sent["match_leave"].at(0), (json{{"match_id", kMatchId}}));
    EXPECT_EQ(sent["match_create"].size(), 1u);
    EXPECT_EQ(sent["ping"].size(), 1u);

    ASSERT_EQ(sent["match_data_send"].size(), 2u);
    const json& data = sent["match_data_send"][0];
    EXPECT_EQ(data["match_id"], kMatchId);
    // int64: a string, or a number the server reads exactly.
    EXPECT_TRUE(data["op_code"] == "9007199254740993" || data["op_code"] == 9007199254740993LL) << data["op_code"];
    // The bytes 00 ff fe split into the 6-bit values 0, 15, 63 and 62, written A, P, / and +. The
    // last two are the characters in which the standard and the URL-safe alphabets differ.
    EXPECT_EQ(data["data"], "AP/+");  // standard alphabet, padded
    EXPECT_EQ(data["presences"], (json::array({{{"user_id", kUserId}, {"session_id", "s-2"}, {"username", "bob"}}})));
    EXPECT_EQ(data["reliable"], true);
    const json& empty = sent["match_data_send"][1];
    // The server reads a missing field and an empty string alike, so either form is accepted.
    EXPECT_TRUE(!empty.contains("data") || empty["data"] == "");
    EXPECT_FALSE(empty.contains("presences"));

    EXPECT_EQ(ticket, "tk-1");
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].matchId, kMatchId);
    // The join answer carries no size, which must read as 0. matches[2] comes from the create
    // answer, whose size of 1 is checked at the end.
    EXPECT_EQ(matches[0].size, 0);
    EXPECT_TRUE(matches[0].presences.empty());
    EXPECT_EQ(matches[0].self.userId, kUserId);
    EXPECT_EQ(matches[2].size, 1);
}

TEST(WireRealtime, NumericPropertiesThatAreNoNumberAreRefusedBeforeSending) {
    WireServer server(nullptr, stockReplies);
    RtUser u(server.port(), false);
    ASSERT_TRUE(u.until([&] { return u.connected; }));
    // JSON has no way to write these three values, so they have to be caught before a frame is
    // built.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        std::optional<NRtError> err;
        u.rt->addMatchmaker(2, 2, "*", {}, {{"rating", bad}}, nullptr, [&](const NRtError& e) { err = e; });
        ASSERT_TRUE(u.until([&] { return err.has_value(); }));
        EXPECT_EQ(err->code, NRtErrorCode::INVALID_ARGUMENT);
        // The message must name the offending property, since a caller may pass several at once.
        EXPECT_NE(err->message.find("rating"), std::string::npos) << err->message;
    }
    // Frames leave in the order of the calls. Had one of the refused requests been sent, it would
    // be in the server's list before this ping and the count below would exceed one.
    bool pong = false;
    u.rt->rpcPing([&] { pong = true; }, nullptr);
    ASSERT_TRUE(u.until([&] { return pong; }));
    ASSERT_EQ(server.frames().size(), 1u) << "only the ping went out";
    EXPECT_TRUE(u.rt->isConnected());
}

TEST(WireRealtime, PushesAreReadAsTheStockServerWritesThem) {
    WireServer server(nullptr, stockReplies);
    RtUser u(server.port(), true);
    // The client can report its connection before the server side is ready to push, so both ends
    // are awaited.
    ASSERT_TRUE(u.until([&] { return u.connected && server.realtimeOpen(); }));
    // The spacing in these two presences differs on purpose, as the parser must not depend on it.
    const std::string a = R"({"user_id": ")" + kUserId + R"(", "session_id":"s-1","username":"alice"})";
    const std::string b = R"({"user_id":"1b4e28ba-2fa1-11d2-883f-0016d3cca427","session_id": "s-2", "username":"bob"})";
    const std::string jwt = makeJwt(R"({"mid":")" + kMatchId + R"(","exp":9999999999})");
    const std::vector<std::string> pushes = {
             // Everyone, self included, in the server's order; a field this client does not know.
             R"({"matchmaker_matched": {"ticket": "tk-1", "token": ")" + jwt + R"(", "users": [{"presence": )" + b +
                 R"(, "string_properties": {"battle_size": "9"}}, {"presence":)" + a +
                 R"(,"string_properties":{"battle_size":"9","avator":"3"},"numeric_properties":{"rating": 1500}}], "self": {"presence": )" +
                 a + R"(}, "party_id_v9": {"x": 1}}})",
             // The status presence the connection asked for, which the game has no use for.
             R"({"status_presence_event":{"joins":[)" + a + "]}}",
             // Only leaves; no joins key.
             R"({"match_presence_event": {"match_id": ")" + kMatchId + R"(", "leaves": [)" + b + "]}}",
             // Empty data and op code 0 are left out; int64 op codes are strings.
             R"({"match_data":{"match_id":")" + kMatchId + R"(","presence":)" + b + R"(,"reliable":true}})",
             R"({"match_data": {"match_id": ")" + kMatchId + R"(", "presence": )" + b +
                 R"(, "op_code": "4294967298", "data": "aGk="}})",
             R"({"match_data":{"match_id":")" + kMatchId + R"(","op_code":"7","data":"-_8","new_flag":true}})",
             // Members of a newer server, of any shape.
             R"({"party_presence_event": {"party_id": "p", "joins": []}})",
             R"({"some_future_member": "text"})",
             R"({"another_one": [1, 2]})",
             // The error push of a match message to a bad match: no cid, and code 0 left out.
             R"({"error": {"message": "Error adding to matchmaker"}})",
             R"({"match_data":{"match_id":")" + kMatchId + R"(","op_code":"3","data":"ZW5k"}})",
    };
    for (const auto& frame : pushes) server.push(frame);
    // The fourth match data message is also the last push. Once it has arrived, the frames before
    // it have been handled, and the exact counts below are final.
    ASSERT_TRUE(u.until([&] { return u.data.size() == 4; }));

    ASSERT_EQ(u.matched.size(), 1u);
    const NMatchmakerMatched& m = *u.matched[0];
    EXPECT_EQ(m.ticket, "tk-1");
    EXPECT_EQ(m.token, jwt);
    // This push brings a token and no match id. The id inside the token must not be copied into
    // the field.
    EXPECT_TRUE(m.matchId.empty());
    ASSERT_EQ(m.users.size(), 2u);
    // Bob comes first, as in the push. The client must neither sort the users nor move itself to
    // the front.
    EXPECT_EQ(m.users[0].presence.username, "bob");
    EXPECT_EQ(m.users[1].presence.userId, kUserId);
    EXPECT_EQ(m.users[1].stringProperties.at("avator"), "3");
    // The push writes 1500 without a decimal point, and it must still arrive as a numeric
    // property.
    EXPECT_EQ(m.users[1].numericProperties.at("rating"), 1500);
    EXPECT_EQ(m.self.presence.sessionId, "s-1");

    // Exactly one event: the status presence and the unknown party presence have a similar shape
    // but must not reach this callback.
    ASSERT_EQ(u.presence.size(), 1u);
    EXPECT_TRUE(u.presence[0].joins.empty());
    ASSERT_EQ(u.presence[0].leaves.size(), 1u);
    EXPECT_EQ(u.presence[0].leaves[0].sessionId, "s-2");

    // The first message has neither op code nor data, and the missing fields read as 0 and empty.
    // It still has to be delivered.
    EXPECT_EQ(u.data[0].opCode, 0);
    EXPECT_EQ(u.data[0].data, "");
    EXPECT_TRUE(u.data[0].reliable);
    EXPECT_EQ(u.data[0].presence.userId, "1b4e28ba-2fa1-11d2-883f-0016d3cca427");
    // 4294967298 is 2^32 + 2, so an op code cut to 32 bits would show up as 2.
    EXPECT_EQ(u.data[1].opCode, 4294967298LL);
    EXPECT_EQ(u.data[1].data, "hi");
    EXPECT_FALSE(u.data[1].reliable);
    // "-_8" stands for the 6-bit values 62, 63 and 60, which join to fb ff with two spare zero
    // bits. The decoder has to accept this alphabet and the missing padding along with the
    // standard form.
    EXPECT_EQ(u.data[2].data, std::string("\xfb\xff", 2));  // URL-safe, unpadded
    EXPECT_EQ(u.data[3].data, "end");

    // Only the error push counts as an error. The three members the client does not know, one an
    // object, one a string and one an array, are passed over silently.
    ASSERT_EQ(u.errors.size(), 1u) << u.errors.back().message;
    // The push has no code, so it reads as 0, the value of RUNTIME_EXCEPTION.
    EXPECT_EQ(u.errors[0].code, NRtErrorCode::RUNTIME_EXCEPTION);
    EXPECT_EQ(u.errors[0].message, "Error adding to matchmaker");
    EXPECT_TRUE(u.rt->isConnected());
}

TEST(WireRealtime, TheLimitIsOnTheWholeFrame) {
    WireServer server(nullptr, stockReplies);
    RtUser u(server.port(), false);
    ASSERT_TRUE(u.until([&] { return u.connected; }));
    // A match id padded so that the frame is exactly the size asked for.
    const std::string payload(2900, 'p');
    auto idFor = [&](std::size_t frameBytes) {
        std::string id = kMatchId;
        // Builds a real frame with the plain id to learn its size, then adds one 'n' for each
        // missing byte. The op code, payload and remaining arguments have to match the sends
        // below. The base size must not exceed frameBytes, because the subtraction is unsigned.
        std::size_t base = detail::rtMatchDataSend(id, 1, payload, {}, true).size();
        return id + std::string(frameBytes - base, 'n');
    };
    u.rt->sendMatchData(idFor(4096), 1, payload);
    // One byte too many. sendMatchData takes no error callback, so the refusal reaches the
    // listener and is found in u.errors.
    u.rt->sendMatchData(idFor(4097), 1, payload);
    bool pong = false;
    // Sent after both messages, the ping marks the end of the traffic and shows that the refusal
    // left the socket usable.
    u.rt->rpcPing([&] { pong = true; }, nullptr);
    ASSERT_TRUE(u.until([&] { return pong && !u.errors.empty(); }));
    auto frames = server.frames();
    // The 4096-byte frame and the ping. A third frame would mean that the oversized one went out
    // as well.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 4096u);
    EXPECT_NE(frames[1].find("ping"), std::string::npos);
    EXPECT_EQ(u.errors[0].code, NRtErrorCode::MESSAGE_TOO_LARGE);
}

TEST(WireRealtime, AServerCloseWithAnEmptyPayloadReportsNoStatusReceived) {
    WireServer server(nullptr, stockReplies);
    RtUser u(server.port(), false);
    ASSERT_TRUE(u.until([&] { return u.connected && server.realtimeOpen(); }));
    server.closeRealtime();
    ASSERT_TRUE(u.until([&] { return !u.disconnects.empty(); }));
    // 1005 is reserved by the WebSocket standard for a close without a status and is not sent on
    // the wire, so the client has to supply it itself.
    EXPECT_EQ(u.disconnects[0].code, 1005);
    EXPECT_EQ(u.disconnects[0].reason, "");
    EXPECT_TRUE(u.disconnects[0].remote);
    // A close by the server is reported once, as a disconnect, and must not reach the error
    // callback too.
    EXPECT_TRUE(u.errors.empty());
}

}  // namespace
