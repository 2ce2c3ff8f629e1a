#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/BattleRules.h"
#include "game/puzzle/BoardText.h"
#include "game/puzzle/FloodRules.h"

namespace {

struct Grid {
    flood::Cells cells{};
    int width = 0;
    int height = 0;
};

// Rows of digits, top row first.
Grid MakeGrid(const std::vector<std::string>& rows) {
    Grid g;
    g.height = static_cast<int>(rows.size());
    g.width = static_cast<int>(rows[0].size());
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) g.cells[y][x] = rows[static_cast<size_t>(y)][static_cast<size_t>(x)] - '0';
    return g;
}

TEST(BattleRules, UserIdOrder) {
    struct Case {
        std::string a, b;
        bool greater;
    } cases[] = {
        {"abcd", "abc", true},   // a proper prefix is smaller
        {"abc", "abcd", false},
        {"abc", "abc", false},
        {"abd", "abc", true},
        {"abc", "abd", false},
        {"b", "abcdef", true},   // the first differing byte decides before length
        {"a", "", true},
        {"", "a", false},
        {"", "", false},
        {"\xff", "a", true},     // bytes compare unsigned
        {"a", "\x80", false},
        {"Z", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(battle::UserIdGreater(c.a, c.b), c.greater) << c.a << " vs " << c.b;
}

TEST(BattleRules, HostElection) {
    struct Case {
        int ownNumber;
        std::string ownId;
        int otherNumber;
        std::string otherId;
        bool hosts;
    } cases[] = {
        {5, "a", 3, "b", true},
        {3, "b", 5, "a", false},
        {7, "abcd", 7, "abc", true},
        {7, "abc", 7, "abcd", false},
        {0, "zzz", 0, "aaa", true},
        {-1, "zzz", 0, "aaa", false},   // the robot against the lowest draw of a person
        {0, "aaa", -1, "zzz", true},
        {-1, "robot", 2147483647, "a", false},
        {2147483647, "a", -1, "robot", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(battle::HostsBattle(c.ownNumber, c.ownId, c.otherNumber, c.otherId), c.hosts)
            << c.ownNumber << " " << c.ownId << " vs " << c.otherNumber << " " << c.otherId;
        // The other side reaches the opposite decision from the same two pairs.
        EXPECT_EQ(battle::HostsBattle(c.otherNumber, c.otherId, c.ownNumber, c.ownId), !c.hosts);
    }
}

TEST(BattleRules, FirstPlayerAndResult) {
    EXPECT_EQ(battle::FirstPlayer(3, 1), 1);
    EXPECT_EQ(battle::FirstPlayer(1, 3), 0);
    EXPECT_EQ(battle::FirstPlayer(2, 2), 0);  // equal territories: the host moves first

    EXPECT_EQ(battle::ResultWin(40, 41), 1);
    EXPECT_EQ(battle::ResultWin(41, 40), 0);
    EXPECT_EQ(battle::ResultWin(40, 40), 1);  // a tie counts for the joiner
    EXPECT_EQ(battle::ResultWin(0, 0), 1);
    EXPECT_EQ(battle::ResultWin(81, 0), 0);
}

TEST(BattleRules, FinalAreasOnANineByNineBoard) {
    Grid g = MakeGrid({"000000000", "000000000", "000000000", "000000000", "000011111",
                       "111111111", "111111111", "111111111", "111111111"});
    flood::Marks visited;
    const int host = flood::CalcColor(g.cells, visited, 9, 9, 0, 0);
    const int joiner = flood::CalcColor(g.cells, visited, 9, 9, 8, 8);
    ASSERT_EQ(host, 40);
    ASSERT_EQ(joiner, 41);
    EXPECT_TRUE(flood::IsSolved(g.cells, visited, 9, 9, 2));
    EXPECT_EQ(battle::ResultWin(host, joiner), 1);
}

TEST(BattleRules, GreedyColourCases) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int colour;
    } cases[] = {
        // 4 takes two cells beside the corner, 1 only one: the larger wins over the lower.
        {"largest territory", {"013", "021", "445"}, 4},
        // 1 and 4 both give two cells.
        {"tie goes to the lower colour", {"000", "001", "045"}, 1},
        // Only the corner colours 2 and 3 touch the robot's corner: every allowed colour
        // leaves the territory as it is.
        {"nothing allowed touches", {"2224", "2224", "1222", "5523"}, 0},
        // 2 would take the board; it is the host's corner colour.
        {"host's colour never taken", {"2222", "2222", "2222", "2213"}, 1},
        {"colour 0 is the host's corner", {"0000", "0000", "0000", "0005"}, 1},
        {"colour 0 is the robot's corner", {"5555", "5555", "5555", "5550"}, 1},
        {"one by one", {"0"}, 1},
        {"one by one in 3", {"3"}, 0},
        {"one row", {"012345"}, 4},
        {"one column", {"1", "2", "2", "0"}, 2},
    };
    for (const Case& c : cases) {
        Grid g = MakeGrid(c.rows);
        flood::Cells before;
        std::memcpy(before, g.cells, sizeof before);
        EXPECT_EQ(battle::GreedyColour(g.cells, g.width, g.height), c.colour) << c.name;
        EXPECT_EQ(std::memcmp(before, g.cells, sizeof before), 0) << c.name << ": the board changed";
    }
}

TEST(BattleRules, GreedyColourRefusesSizes) {
    Grid g = MakeGrid({"12", "34"});
    const int sizes[][2] = {{0, 0}, {0, 2}, {2, 0}, {-1, 2}, {21, 2}, {2, 21}};
    for (const auto& size : sizes)
        EXPECT_EQ(battle::GreedyColour(g.cells, size[0], size[1]), 0) << size[0] << "x" << size[1];
}

// The robot's choice as first described: save the board as text, play the move, count, load
// the text back; disallowed colours score 0, best starts at 0 and moves on a strictly
// greater score.
int GreedyByText(flood::Cells& cells, int w, int h) {
    int best = 0, bestScore = 0;
    flood::Marks visited;
    for (int c = 0; c < flood::kColourCount; ++c) {
        int score = 0;
        if (c != cells[0][0] && c != cells[h - 1][w - 1]) {
            const std::string saved = board::ExportBoard(cells, w, h);
            flood::UpdateColor(cells, w, h, w - 1, h - 1, c, cells[h - 1][w - 1]);
            score = flood::CalcColor(cells, visited, w, h, w - 1, h - 1);
            int rw = 0, rh = 0;
            board::ImportBoard(saved.c_str(), cells, rw, rh);
        }
        if (score > bestScore) best = c, bestScore = score;
    }
    return best;
}

TEST(BattleRules, GreedyColourAgreesWithTheTextRoundTripOnRandomBoards) {
    std::srand(4711);
    for (int side : {1, 2, 9, 11, 13, 20}) {
        for (int round = 0; round < 200; ++round) {
            flood::Cells cells;
            flood::DrawBattleBoard(cells, side, side);
            // Corners 2 and 3 in half of the rounds, either way round.
            if (round % 2 == 0 && side > 1) {
                cells[0][0] = round % 4 == 0 ? 2 : 3;
                cells[side - 1][side - 1] = 5 - cells[0][0];
            }
            const int expected = GreedyByText(cells, side, side);
            const int chosen = battle::GreedyColour(cells, side, side);
            ASSERT_EQ(chosen, expected) << side << " round " << round;
            ASSERT_NE(chosen, cells[0][0]);
            ASSERT_NE(chosen, cells[side - 1][side - 1]);
        }
    }
}

}  // namespace
