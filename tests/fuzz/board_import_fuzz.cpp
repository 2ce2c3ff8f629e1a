// Any bytes as a received board text: never a crash, never a size or colour outside the
// arrays and the colour table, and whatever is read plays and writes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "puzzle/BoardText.h"
#include "puzzle/FloodRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static flood::Cells cells;
    static flood::Marks visited;
    int width = 3, height = 2;
    for (int y = 0; y < flood::kMaxSide; ++y)
        for (int x = 0; x < flood::kMaxSide; ++x) cells[y][x] = (x + y) % flood::kColourCount;

    const auto result = board::ImportBoard(reinterpret_cast<const char*>(data), size, cells, width, height);
    switch (result) {
        case board::ReadResult::NotAnObject:
            if (width != 0 || height != 0) std::abort();
            break;
        case board::ReadResult::Refused:
            if (width != 3 || height != 2) std::abort();
            break;
        case board::ReadResult::Read:
            if (width < 1 || width > flood::kMaxSide || height < 1 || height > flood::kMaxSide) std::abort();
            break;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!flood::IsColour(cells[y][x])) std::abort();

    // Play both corners once, as a battle would.
    flood::IsSolved(cells, visited, width, height, 2);
    if (width > 0 && height > 0) {
        const int a = cells[0][0];
        flood::UpdateColor(cells, width, height, 0, 0, (a + 1) % 6, a);
        const int z = cells[height - 1][width - 1];
        flood::UpdateColor(cells, width, height, width - 1, height - 1, (z + 2) % 6, z);
        flood::CalcColor(cells, visited, width, height, width - 1, height - 1);
    }

    const std::string text = board::ExportBoard(cells, width, height);
    if (result == board::ReadResult::Read) {
        static flood::Cells again;
        int w2 = 0, h2 = 0;
        if (board::ImportBoard(text.c_str(), again, w2, h2) != board::ReadResult::Read) std::abort();
        if (w2 != width || h2 != height) std::abort();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (again[y][x] != cells[y][x]) std::abort();
    }
    return 0;
}
