/*
 * Writes the battle statistics as a JSON object and merges a received one into the local values.
 * The played count alone decides a merge: when the received one is larger, all four values are
 * taken from the document together, otherwise none is.
 */
#include "game/data/StatsDocument.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "game/data/JsonGuard.h"
#include "game/data/JsonWriter.h"

namespace {

using nlohmann::json;

// Two's complement reading of the low 32 bits, spelt out so no conversion is left to the
// implementation.
int Low32(std::uint64_t value) {
    const auto low = static_cast<std::uint32_t>(value);
    if (low <= 0x7fffffffu) return static_cast<int>(low);
    // 0xFFFFFFFF becomes 4294967295 - 4294967296 = -1.
    return static_cast<int>(static_cast<std::int64_t>(low) - (std::int64_t{1} << 32));
}

int Low32Member(const json& document, const char* key) {
    auto it = document.find(key);
    if (it == document.end()) return 0;
    // nlohmann's is_number_integer is also true for unsigned numbers, so the unsigned case has to
    // be tested first.
    if (it->is_number_unsigned()) return Low32(it->get<std::uint64_t>());
    if (it->is_number_integer()) return Low32(static_cast<std::uint64_t>(it->get<std::int64_t>()));
    return 0;
}

// local < the member's whole value; a member that is not an integer counts as 0.
bool LocalBehind(int local, const json& member) {
    if (member.is_number_unsigned()) {
        // A negative local count is behind any unsigned value; cast to unsigned it would turn huge
        // and compare the wrong way.
        return local < 0 || static_cast<std::uint64_t>(local) < member.get<std::uint64_t>();
    }
    if (member.is_number_integer()) return static_cast<std::int64_t>(local) < member.get<std::int64_t>();
    return local < 0;
}

}  // namespace

std::string ExportStats(const BattleStats& stats) {
    JsonObject document;
    document.SetInt("avator", stats.avatar);
    document.SetInt("lost_count", stats.lost);
    document.SetInt("played_count", stats.played);
    document.SetInt("win_count", stats.won);
    return document.Write();
}

bool MergeStats(const char* text, std::size_t length, BattleStats& local) {
    if (!text || !jsonguard::Admissible(text, length)) return false;
    // The false argument makes broken text give a discarded value instead of an exception, and the
    // object test below turns that away.
    const json document = json::parse(text, text + length, nullptr, false);
    if (!document.is_object()) return false;
    auto played = document.find("played_count");
    if (played == document.end() || played->is_null()) return false;
    if (!LocalBehind(local.played, *played)) return false;
    // Nothing in local changes before this point, so a refused text leaves it whole. An absent or
    // non-integer member is stored as 0.
    local.played = Low32Member(document, "played_count");
    local.won = Low32Member(document, "win_count");
    local.lost = Low32Member(document, "lost_count");
    local.avatar = Low32Member(document, "avator");
    return true;
}
