/*
 * Pins the exact text JsonObject::Write gives: two-space indents, a space on both sides of each
 * colon, members sorted by key bytes, and no newline after the last brace. The setters return the
 * object, so calls chain in any order, and Write lays out what they collected. AppendJsonString is
 * also tested alone, as the escaping step. Some tests pass the text to nlohmann::json as a second,
 * independent reader.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "game/data/JsonWriter.h"

namespace {

TEST(JsonWriter, BoardTextExampleInNineLines) {
    JsonObject row;
    // Set in reverse on purpose: the output must still put "0" before "1".
    row.SetInt("1", 1).SetInt("0", 4);
    JsonObject board;
    board.SetInt("width", 2).SetInt("height", 1).SetString("TAG", "PUZZLE").SetObject("0", row);
    EXPECT_EQ(board.Write(),
              "{\n"
              "  \"0\" : {\n"
              "    \"0\" : 4,\n"
              "    \"1\" : 1\n"
              "  },\n"
              "  \"TAG\" : \"PUZZLE\",\n"
              "  \"height\" : 1,\n"
              "  \"width\" : 2\n"
              "}");
}

TEST(JsonWriter, ReadyMessageIs39Bytes) {
    JsonObject ready;
    ready.SetBool("ready", true).SetString("TAG", "READY");
    const std::string text = ready.Write();
    EXPECT_EQ(text, "{\n  \"TAG\" : \"READY\",\n  \"ready\" : true\n}");
    // The bytes add up as 2 for the opening line, 19 for the TAG line, 17 for the ready line and 1
    // for the closing brace.
    EXPECT_EQ(text.size(), 39u);
}

TEST(JsonWriter, SetColorMessage) {
    JsonObject move;
    move.SetInt("index", 1).SetInt("color", 3).SetString("TAG", "SET_COLOR");
    EXPECT_EQ(move.Write(), "{\n  \"TAG\" : \"SET_COLOR\",\n  \"color\" : 3,\n  \"index\" : 1\n}");
}

TEST(JsonWriter, StatisticsDocument) {
    JsonObject stats;
    stats.SetInt("win_count", 5).SetInt("played_count", 10).SetInt("lost_count", 2).SetInt("avator", 3);
    EXPECT_EQ(stats.Write(),
              "{\n  \"avator\" : 3,\n  \"lost_count\" : 2,\n  \"played_count\" : 10,\n  \"win_count\" : 5\n}");
}

TEST(JsonWriter, IntegersInPlainDecimal) {
    JsonObject o;
    // The lowest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
    // a long long literal. 4294967296 is 2^32, which would come out as 0 if the value were
    // narrowed to 32 bits.
    o.SetInt("a", -1).SetInt("b", 0).SetInt("c", -9223372036854775807LL - 1).SetInt("d", 4294967296LL);
    EXPECT_EQ(o.Write(),
              "{\n  \"a\" : -1,\n  \"b\" : 0,\n  \"c\" : -9223372036854775808,\n  \"d\" : 4294967296\n}");
}

TEST(JsonWriter, KeysInByteOrder) {
    JsonObject o;
    for (const char* key : {"b", "a", "B", "10", "2", "\xc3\xa9", "_", "1"}) o.SetInt(key, 0);
    const std::string text = o.Write();
    std::string order;
    const auto parsed = nlohmann::json::parse(text);
    for (const auto& item : parsed.items()) order += item.key() + " ";
    // nlohmann sorts its objects too, by std::string: the same byte order.
    EXPECT_EQ(order, "1 10 2 B _ a b \xc3\xa9 ");
    // The parsed order can't show how the text was written, since the parser sorts again, so
    // positions in the raw text are compared. The quotes in each search keep "1" from matching
    // inside "10".
    const size_t p1 = text.find("\"1\""), p10 = text.find("\"10\""), p2 = text.find("\"2\"");
    const size_t pB = text.find("\"B\""), pUnder = text.find("\"_\""), pa = text.find("\"a\"");
    const size_t pE = text.find("\"\xc3\xa9\"");
    EXPECT_LT(p1, p10);
    EXPECT_LT(p10, p2);
    EXPECT_LT(p2, pB);
    EXPECT_LT(pB, pUnder);
    EXPECT_LT(pUnder, pa);
    EXPECT_LT(pa, pE);  // bytes above 0x7f sort after ASCII
}

TEST(JsonWriter, StringEscapes) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Quote, backslash and the five control characters with a short form get a backslash; the
    // other bytes here pass through unchanged. The strings with a NUL need an explicit length, or
    // construction would stop at it.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string("\x01\x1f/\x7f", 4), std::string("\"\x01\x1f/\x7f\"", 6)},
        {"\xe4\xb8\xad", "\"\xe4\xb8\xad\""},
        {std::string("nul\0in", 6), std::string("\"nul\0in\"", 8)},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonString(out, c.in);
        EXPECT_EQ(out, c.out);
    }
    JsonObject o;
    // Keys go through the same escaping as values.
    o.SetString("k\"ey", "v\n");
    EXPECT_EQ(o.Write(), "{\n  \"k\\\"ey\" : \"v\\n\"\n}");
}

TEST(JsonWriter, BooleansAndReplacedMembers) {
    JsonObject o;
    // Setting a key again replaces its value, even with another type, so four calls leave two
    // members.
    o.SetBool("x", true).SetBool("y", false).SetInt("x", 7).SetString("y", "z");
    EXPECT_EQ(o.Size(), 2u);
    EXPECT_EQ(o.Write(), "{\n  \"x\" : 7,\n  \"y\" : \"z\"\n}");
}

TEST(JsonWriter, NestedDepthsAndEmptyObjects) {
    JsonObject inner;
    inner.SetInt("v", 1);
    JsonObject middle;
    // An empty object is written as {} on one line, at any depth tried here.
    middle.SetObject("in", inner).SetObject("none", JsonObject());
    JsonObject outer;
    outer.SetObject("m", middle);
    const std::string text = outer.Write();
    EXPECT_EQ(text,
              "{\n"
              "  \"m\" : {\n"
              "    \"in\" : {\n"
              "      \"v\" : 1\n"
              "    },\n"
              "    \"none\" : {}\n"
              "  }\n"
              "}");
    EXPECT_EQ(JsonObject().Write(), "{}");
    EXPECT_TRUE(nlohmann::json::accept(text));
}

TEST(JsonWriter, OutputIsStandardJson) {
    JsonObject o;
    o.SetString("s", std::string("\b\t\n\f\r\"\\ ok")).SetInt("n", -42).SetBool("t", true);
    // Parsing undoes the escapes, so equal values show that nothing was lost on the way.
    const auto parsed = nlohmann::json::parse(o.Write());
    EXPECT_EQ(parsed["s"], "\b\t\n\f\r\"\\ ok");
    EXPECT_EQ(parsed["n"], -42);
    EXPECT_EQ(parsed["t"], true);
}

}  // namespace
