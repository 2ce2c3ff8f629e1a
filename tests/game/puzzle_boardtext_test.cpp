/*
 * Pins down the text form of a puzzle board with fixed expectations: the exact bytes of the
 * export, and what the import does with good, incomplete and broken texts. Most tests fill a Grid
 * with a known colour, import a text over it and check the outcome, the size and the cells. The
 * known fill matters, because it shows which cells were written and which were left alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "game/puzzle/BoardText.h"

namespace {

struct Grid {
    flood::Cells cells = {};
    int width = 0;
    int height = 0;
};

// Fills all 20 by 20 cells whatever the size, so that tests can also look outside the board.
Grid Filled(int w, int h, int colour) {
    Grid g;
    g.width = w;
    g.height = h;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) g.cells[y][x] = colour;
    return g;
}

board::ReadResult Read(const std::string& text, Grid& g) {
    return board::ImportBoard(text.data(), text.size(), g.cells, g.width, g.height);
}

TEST(BoardText, ExportOfTwoByOneBoard) {
    Grid g = Filled(2, 1, 0);
    g.cells[0][0] = 4;
    g.cells[0][1] = 1;
    EXPECT_EQ(board::ExportBoard(g.cells, 2, 1),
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

TEST(BoardText, RowsAndColumnsInByteOrder) {
    Grid g = Filled(12, 11, 2);
    const std::string text = board::ExportBoard(g.cells, 12, 11);
    // Names compare byte by byte, so "10" comes before "2", and digits before the T of "TAG". The
    // newline and two spaces in each pattern match rows only; columns are indented further.
    const size_t row1 = text.find("\n  \"1\" : {"), row10 = text.find("\n  \"10\" : {"),
                 row2 = text.find("\n  \"2\" : {"), row9 = text.find("\n  \"9\" : {"),
                 tag = text.find("\n  \"TAG\"");
    ASSERT_NE(row10, std::string::npos);
    EXPECT_LT(row1, row10);
    EXPECT_LT(row10, row2);
    EXPECT_LT(row2, row9);
    EXPECT_LT(row9, tag);
    const std::string firstRow = text.substr(0, text.find("}"));
    EXPECT_LT(firstRow.find("\"10\" : 2"), firstRow.find("\"2\" : 2"));
    EXPECT_LT(firstRow.find("\"11\" : 2"), firstRow.find("\"2\" : 2"));
    EXPECT_EQ(text.back(), '}');
}

TEST(BoardText, RoundTripKeepsEveryCell) {
    std::srand(42);
    for (int round = 0; round < 60; ++round) {
        Grid a = Filled(1 + std::rand() % 20, 1 + std::rand() % 20, 0);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) a.cells[y][x] = std::rand() % 6;
        const std::string text = board::ExportBoard(a.cells, a.width, a.height);
        // Starts with another size and colour, so anything the import fails to set shows up.
        Grid b = Filled(3, 3, 5);
        ASSERT_EQ(Read(text, b), board::ReadResult::Read);
        ASSERT_EQ(b.width, a.width);
        ASSERT_EQ(b.height, a.height);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) ASSERT_EQ(b.cells[y][x], a.cells[y][x]);
        EXPECT_EQ(board::ExportBoard(b.cells, b.width, b.height), text);
    }
}

TEST(BoardText, ReadsStandardJsonInAnyLayout) {
    Grid g = Filled(4, 4, 5);
    ASSERT_EQ(Read(R"({"width":3,"height":2,"TAG":"ignored","1":{"2":1,"0":4,"1":3},)"
                   R"( "0" : { "1" : 2 , "0" : 1 , "2" : 0 } })",
                   g),
              board::ReadResult::Read);
    EXPECT_EQ(g.width, 3);
    EXPECT_EQ(g.height, 2);
    const int expected[2][3] = {{1, 2, 0}, {4, 3, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(g.cells[y][x], expected[y][x]);
}

TEST(BoardText, ValuesThatAreNotColoursReadAsZero) {
    struct Case {
        const char* value;
        int colour;
    };
    // Only a number written as a plain integer from 0 to 5 counts, so 4.0 and 4e0 give 0.
    // 4294967300 is 2^32 + 4 and would become colour 4 if cut to 32 bits.
    const Case cases[] = {
        {"4", 4},       {"4.0", 0},   {"\"4\"", 0}, {"4e0", 0},     {"true", 0},
        {"null", 0},    {"[4]", 0},   {"{}", 0},    {"6", 0},       {"-1", 0},
        {"5", 5},       {"0", 0},     {"18446744073709551615", 0},  {"-9223372036854775808", 0},
        {"4294967300", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Grid g = Filled(2, 2, 3);
        const std::string text = std::string(R"({"width":2,"height":1,"0":{"1":3,"0":)") + c.value + "}}";
        ASSERT_EQ(Read(text, g), board::ReadResult::Read);
        EXPECT_EQ(g.cells[0][0], c.colour);
        // A bad value must not spoil the cell beside it.
        EXPECT_EQ(g.cells[0][1], 3);
    }
}

TEST(BoardText, MissingCellsAndRowsReadAsZero) {
    Grid g = Filled(3, 3, 5);
    // Row 0 lacks its first column, row 1 is an array and row 2 a text. All these cells must turn
    // from 5 to 0, not keep the old colour.
    ASSERT_EQ(Read(R"({"width":2,"height":3,"0":{"1":2},"1":[1,2],"2":"row"})", g),
              board::ReadResult::Read);
    const int expected[3][2] = {{0, 2}, {0, 0}, {0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(g.cells[y][x], expected[y][x]);
    EXPECT_EQ(g.cells[0][2], 5);  // outside the new board: untouched
}

TEST(BoardText, TextThatIsNotAnObjectReadsAsEmptyBoard) {
    const char* texts[] = {"", "not json", "[1,2,3]", "42", "\"PUZZLE\"", "null",
                           "{\"width\":2,", "{} trailing", "{\"width\":2}}"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Grid g = Filled(4, 4, 3);
        EXPECT_EQ(Read(text, g), board::ReadResult::NotAnObject);
        EXPECT_EQ(g.width, 0);
        EXPECT_EQ(g.height, 0);
        // The size drops to 0 by 0, but the cells stay as they were.
        EXPECT_EQ(g.cells[0][0], 3);
    }
    Grid g = Filled(4, 4, 3);
    EXPECT_EQ(board::ImportBoard(nullptr, g.cells, g.width, g.height), board::ReadResult::NotAnObject);
    EXPECT_EQ(g.width, 0);
}

TEST(BoardText, SizesOutsideTheArraysAreRefused) {
    // An empty object is still an object, so it is refused for its missing size and not reported
    // as NotAnObject. 4294967301 is 2^32 + 5, which would pass as 5 in 32 bits.
    const char* texts[] = {
        R"({"width":21,"height":5})",  R"({"width":5,"height":21})", R"({"width":0,"height":5})",
        R"({"width":-3,"height":5})",  R"({"height":5})",            R"({"width":5})",
        R"({})",                       R"({"width":5.0,"height":5})", R"({"width":"5","height":5})",
        R"({"width":4294967301,"height":5})", R"({"width":18446744073709551615,"height":5})",
        R"({"width":5,"height":-9223372036854775808})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Grid g = Filled(4, 3, 2);
        EXPECT_EQ(Read(text, g), board::ReadResult::Refused);
        // A refusal leaves the old board whole, size included.
        EXPECT_EQ(g.width, 4);
        EXPECT_EQ(g.height, 3);
        EXPECT_EQ(g.cells[0][0], 2);
        EXPECT_EQ(g.cells[19][19], 2);
    }
}

TEST(BoardText, LargestAndSmallestSizesAreRead) {
    Grid big = Filled(20, 20, 1);
    Grid g;
    ASSERT_EQ(Read(board::ExportBoard(big.cells, 20, 20), g), board::ReadResult::Read);
    EXPECT_EQ(g.width, 20);
    EXPECT_EQ(g.cells[19][19], 1);
    // Reuses the 20 by 20 grid, so the size has to shrink.
    ASSERT_EQ(Read(R"({"width":1,"height":1,"0":{"0":5}})", g), board::ReadResult::Read);
    EXPECT_EQ(g.width, 1);
    EXPECT_EQ(g.cells[0][0], 5);
}

TEST(BoardText, TextWithEmbeddedNulIsNotJson) {
    Grid g = Filled(2, 2, 1);
    // The length is passed because a string built from the bare literal would end at the NUL.
    const std::string text("{\"width\":1,\0\"height\":1}", 24);
    EXPECT_EQ(Read(text, g), board::ReadResult::NotAnObject);
}

TEST(BoardText, ExportIsValidJsonWithTheBoardMembers) {
    Grid g = Filled(3, 2, 4);
    const auto parsed = nlohmann::json::parse(board::ExportBoard(g.cells, 3, 2));
    EXPECT_EQ(parsed["TAG"], "PUZZLE");
    EXPECT_EQ(parsed["width"], 3);
    EXPECT_EQ(parsed["height"], 2);
    EXPECT_EQ(parsed["1"]["2"], 4);
    // Two rows plus "TAG", "width" and "height" make five members.
    EXPECT_EQ(parsed.size(), 5u);
}

TEST(BoardText, ExportOfEmptyBoardHasNoRows) {
    flood::Cells cells = {};
    EXPECT_EQ(board::ExportBoard(cells, 0, 0),
              "{\n  \"TAG\" : \"PUZZLE\",\n  \"height\" : 0,\n  \"width\" : 0\n}");
}

}  // namespace
