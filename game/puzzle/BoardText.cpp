#include "puzzle/BoardText.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "data/JsonWriter.h"

namespace board {

namespace {

using nlohmann::json;

// Any member that is not a JSON integer reads as 0; unsigned values beyond the signed range
// saturate, which every caller then treats as out of range.
long long IntegerMember(const json& object, const std::string& key) {
    auto it = object.find(key);
    if (it == object.end()) return 0;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        const auto top = static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
        return value > top ? std::numeric_limits<long long>::max() : static_cast<long long>(value);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return 0;
}

}  // namespace

std::string ExportBoard(const flood::Cells& cells, int width, int height) {
    JsonObject root;
    if (flood::IsSize(width, height)) {
        for (int y = 0; y < height; ++y) {
            JsonObject row;
            for (int x = 0; x < width; ++x) row.SetInt(std::to_string(x), cells[y][x]);
            root.SetObject(std::to_string(y), std::move(row));
        }
    }
    root.SetString("TAG", "PUZZLE");
    root.SetInt("height", height);
    root.SetInt("width", width);
    return root.Write();
}

ReadResult ImportBoard(const char* text, size_t length, flood::Cells& cells, int& width,
                       int& height) {
    json document = text ? json::parse(text, text + length, nullptr, false) : json();
    if (!document.is_object()) {
        width = 0;
        height = 0;
        return ReadResult::NotAnObject;
    }
    const long long w = IntegerMember(document, "width");
    const long long h = IntegerMember(document, "height");
    if (w < 1 || w > flood::kMaxSide || h < 1 || h > flood::kMaxSide) return ReadResult::Refused;

    static const json kNoRow = json::object();
    for (int y = 0; y < h; ++y) {
        auto found = document.find(std::to_string(y));
        const json& row = (found != document.end() && found->is_object()) ? *found : kNoRow;
        for (int x = 0; x < w; ++x) {
            const long long colour = IntegerMember(row, std::to_string(x));
            cells[y][x] = flood::IsColour(colour) ? static_cast<int>(colour) : 0;
        }
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return ReadResult::Read;
}

ReadResult ImportBoard(const char* text, flood::Cells& cells, int& width, int& height) {
    return ImportBoard(text, text ? std::strlen(text) : 0, cells, width, height);
}

}  // namespace board
