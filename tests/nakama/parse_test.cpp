// The parsers of the server's wire formats, on the shapes the protocol allows and on the
// malformed ones a broken server or a proxy can produce.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "nakama/detail/Parse.h"
#include "support/Damage.h"

using namespace Nakama;
using namespace Nakama::detail;

namespace {

TEST(Base64, DecodesBothAlphabetsWithOrWithoutPadding) {
    // No value means the text is refused, which differs from the empty string that "" decodes to.
    // In "+/8=" the values 62, 63 and 60 make the bytes fb and ff with two bits left over.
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
    // All 256 byte values in a row use the whole alphabet, and since 256 leaves 1 when divided by
    // 3 the text ends in two '='.
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(decodeBase64(encodeBase64(all)), all);
    // Every length of tail, padded and not, and a bad character in each place of a quad.
    for (std::size_t length = 0; length <= 12; ++length) {
        // Moving the start back by 19 per step gives each length other bytes. At 12 it is 250 -
        // 228 = 22; a length of 14 would make the unsigned start wrap round, so the loop cannot
        // simply be extended.
        const std::string bytes = all.substr(250 - length * 19, length);
        const std::string text = encodeBase64(bytes);
        EXPECT_EQ(decodeBase64(text), bytes) << length;
        std::string unpadded = text;
        while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
        EXPECT_EQ(decodeBase64(unpadded), bytes) << length;
        // The '.' is in neither alphabet. Trying it at each index covers whole quads as well as
        // the two or three characters of a short tail, which a decoder working in quads may treat
        // apart.
        for (std::size_t at = 0; at < unpadded.size(); ++at) {
            std::string bad = unpadded;
            bad[at] = '.';
            EXPECT_EQ(decodeBase64(bad), std::nullopt) << length << " " << at;
        }
    }
    // Decoding takes both alphabets, but encoding writes the standard one with padding.
    EXPECT_EQ(encodeBase64(std::string("\xfb\xff", 2)), "+/8=");
    // The vectors of RFC 4648.
    const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                                {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        EXPECT_EQ(encodeBase64(v[0]), v[1]);
        EXPECT_EQ(decodeBase64(v[1]), std::string(v[0]));
    }
}

TEST(Rfc3339, ReadsServerTimes) {
    // The times are in milliseconds since 1970. 2026-12-23 is day 20810, so 20810 * 86400 + 42097
    // seconds is 1798026097. The +01:00 row shows 12:41:37 but names the same instant, so the
    // offset is subtracted. A missing zone, a missing time, month 13 and trailing text are all
    // refused rather than guessed at.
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
    // The claims are the middle of three parts separated by dots. A JWT part is written without
    // padding, which is why the '=' signs were stripped first.
    auto c = parseJwtClaims("eyJhbGciOiJIUzI1NiJ9." + payload + ".sig");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->userId, "u-1");
    EXPECT_EQ(c->username, "alice");
    // The exp claim counts seconds while expireTime counts milliseconds, hence the three extra
    // zeros.
    EXPECT_EQ(c->expireTime, 1798026097000);
    EXPECT_EQ(c->vars.at("k"), "v");
    // These fail at different stages: too few parts, a payload that is not base64, and one that
    // decodes to JSON but is an array instead of an object.
    for (const char* bad : {"", "abc", "a.b", "a.!!!.c", "a.WzFd.c" /* [1] */})
        EXPECT_FALSE(parseJwtClaims(bad)) << bad;
}

TEST(RestError, UsesTheServerShapeOrTheHttpStatus) {
    // An object in the body supplies the code and message, and one without a code gives 0, not a
    // code derived from the status. Otherwise, as with HTML, an empty body or "[]", both come from
    // the HTTP status: 502 gives 13, 404 gives 5, and 418 gives ErrorUnknown.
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
        // The HTTP status is kept in both cases, also when the body brought its own code.
        EXPECT_EQ(e.httpStatus, c.status);
        EXPECT_EQ(e.message, c.message);
    }
}

TEST(Storage, ObjectsWithDefaultsLeftOut) {
    NStorageObjectList list;
    std::string why;
    ASSERT_TRUE(parseStorageObjects(R"({"objects":[{"collection":"c","key":"k","value":"{}","permission_write":1}]})", list, why));
    ASSERT_EQ(list.size(), 1u);
    // The text has no permission_read, and the absent field must read as NO_READ and not as a
    // failure.
    EXPECT_EQ(list[0].permissionRead, NStoragePermissionRead::NO_READ);
    EXPECT_EQ(list[0].permissionWrite, NStoragePermissionWrite::OWNER_WRITE);
    ASSERT_TRUE(parseStorageObjects("{}", list, why));
    // The list still held one object from the parse above, so this also checks that old entries
    // are removed. A missing "objects" means an empty list, while one of the wrong type is an
    // error.
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(parseStorageObjects(R"({"objects":{}})", list, why));
    EXPECT_FALSE(parseStorageObjects("null", list, why));
}

