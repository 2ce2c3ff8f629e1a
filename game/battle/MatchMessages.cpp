#include "game/battle/MatchMessages.h"

#include <climits>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "game/data/JsonGuard.h"
#include "game/data/JsonWriter.h"

namespace match {

namespace {

using nlohmann::json;

std::string Tagged(const char* tag, JsonObject members) {
    members.SetString("TAG", tag);
    return members.Write();
}

int IntMember(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return 0;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(INT_MAX) ? static_cast<int>(value) : 0;
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : 0;
    }
    return 0;
}

}  // namespace

std::string WhosHost(int number) { return Tagged(kTagWhosHost, JsonObject().SetInt("rand", number)); }

std::string Ready() { return Tagged(kTagReady, JsonObject().SetBool("ready", true)); }

std::string SetPlayer(int index) { return Tagged(kTagSetPlayer, JsonObject().SetInt("index", index)); }

std::string SetColor(int colour, int index) {
    return Tagged(kTagSetColor, JsonObject().SetInt("color", colour).SetInt("index", index));
}

std::string Result(int win) { return Tagged(kTagResult, JsonObject().SetInt("win", win)); }

Message Parse(const char* text, std::size_t length) {
    Message message;
    if (!text || !jsonguard::Admissible(text, length)) return message;
    const json document = json::parse(text, text + length, nullptr, false);
    if (!document.is_object()) return message;
    auto tag = document.find("TAG");
    if (tag == document.end() || !tag->is_string()) return message;
    message.valid = true;
    message.tag = tag->get<std::string>();
    message.rand = IntMember(document, "rand");
    message.index = IntMember(document, "index");
    message.color = IntMember(document, "color");
    message.win = IntMember(document, "win");
    auto ready = document.find("ready");
    message.ready = ready != document.end() && ready->is_boolean() && ready->get<bool>();
    return message;
}

Message Parse(const std::string& text) { return Parse(text.data(), text.size()); }

MatchmakerRequest BattleMatchmakerRequest(int battleSize, int avatar) {
    MatchmakerRequest request;
    const std::string size = std::to_string(battleSize);
    request.query = "+properties.battle_size:" + size;
    request.properties["battle_size"] = size;
    request.properties["avator"] = std::to_string(avatar);
    return request;
}

}  // namespace match
