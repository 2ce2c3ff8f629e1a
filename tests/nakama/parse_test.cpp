// The parsers of the server's wire formats, on the shapes the protocol allows and on the
// malformed ones a broken server or a proxy can produce.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "nakama/detail/Parse.h"

using namespace Nakama;
using namespace Nakama::detail;

namespace {

TEST(Base64, DecodesBothAlphabetsWithOrWithoutPadding) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"+/8=", std::string("\xfb\xff", 2)}, {"+/8", std::string("\xfb\xff", 2)}, {"-_8", std::string("\xfb\xff", 2)},
        {"", std::string()},                  {"aGk=", std::string("hi")},         {"aGk", std::string("hi")},
        {"a", std::nullopt},                  {"aGk===", std::nullopt},            {"a b=", std::nullopt},
        {"aG*k", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeBase64(c.text), c.bytes);
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(decodeBase64(encodeBase64(all)), all);
    EXPECT_EQ(encodeBase64(std::string("\xfb\xff", 2)), "+/8=");
}

TEST(Rfc3339, ReadsServerTimes) {
    struct Case {
        const char* text;
        std::optional<NTimestamp> ms;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2026-12-23T11:41:37Z", 1798026097000},
        {"2026-12-23T11:41:37.250Z", 1798026097250},
        {"2026-12-23T12:41:37+01:00", 1798026097000},
        {"2026-12-23", std::nullopt},
        {"2026-13-23T11:41:37Z", std::nullopt},
        {"2026-12-23T11:41:37", std::nullopt},
        {"2026-12-23T11:41:37Zjunk", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseRfc3339(c.text), c.ms);
    }
}

TEST(Jwt, ReadsTheClaimsTheClientNeeds) {
    // {"uid":"u-1","usn":"alice","exp":1798026097,"vrs":{"k":"v"}}
    std::string payload = encodeBase64(R"({"uid":"u-1","usn":"alice","exp":1798026097,"vrs":{"k":"v"}})");
    while (!payload.empty() && payload.back() == '=') payload.pop_back();
    auto c = parseJwtClaims("eyJhbGciOiJIUzI1NiJ9." + payload + ".sig");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->userId, "u-1");
    EXPECT_EQ(c->username, "alice");
    EXPECT_EQ(c->expireTime, 1798026097000);
    EXPECT_EQ(c->vars.at("k"), "v");
    for (const char* bad : {"", "abc", "a.b", "a.!!!.c", "a.WzFd.c" /* [1] */})
        EXPECT_FALSE(parseJwtClaims(bad)) << bad;
}

TEST(RestError, UsesTheServerShapeOrTheHttpStatus) {
    struct Case {
        int status;
        const char* body;
        int code;
        const char* message;
    } cases[] = {
        {409, R"({"code":6,"message":"Username is already in use."})", 6, "Username is already in use."},
        {401, R"({"code":16, "message":"Server key invalid"})", 16, "Server key invalid"},
        {400, R"({"message":"no code"})", 0, "no code"},
        {502, "<html>bad gateway</html>", 13, "HTTP 502 from server"},
        {404, "", 5, "HTTP 404 from server"},
        {418, "[]", ErrorUnknown, "HTTP 418 from server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        NError e = parseRestError(c.status, c.body);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.httpStatus, c.status);
        EXPECT_EQ(e.message, c.message);
    }
}

TEST(Storage, ObjectsWithDefaultsLeftOut) {
    NStorageObjectList list;
    std::string why;
    ASSERT_TRUE(parseStorageObjects(R"({"objects":[{"collection":"c","key":"k","value":"{}","permission_write":1}]})", list, why));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].permissionRead, NStoragePermissionRead::NO_READ);
    EXPECT_EQ(list[0].permissionWrite, NStoragePermissionWrite::OWNER_WRITE);
    ASSERT_TRUE(parseStorageObjects("{}", list, why));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(parseStorageObjects(R"({"objects":{}})", list, why));
    EXPECT_FALSE(parseStorageObjects("null", list, why));
}

TEST(Realtime, EnvelopesOfEachKind) {
    using K = RtMessage::Kind;
    struct Case {
        const char* text;
        K kind;
        std::optional<std::string> cid;
    } cases[] = {
        {R"({"cid":"4"})", K::Empty, "4"},
        {R"({"cid":"1","pong":{}})", K::Pong, "1"},
        {R"({"cid":"1", "matchmaker_ticket":{"ticket":"t"}})", K::MatchmakerTicket, "1"},
        {R"({"error":{"message":"Error adding to matchmaker"}})", K::Error, std::nullopt},
        {R"({"status_presence_event":{"joins":[{"user_id":"u"}]}})", K::StatusPresence, std::nullopt},
        {R"({"party":{"party_id":"p"}})", K::Unknown, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RtMessage m;
        std::string why;
        ASSERT_TRUE(parseRtMessage(c.text, m, why)) << why;
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.cid, c.cid);
    }
}

TEST(Realtime, MatchDataDecodesPayloadAndStringOpCode) {
    RtMessage m;
    std::string why;
    ASSERT_TRUE(parseRtMessage(
        R"({"match_data":{"match_id":"m.","presence":{"user_id":"u","session_id":"s","username":"n"},"op_code":"9007199254740993","data":"aGk=","reliable":true}})",
        m, why));
    EXPECT_EQ(m.matchData.opCode, 9007199254740993LL);
    EXPECT_EQ(m.matchData.data, "hi");
    EXPECT_TRUE(m.matchData.reliable);
    EXPECT_EQ(m.matchData.presence.sessionId, "s");
    // Left-out defaults: op code 0, no data, not reliable.
    ASSERT_TRUE(parseRtMessage(R"({"match_data":{"match_id":"m."}})", m, why));
    EXPECT_EQ(m.matchData.opCode, 0);
    EXPECT_EQ(m.matchData.data, "");
    EXPECT_FALSE(m.matchData.reliable);
}

TEST(Realtime, MalformedEnvelopesAreRefusedWithAReason) {
    for (const char* bad : {"", "nope", "[]", R"({"cid":5})", R"({"a":{},"b":{}})", R"({"match":[]})",
                            R"({"match_data":{"data":"%%"}})"}) {
        SCOPED_TRACE(bad);
        RtMessage m;
        std::string why;
        EXPECT_FALSE(parseRtMessage(bad, m, why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(Realtime, OutgoingEnvelopes) {
    auto j = nlohmann::json::parse(rtMatchDataSend("m.", 2, std::string("\x00\xff", 2), {}, true));
    EXPECT_EQ(j["match_data_send"]["op_code"], "2");
    EXPECT_EQ(j["match_data_send"]["data"], "AP8=");
    EXPECT_EQ(j["match_data_send"]["reliable"], true);
    EXPECT_FALSE(j.contains("cid"));
    EXPECT_FALSE(j["match_data_send"].contains("presences"));

    auto add = nlohmann::json::parse(rtMatchmakerAdd("7", 2, 2, "+properties.battle_size:9", {{"battle_size", "9"}}, {}));
    EXPECT_EQ(add["cid"], "7");
    EXPECT_EQ(add["matchmaker_add"]["min_count"], 2);
    EXPECT_EQ(add["matchmaker_add"]["string_properties"]["battle_size"], "9");
    EXPECT_FALSE(add["matchmaker_add"].contains("numeric_properties"));

    // Invalid UTF-8 from a caller is replaced, never a throw.
    EXPECT_TRUE(nlohmann::json::accept(rtMatchJoinToken("1", "\xff\xfe")));
}

}  // namespace
