#include "SolveCommand.h"

#include <fstream>
#include <ostream>

#include "game/puzzle/BoardText.h"
#include "game/puzzle/FloodRules.h"
#include "game/puzzle/Solver.h"

namespace {

// Far beyond any board text (a 20 x 20 board is about 6 KB); a larger file is refused
// before it is read into memory.
constexpr std::size_t kMaxFileBytes = 1 << 20;

}  // namespace

int runSolveCommand(const std::string& path, std::ostream& out, std::ostream& err) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << "tintfeud: cannot read " << path << "\n";
        return 2;
    }
    // Read in pieces rather than by the file's size, so a pipe (/dev/stdin) works too.
    std::string text;
    char piece[4096];
    while (file.read(piece, sizeof piece) || file.gcount() > 0) {
        text.append(piece, static_cast<std::size_t>(file.gcount()));
        if (text.size() > kMaxFileBytes) {
            err << "tintfeud: " << path << " is not a board text (too large)\n";
            return 2;
        }
    }
    if (file.bad()) {
        err << "tintfeud: cannot read " << path << "\n";
        return 2;
    }

    flood::Cells cells = {};
    int width = 0, height = 0;
    switch (board::ImportBoard(text.data(), text.size(), cells, width, height)) {
        case board::ReadResult::Read:
            break;
        case board::ReadResult::NotAnObject:
            err << "tintfeud: " << path << " is not a board text (not a JSON object)\n";
            return 2;
        case board::ReadResult::Refused:
            err << "tintfeud: " << path << " is not a board text (width and height must be 1 to "
                << flood::kMaxSide << ")\n";
            return 2;
    }

    const solver::Result result = solver::Solve(cells, width, height);
    if (result.moves.empty() && !result.optimal) {
        err << "tintfeud: the board in " << path << " cannot be flooded\n";
        return 1;
    }
    out << "moves " << result.moves.size() << (result.optimal ? " (optimal)" : " (best found)") << "\n";
    for (std::size_t i = 0; i < result.moves.size(); ++i) out << (i ? " " : "") << result.moves[i];
    out << "\n";
    return 0;
}
