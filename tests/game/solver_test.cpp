/*
 * Checks solver::Solve and solver::LowerBound against answers worked out without them. On small
 * random boards the answers come from breadth-first searches that play moves with
 * flood::UpdateColor; on patterned boards they follow from the pattern, and on large boards the
 * moves just have to flood the board. Move lists are replayed on a copy of the start board rather
 * than compared move by move, since several shortest answers may exist. The generators have fixed
 * seeds and are shared by the cases of a test, so adding or reordering cases changes the boards
 * drawn after them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/puzzle/FloodRules.h"
#include "game/puzzle/Solver.h"

namespace {

// Cells are addressed [y][x], and the board proper is the top left width by height part of the
// fixed array. Copying a Board copies its cells, which lets the searches keep many positions side
// by side.
struct Board {
    flood::Cells cells = {};
    int width = 0;
    int height = 0;
};

// Draws one number per cell, row by row. The C++ standard fixes the output of mt19937, and the
// plain remainder keeps the colours the same on each platform, which a standard distribution would
// not promise. colours must be above zero.
Board Random(std::mt19937& rng, int width, int height, int colours) {
    Board b;
    b.width = width;
    b.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.cells[y][x] = static_cast<int>(rng() % static_cast<unsigned>(colours));
    return b;
}

// The region joined to the corner at 0, 0 is counted and compared with the area, so a 3 x 4 board
// is flooded when the count is 12.
bool Flooded(const Board& b) {
    flood::Marks marks;
    return flood::CalcColor(b.cells, marks, b.width, b.height, 0, 0) == b.width * b.height;
}

// Takes the board by value and returns the changed copy, so the caller's position stays as it was.
// The last argument is the corner's colour before the move.
Board Play(Board b, int colour) {
    flood::UpdateColor(b.cells, b.width, b.height, 0, 0, colour, b.cells[0][0]);
    return b;
}

// The moves, applied as the game applies them, leave one colour on the whole board.
::testing::AssertionResult FloodsBoard(Board b, const std::vector<int>& moves) {
    for (int colour : moves) {
        // Checked before the move is played, so that a bad value is reported as such and never
        // painted onto the board.
        if (!flood::IsColour(colour)) return ::testing::AssertionFailure() << "move " << colour << " is no colour";
        b = Play(b, colour);
    }
    if (!Flooded(b)) return ::testing::AssertionFailure() << moves.size() << " moves leave the board unflooded";
    return ::testing::AssertionSuccess();
}

// One character per cell, row by row: the rows 0 1 and 2 0 give "0120". The size is not part of
// the key, so keys can be compared only among boards of one size, as each search here does.
std::string Key(const Board& b) {
    std::string key;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) key.push_back(static_cast<char>('0' + b.cells[y][x]));
    return key;
}

// The reference: every board reachable from the start by plain moves on the cells, and for
// each the fewest moves to a flooded board, by breadth-first search backwards from the
// flooded ones over the explicit move graph.
struct Reference {
    std::vector<Board> boards;  // [0] is the start
    std::vector<int> distance;  // moves to flood, per board
};

// Works in two passes. The first finds the reachable boards and records for each which boards lead
// to it; the second walks those links backwards from the flooded boards, which yields the distance
// of each board and not just that of the start.
Reference Explore(const Board& start) {
    Reference ref;
    std::unordered_map<std::string, int> index{{Key(start), 0}};
    std::vector<std::vector<int>> into;  // into[b]: the boards one move before b
    ref.boards.push_back(start);
    into.emplace_back();
    // ref.boards is also the work list: it grows inside the loop, so the size is read again each
    // time and boards are reached by index, because push_back may move the elements.
    for (std::size_t at = 0; at < ref.boards.size(); ++at) {
        // A flooded board is an end point with distance 0, so its own moves are not followed.
        if (Flooded(ref.boards[at])) continue;
        for (int colour = 0; colour < flood::kColourCount; ++colour) {
            // Playing the colour the corner already has changes nothing and would only link the
            // board to itself.
            if (colour == ref.boards[at].cells[0][0]) continue;
            Board next = Play(ref.boards[at], colour);
            // The size before push_back is the index the new board will get. If the key is known,
            // emplace keeps the old entry, so it->second is the right index in both cases.
            auto [it, added] = index.emplace(Key(next), static_cast<int>(ref.boards.size()));
            if (added) {
                ref.boards.push_back(next);
                into.emplace_back();
            }
            // Recorded for known boards too: a board can be entered from several others, and the
            // shortest way may run through any of these links.
            into[static_cast<std::size_t>(it->second)].push_back(static_cast<int>(at));
        }
    }
    // -1 means no distance yet, and the backward pass also uses it to tell which boards it has
    // visited.
    ref.distance.assign(ref.boards.size(), -1);
    std::deque<int> queue;
    for (std::size_t b = 0; b < ref.boards.size(); ++b)
        if (Flooded(ref.boards[b])) {
            ref.distance[b] = 0;
            queue.push_back(static_cast<int>(b));
        }
    while (!queue.empty()) {
        const int b = queue.front();
        queue.pop_front();
        // Boards leave the queue in order of distance, so the first value a board receives is its
        // smallest. From a flooded board at 0 the boards before it get 1, and those before them 2.
        for (int before : into[static_cast<std::size_t>(b)])
            if (ref.distance[static_cast<std::size_t>(before)] < 0) {
                ref.distance[static_cast<std::size_t>(before)] = ref.distance[static_cast<std::size_t>(b)] + 1;
                queue.push_back(before);
            }
    }
    return ref;
}

// Fewest moves from the start alone, forward breadth-first until the first flooded board.
int ForwardDistance(const Board& start) {
    // The loop below tests boards only after a move, so a start that needs none is answered here.
    if (Flooded(start)) return 0;
    std::unordered_map<std::string, int> seen{{Key(start), 0}};
    std::deque<std::pair<Board, int>> queue{{start, 0}};
    while (!queue.empty()) {
        // A copy, not a reference, because pop_front destroys the element it came from.
        const auto [board, depth] = queue.front();
        queue.pop_front();
        for (int colour = 0; colour < flood::kColourCount; ++colour) {
            if (colour == board.cells[0][0]) continue;
            Board next = Play(board, colour);
            // Boards are taken in order of depth, so the first flooded one gives the fewest moves.
            // Testing it when it is made spares queueing the rest of that depth.
            if (Flooded(next)) return depth + 1;
            if (seen.emplace(Key(next), depth + 1).second) queue.push_back({next, depth + 1});
        }
    }
    return -1;
}

// Colours on cells outside the start region: each needs a move, so the bound is never lower.
int ColoursLeft(const Board& b) {
    flood::Marks marks;
    flood::CalcColor(b.cells, marks, b.width, b.height, 0, 0);
    // Indexed by cell colour, so cells outside the start region must hold valid colours. A move
    // can join cells of one colour only: with 4 and 5 left outside, at least two moves are needed.
    bool present[flood::kColourCount] = {};
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (!marks[y][x]) present[b.cells[y][x]] = true;
    return static_cast<int>(std::count(std::begin(present), std::end(present), true));
}

TEST(Solver, FewestMovesAgreeWithBreadthFirstSearchOnSmallBoards) {
    // Square and near-square boards, and narrow ones whose paths repeat colours many times.
    const struct {
        int width, height;
    } shapes[] = {{3, 3}, {3, 4}, {4, 4}, {5, 4}, {5, 5}, {2, 9}, {9, 2}, {1, 12}, {3, 7}};
    std::mt19937 rng(20261224);
    int boards = 0, beyondColours = 0, exactBeyondColours = 0;
    for (const auto& shape : shapes) {
        for (int colours : {2, 3, 4, 6}) {
            for (int n = 0; n < 12; ++n, ++boards) {
                const int width = shape.width, height = shape.height;
                const Board start = Random(rng, width, height, colours);
                const Reference ref = Explore(start);
                // A failure prints the cells and the size, enough to rebuild the board.
                SCOPED_TRACE(Key(start) + " " + std::to_string(width) + "x" + std::to_string(height));

                const solver::Result result = solver::Solve(start.cells, width, height);
                EXPECT_TRUE(result.optimal);
                EXPECT_EQ(static_cast<int>(result.moves.size()), ref.distance[0]);
                EXPECT_TRUE(FloodsBoard(start, result.moves));

                // The bound on every board the game can reach from this one.
                for (std::size_t b = 0; b < ref.boards.size(); ++b) {
                    const Board& board = ref.boards[b];
                    const int bound = solver::LowerBound(board.cells, width, height);
                    // The assertions in this loop end the test at the first bad board, rather than
                    // reporting the same fault for each reachable board.
                    ASSERT_LE(bound, ref.distance[b]) << Key(board);
                    ASSERT_GE(bound, ColoursLeft(board)) << Key(board);
                    if (ref.distance[b] == 0) {
                        ASSERT_EQ(bound, 0) << Key(board);
                    }
                    // Boards where the colour count already equals the distance say nothing about
                    // the stronger part of the bound, so they are left out of the tally.
                    if (ColoursLeft(board) < ref.distance[b]) {
                        ++beyondColours;
                        exactBeyondColours += bound == ref.distance[b];
                    }
                }
            }
        }
    }
    // 9 shapes x 4 colour counts x 12 boards.
    EXPECT_EQ(boards, 432);
    // Where counting colours falls short of the distance, the paths' repeated colours make up
    // the whole difference on a good share of the boards (about 37 % of these).
    EXPECT_GT(exactBeyondColours, beyondColours / 4) << exactBeyondColours << " of " << beyondColours;
}

// Only the start's distance is needed here, so the forward search, which stops at the first
// flooded board, takes the place of the full exploration.
TEST(Solver, FewestMovesAgreeWithBreadthFirstSearchOnSixBySix) {
    std::mt19937 rng(66);
    for (int n = 0; n < 8; ++n) {
        const Board start = Random(rng, 6, 6, 6);
        SCOPED_TRACE(Key(start));
        const solver::Result result = solver::Solve(start.cells, 6, 6);
        EXPECT_TRUE(result.optimal);
        EXPECT_EQ(static_cast<int>(result.moves.size()), ForwardDistance(start));
        EXPECT_TRUE(FloodsBoard(start, result.moves));
        EXPECT_GT(result.nodes, 0);
    }
}

Board Filled(int width, int height, int colour) {
    Board b;
    b.width = width;
    b.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.cells[y][x] = colour;
    return b;
}

Board Stripes(int width, int height) {  // columns 0 1 0 1 ...
    Board b = Filled(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.cells[y][x] = x % 2;
    return b;
}

// The corner gets a, and neighbours always differ, so each cell is a region of its own.
Board Checkerboard(int side, int a, int b) {
    Board board = Filled(side, side, a);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) board.cells[y][x] = (x + y) % 2 ? b : a;
    return board;
}

TEST(Solver, BoardsWithAKnownAnswer) {
    Board lone = Filled(5, 5, 3);
    lone.cells[4][4] = 1;
    Board twoSides = Filled(3, 3, 2);  // the start region touches 4 on the right and 5 below
    twoSides.cells[0][2] = twoSides.cells[1][2] = twoSides.cells[2][2] = 4;
    twoSides.cells[2][0] = twoSides.cells[2][1] = 5;
    Board badStart = Filled(4, 4, 2);  // only the start cell holds no colour: one move floods
    badStart.cells[0][0] = 9;
    // The counts follow from distance. Twenty stripes have 19 borders, and a move crosses one of
    // them. On the checkerboard the far corner is 19 + 19 = 38 steps away and each move gains one
    // step.
    const struct {
        const char* name;
        Board board;
        int moves;
    } cases[] = {
        {"one cell", Filled(1, 1, 4), 0},
        {"already flooded", Filled(20, 20, 5), 0},
        {"one other cell", lone, 1},
        {"two colours around the start", twoSides, 2},
        {"stripes in a row", Stripes(20, 1), 19},
        {"stripes down a column", [] {
             Board column = Filled(1, 20, 0);
             // Gives 0 5 4 3 2 1 0 5 and so on, so neighbours differ and 19 moves are needed. At
             // most six colours can be counted, so the bound of 19 has to come from colours
             // repeating along the column.
             for (int y = 0; y < 20; ++y) column.cells[y][0] = (y * 5) % 6;
             return column;
         }(), 19},
        {"stripes 20 x 20", Stripes(20, 20), 19},
        {"checkerboard 20 x 20 (400 regions)", Checkerboard(20, 1, 4), 38},
        {"start cell without a colour", badStart, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const solver::Result result = solver::Solve(c.board.cells, c.board.width, c.board.height);
        EXPECT_TRUE(result.optimal);
        EXPECT_EQ(static_cast<int>(result.moves.size()), c.moves);
        EXPECT_TRUE(FloodsBoard(c.board, result.moves));
        EXPECT_EQ(solver::LowerBound(c.board.cells, c.board.width, c.board.height), c.moves);
    }
}

TEST(Solver, BoardsThatCannotBeFloodedHaveNoMoves) {
    Board stray = Filled(4, 4, 1);
    // The stray value lies away from the corner. A bad value in the start cell is different: the
    // first move paints over it, as badStart above shows.
    stray.cells[3][3] = 6;
    Board negative = Filled(3, 3, 0);
    negative.cells[1][1] = -1;
    const struct {
        const char* name;
        Board board;
        // Passed to the solver in place of the board's own size, so that sizes can be tried for
        // which no Board could be filled.
        int width, height;
    } cases[] = {
        {"a cell beyond the start holds 6", stray, 4, 4},
        {"a cell holds -1", negative, 3, 3},
        {"no columns", Filled(1, 1, 0), 0, 1},
        {"no rows", Filled(1, 1, 0), 1, 0},
        {"wider than 20", Filled(1, 1, 0), 21, 5},
        {"negative height", Filled(1, 1, 0), 5, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const solver::Result result = solver::Solve(c.board.cells, c.width, c.height);
        EXPECT_TRUE(result.moves.empty());
        // Tells these boards from one that is already flooded, which also has no moves but reports
        // optimal as true.
        EXPECT_FALSE(result.optimal);
        EXPECT_EQ(solver::LowerBound(c.board.cells, c.width, c.height), -1);
    }
}

// Large boards: whatever stops the search early, the answer floods the board and is at
// least the bound.
TEST(Solver, LargeBoardsGetASolutionWithinTheBudget) {
    std::mt19937 rng(1818);
    // The options hold a pointer to this flag, so it has to outlive the calls to Solve. It is set
    // from the start, which makes the cancelled case independent of timing.
    const std::atomic<bool> cancelled{true};
    solver::Options quick;
    quick.seconds = 0.3;
    solver::Options noTime;
    noTime.seconds = 0;
    solver::Options fewNodes;
    fewNodes.maxNodes = 50;
    fewNodes.seconds = 0.3;
    solver::Options cancel;
    cancel.cancel = &cancelled;
    const struct {
        const char* name;
        int side;
        solver::Options options;
    } cases[] = {
        {"20 x 20, 0.3 s", 20, quick},
        {"20 x 20, no time at all", 20, noTime},
        {"20 x 20, cancelled before it starts", 20, cancel},
        {"14 x 14, 50 nodes", 14, fewNodes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Board board = Random(rng, c.side, c.side, 6);
        const solver::Result result = solver::Solve(board.cells, c.side, c.side, c.options);
        EXPECT_TRUE(FloodsBoard(board, result.moves));
        EXPECT_GE(static_cast<int>(result.moves.size()), solver::LowerBound(board.cells, c.side, c.side));
        // Holds even with no time or with the flag already set.
        EXPECT_GT(result.nodes, 0);
    }
}

// The cells beyond width and height are not part of the board.
TEST(Solver, OnlyTheUsedCellsCount) {
    Board b = Filled(3, 2, 1);
    for (int y = 0; y < flood::kMaxSide; ++y)
        for (int x = 0; x < flood::kMaxSide; ++x)
            if (x >= 3 || y >= 2) b.cells[y][x] = (x + y) % 6;
    // The last used cell, row 1 and column 2, is the one cell that differs from the start region,
    // so the single move 0 floods the board. Reading the filler beyond it would call for other
    // colours too.
    b.cells[1][2] = 0;
    const solver::Result result = solver::Solve(b.cells, 3, 2);
    EXPECT_TRUE(result.optimal);
    EXPECT_EQ(result.moves, std::vector<int>{0});
}

}  // namespace
