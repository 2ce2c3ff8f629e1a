// `tintfeud --solve FILE` as main runs it: the board text read from a real file, the answer
// and the errors as printed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Options.h"
#include "SolveCommand.h"
#include "game/puzzle/BoardText.h"
#include "game/puzzle/FloodRules.h"

namespace {

// Calls the solve command inside the test process on board texts written to temporary files, and
// checks its status, its output and its errors. Run empties both streams first, so each call is
// judged alone, and TearDown deletes the files that Write has recorded. A list of moves is checked
// by playing it on the board with the flood rules, because different lists can be equally short.
// The parsing of the option is tested without the fixture, as it needs no file.
class SolveCommand : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& path : written_) std::remove(path.c_str());
    }
    std::string Write(const std::string& text) {
        // The process id separates test processes, and the count of files written so far separates
        // the files of one test: the first ends in _0.json, the second in _1.json.
        const std::string path = ::testing::TempDir() + "solve_" + std::to_string(getpid()) + "_" +
                                 std::to_string(written_.size()) + ".json";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
        written_.push_back(path);
        return path;
    }
    int Run(const std::string& path) {
        out_.str("");
        err_.str("");
        return runSolveCommand(path, out_, err_);
    }
    std::ostringstream out_, err_;

private:
    std::vector<std::string> written_;
};

TEST_F(SolveCommand, PrintsTheFewestMovesThatFloodTheBoard) {
    // 0 0 1
    // 2 2 1      three colours to take: the 1s, the 2s and the 0 behind the 2s
    // 0 2 1
    flood::Cells cells = {};
    const int rows[3][3] = {{0, 0, 1}, {2, 2, 1}, {0, 2, 1}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) cells[y][x] = rows[y][x];
    // Several orders take three moves, such as 2, 0, 1 and 2, 1, 0, so the test does not expect a
    // particular one.
    ASSERT_EQ(Run(Write(board::ExportBoard(cells, 3, 3))), 0) << err_.str();
    EXPECT_EQ(err_.str(), "");

    std::istringstream lines(out_.str());
    std::string head, list;
    ASSERT_TRUE(std::getline(lines, head));
    ASSERT_TRUE(std::getline(lines, list));
    EXPECT_EQ(head, "moves 3 (optimal)");
    std::istringstream numbers(list);
    int colour = 0, count = 0;
    while (numbers >> colour) {
        ASSERT_TRUE(flood::IsColour(colour));
        // The corner's colour is read again for each move, since the move before has changed it.
        flood::UpdateColor(cells, 3, 3, 0, 0, colour, cells[0][0]);
        ++count;
    }
    EXPECT_EQ(count, 3);
    flood::Marks marks;
    // The area joined to the corner must be all 3 x 3 = 9 cells.
    EXPECT_EQ(flood::CalcColor(cells, marks, 3, 3, 0, 0), 9) << list;
}

TEST_F(SolveCommand, AFloodedBoardNeedsNoMoves) {
    EXPECT_EQ(Run(Write(R"({"0":{"0":4,"1":4},"TAG":"PUZZLE","height":1,"width":2})")), 0);
    // The list of moves has its own line even when it is empty, hence the second line break.
    EXPECT_EQ(out_.str(), "moves 0 (optimal)\n\n");
}

TEST_F(SolveCommand, WhatIsNotABoardTextIsRefusedWithStatusTwo) {
    // `says` is only a part of the expected message. The last text is 2 << 20 spaces, 2 MiB, and
    // must be refused for its size, not as bad JSON.
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"empty file", "", "not a JSON object"},
        {"plain text", "0 1 2\n3 4 5\n", "not a JSON object"},
        {"a JSON array", "[1, 2, 3]", "not a JSON object"},
        {"cut short", R"({"0":{"0":1},"width":1,"hei)", "not a JSON object"},
        {"no size", R"({"TAG":"PUZZLE"})", "width and height must be 1 to 20"},
        {"too wide", R"({"TAG":"PUZZLE","width":21,"height":3})", "width and height must be 1 to 20"},
        {"too large to be a board", std::string(2 << 20, ' '), "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.text);
        EXPECT_EQ(Run(path), 2);
        EXPECT_EQ(out_.str(), "");
        // The message must name the file as well as the reason.
        EXPECT_NE(err_.str().find(path), std::string::npos) << err_.str();
        EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    }
}

TEST_F(SolveCommand, AMissingFileIsRefusedWithStatusTwo) {
    EXPECT_EQ(Run(::testing::TempDir() + "no_such_board_" + std::to_string(getpid()) + ".json"), 2);
    EXPECT_EQ(out_.str(), "");
    EXPECT_NE(err_.str().find("cannot read"), std::string::npos) << err_.str();
}

TEST(SolveOption, TakesOneFile) {
    // An empty value after the equals sign is refused just like a missing one.
    const struct {
        std::vector<const char*> argv;
        bool parses;
        const char* file;
    } cases[] = {
        {{"tintfeud", "--solve", "board.json"}, true, "board.json"},
        {{"tintfeud", "--solve=b.json"}, true, "b.json"},
        {{"tintfeud", "--solve"}, false, ""},
        {{"tintfeud", "--solve="}, false, ""},
    };
    for (const auto& c : cases) {
        Options options;
        std::string error;
        EXPECT_EQ(parseOptions(static_cast<int>(c.argv.size()), c.argv.data(), options, error), c.parses) << error;
        // The parsed file is looked at only on success; on failure the error has to name the
        // option.
        if (c.parses) {
            EXPECT_EQ(options.solveFile.value_or(""), c.file);
        } else {
            EXPECT_NE(error.find("--solve"), std::string::npos) << error;
        }
    }
    EXPECT_NE(usageText().find("--solve FILE"), std::string::npos);
}

}  // namespace
