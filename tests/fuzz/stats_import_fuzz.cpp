// Any bytes as the server's copy of the statistics document: never a crash or a throw, a
// refused text changes nothing, and what the merge leaves exports to a document that merges
// back consistently (nothing more over itself, the same values over an older copy).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/data/StatsDocument.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Same(const BattleStats& a, const BattleStats& b) {
    return a.played == b.played && a.won == b.won && a.lost == b.lost && a.avatar == b.avatar;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    // Stored values before the merge, taken from the first bytes so the comparison varies.
    BattleStats local{10, 5, 2, 3};
    if (size > 0) local.played = static_cast<int>(data[0]) - 64;
    const BattleStats before = local;

    const bool merged = MergeStats(text, size, local);
    if (!merged) Check(Same(local, before));

    const std::string exported = ExportStats(local);
    BattleStats self = local;
    Check(!MergeStats(exported.data(), exported.size(), self));
    Check(Same(self, local));

    if (local.played > INT32_MIN) {
        BattleStats older{local.played - 1, 0, 0, -1};
        Check(MergeStats(exported.data(), exported.size(), older));
        Check(Same(older, local));
        Check(ExportStats(older) == exported);
    }
    return 0;
}
