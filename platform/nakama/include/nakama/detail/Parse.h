#pragma once
// Parsers and encoders of the server's wire formats. Every parser takes untrusted text and
// never throws: it returns false (with a reason) or a null/empty result on malformed input.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nakama/NTypes.h"

namespace Nakama::detail {

std::string encodeBase64(const std::string& bytes);
// The same characters appended to a text that is being written.
void appendBase64(std::string& out, const std::string& bytes);
// Standard or URL-safe alphabet, padded or not; nullopt when it is not base64.
std::optional<std::string> decodeBase64(std::string_view text);
std::string urlEncode(const std::string& text);

// RFC 3339 time ("2026-12-23T11:41:37Z", fractions and offsets allowed) to ms since the epoch.
std::optional<NTimestamp> parseRfc3339(const std::string& text);

struct JwtClaims {
    std::string userId;
    std::string username;
    NTimestamp expireTime = 0;  // ms since the epoch
    NStringMap vars;
};
// Reads the claims of a session or refresh token (no signature check).
std::optional<JwtClaims> parseJwtClaims(const std::string& token);

struct SessionAnswer {
    std::string token;
    std::string refreshToken;
    bool created = false;
};
bool parseSessionAnswer(const std::string& body, SessionAnswer& out, std::string& why);

// The error of a non-2xx REST answer: the server's {code, message} when the body has them,
// otherwise a code derived from the HTTP status and a message naming it.
NError parseRestError(int httpStatus, const std::string& body);

bool parseStorageObjects(const std::string& body, NStorageObjectList& out, std::string& why);
bool parseStorageAcks(const std::string& body, NStorageObjectAcks& out, std::string& why);

// One realtime envelope from the server.
struct RtMessage {
    enum class Kind {
        Empty,  // only a cid: the answer to leave, remove and similar
        Error,
        Pong,
        MatchmakerTicket,
        MatchmakerMatched,
        Match,
        MatchData,
        MatchPresence,
        ChannelMessage,
        ChannelPresence,
        Notifications,
        StatusPresence,
        StreamPresence,
        StreamData,
        Unknown,  // a member this client does not use; ignored
    };
    Kind kind = Kind::Unknown;
    std::optional<std::string> cid;
    NRtError error;
    NMatchmakerTicket ticket;
    NMatchmakerMatchedPtr matched;
    NMatch match;
    NMatchData matchData;
    NMatchPresenceEvent matchPresence;
    NChannelMessage channelMessage;
    NChannelPresenceEvent channelPresence;
    NNotificationList notifications;
    NStatusPresenceEvent statusPresence;
    NStreamPresenceEvent streamPresence;
    NStreamData streamData;
};
bool parseRtMessage(const std::string& text, RtMessage& out, std::string& why);

// Envelopes the client sends. Each returns the complete frame text.
std::string rtMatchmakerAdd(const std::string& cid, int minCount, int maxCount, const std::string& query,
                            const NStringMap& stringProperties, const NStringDoubleMap& numericProperties);
std::string rtMatchmakerRemove(const std::string& cid, const std::string& ticket);
std::string rtMatchJoinToken(const std::string& cid, const std::string& token);
std::string rtMatchJoinId(const std::string& cid, const std::string& matchId, const NStringMap& metadata);
std::string rtMatchCreate(const std::string& cid);
std::string rtMatchLeave(const std::string& cid, const std::string& matchId);
std::string rtMatchDataSend(const std::string& matchId, std::int64_t opCode, const std::string& data,
                            const std::vector<NUserPresence>& presences, bool reliable);
std::string rtPing(const std::string& cid);

}  // namespace Nakama::detail
