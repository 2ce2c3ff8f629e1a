#include "puzzle/FloodRules.h"

#include <cstdlib>
#include <cstring>

namespace flood {

namespace {

// Recursion depth is bounded by the number of cells (each frame marks a new cell first).
void Walk(const Cells& cells, Marks& visited, int width, int height, int x, int y, int colour,
          int& count) {
    for (; y < height; ++y) {
        if (visited[y][x] || cells[y][x] != colour) return;
        visited[y][x] = 1;
        ++count;
        if (x > 0) Walk(cells, visited, width, height, x - 1, y, colour, count);
        if (x + 1 < width) Walk(cells, visited, width, height, x + 1, y, colour, count);
        if (y > 0) Walk(cells, visited, width, height, x, y - 1, colour, count);
    }
}

// Same order as Walk; a repainted cell no longer has oldColour, which ends the recursion
// without marks.
void Paint(Cells& cells, int width, int height, int x, int y, int newColour, int oldColour,
           RepaintHook hook, void* context) {
    for (; y < height; ++y) {
        if (cells[y][x] != oldColour) return;
        cells[y][x] = newColour;
        if (hook) hook(context, x, y, newColour);
        if (x > 0) Paint(cells, width, height, x - 1, y, newColour, oldColour, hook, context);
        if (x + 1 < width) Paint(cells, width, height, x + 1, y, newColour, oldColour, hook, context);
        if (y > 0) Paint(cells, width, height, x, y - 1, newColour, oldColour, hook, context);
    }
}

}  // namespace

void CheckColor(const Cells& cells, Marks& visited, int width, int height, int x, int y,
                int colour, int& count) {
    if (!IsInside(width, height, x, y)) return;
    Walk(cells, visited, width, height, x, y, colour, count);
}

int CalcColor(const Cells& cells, Marks& visited, int width, int height, int x, int y) {
    if (!IsInside(width, height, x, y)) return 0;
    for (int row = 0; row < height; ++row) std::memset(visited[row], 0, static_cast<size_t>(width));
    int count = 0;
    Walk(cells, visited, width, height, x, y, cells[y][x], count);
    return count;
}

void UpdateColor(Cells& cells, int width, int height, int x, int y, int newColour,
                 int oldColour, RepaintHook hook, void* context) {
    if (newColour == oldColour || !IsColour(newColour)) return;
    if (!IsInside(width, height, x, y)) return;
    Paint(cells, width, height, x, y, newColour, oldColour, hook, context);
}

namespace {
void FillRandom(Cells& cells, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) cells[y][x] = std::rand() % kColourCount;
}
}  // namespace

void DrawBattleBoard(Cells& cells, int width, int height) {
    if (!IsSize(width, height) || width == 0 || height == 0) return;
    FillRandom(cells, width, height);
    cells[height - 1][width - 1] = 5 - cells[0][0];
}

void DrawLocalBoard(Cells& cells, int width, int height, bool twoPlayers) {
    if (!IsSize(width, height) || width == 0 || height == 0) return;
    FillRandom(cells, width, height);
    // On a 1 x 1 board both corners are one cell; re-drawing could never separate them.
    if (twoPlayers && width * height > 1)
        while (cells[0][0] == cells[height - 1][width - 1]) cells[0][0] = std::rand() % kColourCount;
}

bool IsSolved(const Cells& cells, Marks& visited, int width, int height, int players) {
    if (!IsSize(width, height) || width == 0 || height == 0) return false;
    const int total = width * height;
    if (players <= 1) return CalcColor(cells, visited, width, height, 0, 0) == total;
    const int half = total / 2;
    if (CalcColor(cells, visited, width, height, 0, 0) > half) return true;
    return CalcColor(cells, visited, width, height, width - 1, height - 1) > half;
}

}  // namespace flood