TEST(Realtime, EnvelopesOfEachKind) {
    using K = RtMessage::Kind;
    // An envelope without a cid gives no value, so it can be told from an answer to a request. A
    // cid alone is an Empty answer, and a single member of an unfamiliar name still parses, as
    // Unknown.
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
        // A fresh message per case keeps the kind or cid of one envelope from passing for that of
        // the next.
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
    // This is 2^53 + 1, which a double cannot hold: a reader going through floating point would
    // give 9007199254740992.
    EXPECT_EQ(m.matchData.opCode, 9007199254740993LL);
    EXPECT_EQ(m.matchData.data, "hi");
    EXPECT_TRUE(m.matchData.reliable);
    EXPECT_EQ(m.matchData.presence.sessionId, "s");
    // Left-out defaults: op code 0, no data, not reliable.
    ASSERT_TRUE(parseRtMessage(R"({"match_data":{"match_id":"m."}})", m, why));
    // The same message object is used again, still holding the large op code, "hi" and true. The
    // defaults therefore have to be written by the second parse, not merely left alone.
    EXPECT_EQ(m.matchData.opCode, 0);
    EXPECT_EQ(m.matchData.data, "");
    EXPECT_FALSE(m.matchData.reliable);
}

// A relayed match message is read by a quicker parser than the other envelopes; a byte order
// mark in front sends the same text the general way (the quicker one refuses it), and both
// must give the same answer to anything.
void ExpectSameReadingBothWays(const std::string& text) {
    RtMessage quick, general;
    std::string quickWhy, generalWhy;
    const bool quickRead = parseRtMessage(text, quick, quickWhy);
    const bool generalRead = parseRtMessage("\xEF\xBB\xBF" + text, general, generalWhy);
    // PrintToString escapes unprintable bytes, so a damaged text can be read in the failure
    // output.
    const std::string shown = testing::PrintToString(text);
    // A failed ASSERT returns from this helper only, so the caller goes on with its next text.
    ASSERT_EQ(quickRead, generalRead) << shown;
    // The reasons are compared before the early return, so two refusals must also agree on their
    // wording.
    EXPECT_EQ(quickWhy, generalWhy) << shown;
    // After a refusal the contents of the two messages are not compared.
    if (!quickRead) return;
    EXPECT_EQ(quick.kind, general.kind) << shown;
    EXPECT_EQ(quick.cid, general.cid) << shown;
    const NMatchData &a = quick.matchData, &b = general.matchData;
    EXPECT_EQ(a.matchId, b.matchId) << shown;
    EXPECT_EQ(a.opCode, b.opCode) << shown;
    EXPECT_EQ(a.data, b.data) << shown;
    EXPECT_EQ(a.reliable, b.reliable) << shown;
    EXPECT_EQ(a.presence.userId, b.presence.userId) << shown;
    EXPECT_EQ(a.presence.sessionId, b.presence.sessionId) << shown;
    EXPECT_EQ(a.presence.username, b.presence.username) << shown;
    EXPECT_EQ(a.presence.persistence, b.presence.persistence) << shown;
    EXPECT_EQ(a.presence.status, b.presence.status) << shown;
}

TEST(Realtime, RelayedMatchDataReadsAsTheGeneralWayDoes) {
    // No expected result is listed, only that both ways agree; a change made to both alike would
    // pass here. The op codes sit at the edges: 9223372036854775808 is one past the signed 64-bit
    // maximum, 18446744073709551615 is the unsigned maximum, and ten times that fits no 64-bit
    // integer. The overlong bytes C0 AF need an ordinary literal, as a raw one takes no escapes.
    const char* texts[] = {
        // as a server relays it, and with members left out or given twice (the last counts)
        R"({"match_data":{"match_id":"m.","presence":{"user_id":"u","session_id":"s","username":"n","persistence":true,"status":"x"},"op_code":"1","data":"aGk=","reliable":true}})",
        R"({"match_data":{}})",
        R"({"cid":"7","match_data":{"op_code":"2"}})",
        R"({"match_data":{"op_code":"2"},"cid":"7"})",
        R"({"match_data":{"match_id":"a","match_id":5,"data":"aGk=","data":null}})",
        R"({"match_data":{"presence":{"user_id":"u"},"presence":7}})",
        R"({"match_data":{"presence":7,"presence":{"user_id":"u","user_id":"v"}}})",
        R"({"match_data":{"reliable":true,"reliable":1}})",
        R"({"match_data":{"op_code":1},"match_data":{"op_code":2}})",
        R"({"cid":"1","cid":"2","match_data":{}})",
        R"({"cid":"1","cid":2,"match_data":{}})",
        // op codes: strings of digits, numbers, and what reads as 0
        R"({"match_data":{"op_code":"-9223372036854775808"}})",
        R"({"match_data":{"op_code":"9223372036854775808"}})",
        R"({"match_data":{"op_code":"123456789012345678901"}})",
        R"({"match_data":{"op_code":" 1"}})",
        R"({"match_data":{"op_code":"-"}})",
        R"({"match_data":{"op_code":""}})",
        R"({"match_data":{"op_code":3}})",
        R"({"match_data":{"op_code":-3}})",
        R"({"match_data":{"op_code":18446744073709551615}})",
        R"({"match_data":{"op_code":184467440737095516150}})",
        R"({"match_data":{"op_code":1.5}})",
        R"({"match_data":{"op_code":true}})",
        // data that is not base64, or not a string
        R"({"match_data":{"data":"%%"}})",
        R"({"match_data":{"data":"a"}})",
        R"({"match_data":{"data":"-_8"}})",
        R"({"match_data":{"data":["aGk="]}})",
        // other members beside it, other shapes of it, and what is no message at all
        R"({"cid":5,"match_data":{}})",
        R"({"match_data":{},"pong":{}})",
        R"({"match_data":[]})",
        R"({"match_data":"x"})",
        R"({"match_data":{"match_id":"\u00e9\ud83d\ude00","presence":{"username":"\u0000"}}})",
        R"({"match_data":{"x":[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]}})",
        R"({"match_data":{"match_id":"\ud800"}})",
        "{\"match_data\":{\"match_id\":\"\xC0\xAF\"}}",
        R"({"match_data":{}} x)",
        R"([{"match_data":{}}])",
        "",
    };
    for (const char* text : texts) ExpectSameReadingBothWays(text);
}

