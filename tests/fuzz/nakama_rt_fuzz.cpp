// Messages pushed or answered on the realtime socket. Parsing must never crash, and what the
// client sends back (built from parsed values) must stay valid JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "nakama/detail/Parse.h"

using namespace Nakama;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    detail::RtMessage m;
    std::string why;
    const bool read = detail::parseRtMessage(text, m, why);
    // A byte order mark in front sends a relayed match message the general way instead of the
    // quick one; both ways read alike.
    if (size == 0 || data[0] != 0xEF) {
        detail::RtMessage general;
        std::string generalWhy;
        if (detail::parseRtMessage("\xEF\xBB\xBF" + text, general, generalWhy) != read || generalWhy != why) std::abort();
        if (read && (general.kind != m.kind || general.cid != m.cid)) std::abort();
        if (read && m.kind == detail::RtMessage::Kind::MatchData) {
            const NMatchData &a = m.matchData, &b = general.matchData;
            if (a.matchId != b.matchId || a.opCode != b.opCode || a.data != b.data || a.reliable != b.reliable ||
                a.presence.userId != b.presence.userId || a.presence.sessionId != b.presence.sessionId ||
                a.presence.username != b.presence.username || a.presence.persistence != b.presence.persistence ||
                a.presence.status != b.presence.status)
                std::abort();
        }
    }
    if (!read) {
        if (why.empty()) std::abort();
        return 0;
    }
    using K = detail::RtMessage::Kind;
    std::string reply;
    switch (m.kind) {
        case K::MatchmakerMatched:
            if (!m.matched) std::abort();
            reply = detail::rtMatchJoinToken("1", m.matched->token);
            break;
        case K::MatchData:
            reply = detail::rtMatchDataSend(m.matchData.matchId, m.matchData.opCode, m.matchData.data,
                                            {m.matchData.presence}, true);
            break;
        case K::Match:
            reply = detail::rtMatchJoinId("2", m.match.matchId, {{m.match.self.userId, m.match.label}});
            break;
        case K::MatchmakerTicket:
            reply = detail::rtMatchmakerAdd("3", 2, 2, m.ticket.ticket, {{"battle_size", m.ticket.ticket}}, {});
            break;
        default:
            return 0;
    }
    if (!nlohmann::json::accept(reply)) std::abort();
    return 0;
}