TEST(Realtime, RelayedMatchDataReadsAsTheGeneralWayDoesWhenDamaged) {
    std::string board = "{\n  \"0\" : {\n    \"0\" : 3,\n    \"1\" : 5\n  },\n  \"TAG\" : \"PUZZLE\"\n}";
    // The multiplication and remainder come before the addition, so the characters run from ' ' to
    // at most 'y' and stay printable.
    for (int i = 0; i < 40; ++i) board += static_cast<char>(' ' + i * 7 % 90);
    const std::string relayed =
        R"({"match_data":{"match_id":"6a1d1c35-0b9e-4b5a-9b57-3d8e6f0f4a11.","presence":{"user_id":"0b6e54a2","session_id":"4f3e2d1c","username":"host"},"op_code":"1","data":")" +
        encodeBase64(board) + R"(","reliable":true}})";
    // The undamaged text goes first; if this fails, the damage is not the cause.
    ExpectSameReadingBothWays(relayed);
    std::mt19937 random(5);
    // Characters that mean something to a JSON or base64 reader: brackets, quotes, a backslash,
    // digits, signs and padding.
    const std::string pieces = "{}[],:\"0 -1e.\\tnux=+/A";
    // One generator runs through all rounds, so a given round's text depends on the rounds before
    // it; to repeat a failure alone, use the text it prints.
    for (int round = 0; round < 3000; ++round) ExpectSameReadingBothWays(testsupport::Damaged(relayed, random, round, pieces));
}

TEST(Realtime, MalformedEnvelopesAreRefusedWithAReason) {
    // Besides text that is not JSON and a top-level array, this covers a cid that is a number, two
    // members beside the cid, a match that is not an object, and data that is not base64. One
    // unknown member alone would be accepted.
    for (const char* bad : {"", "nope", "[]", R"({"cid":5})", R"({"a":{},"b":{}})", R"({"match":[]})",
                            R"({"match_data":{"data":"%%"}})"}) {
        SCOPED_TRACE(bad);
        RtMessage m;
        // The reason starts empty for each text, so a non-empty one must come from this very
        // refusal.
        std::string why;
        EXPECT_FALSE(parseRtMessage(bad, m, why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(Realtime, OutgoingEnvelopes) {
    // The explicit length of 2 keeps the leading zero byte. The bytes 00 ff split into the values
    // 0, 15 and 60, which is "AP8=".
    auto j = nlohmann::json::parse(rtMatchDataSend("m.", 2, std::string("\x00\xff", 2), {}, true));
    EXPECT_EQ(j["match_data_send"]["op_code"], "2");
    EXPECT_EQ(j["match_data_send"]["data"], "AP8=");
    EXPECT_EQ(j["match_data_send"]["reliable"], true);
    // Match data goes out without a cid, unlike the matchmaker request below, which carries the
    // "7" it was given.
    EXPECT_FALSE(j.contains("cid"));
    EXPECT_FALSE(j["match_data_send"].contains("presences"));

    auto add = nlohmann::json::parse(rtMatchmakerAdd("7", 2, 2, "+properties.battle_size:9", {{"battle_size", "9"}}, {}));
    EXPECT_EQ(add["cid"], "7");
    EXPECT_EQ(add["matchmaker_add"]["min_count"], 2);
    EXPECT_EQ(add["matchmaker_add"]["string_properties"]["battle_size"], "9");
    // An empty property map is left out of the envelope instead of being sent as an empty object.
    EXPECT_FALSE(add["matchmaker_add"].contains("numeric_properties"));

    // Invalid UTF-8 from a caller is replaced, never a throw.
    EXPECT_TRUE(nlohmann::json::accept(rtMatchJoinToken("1", "\xff\xfe")));
}

}  // namespace
