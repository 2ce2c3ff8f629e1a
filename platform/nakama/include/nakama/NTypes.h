#pragma once
// Plain records exchanged with the game server: the REST answers, the realtime messages and
// the errors. Field meanings follow the server's wire protocol.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Nakama {

inline constexpr const char* DEFAULT_SERVER_KEY = "defaultkey";
inline constexpr int DEFAULT_PORT = 7350;
// The stock server closes a realtime socket whose incoming frame is larger than this.
inline constexpr std::size_t MAX_REALTIME_MESSAGE_BYTES = 4096;

using NStringMap = std::map<std::string, std::string>;
using NStringDoubleMap = std::map<std::string, double>;
using NTimestamp = std::int64_t;  // milliseconds since the Unix epoch

struct NClientParameters {
    std::string serverKey = DEFAULT_SERVER_KEY;
    std::string host = "127.0.0.1";
    int port = -1;  // -1: DEFAULT_PORT
    bool ssl = false;
    // Time-outs in milliseconds: name resolution plus TCP (and TLS) connection, and one
    // request from sending to the complete answer (REST calls and realtime replies).
    int connectTimeoutMs = 10000;
    int requestTimeoutMs = 10000;
    // Largest answer accepted, REST body or realtime message; a larger one is an error.
    std::size_t maxResponseBytes = 1 << 20;
    // PEM file of trusted certificate authorities. Where the system has a certificate store
    // it adds to that store (a private deployment, a test server); where it has none (a
    // phone), or with caFileOnly, it is the only trust. Certificates and the host name are
    // always verified.
    std::string caFile;
    bool caFileOnly = false;
};

// Codes of errors the client detects itself; the server's own errors carry its codes (>= 0).
enum ErrorCode : int {
    ErrorUnknown = -1,
    ErrorConnection = -2,      // cannot resolve, connect, handshake, or the connection broke
    ErrorTimeout = -3,         // no complete answer in time
    ErrorBadResponse = -4,     // the answer is not what the protocol says
    ErrorInvalidArgument = -5, // refused locally before sending
    ErrorCancelled = -6,       // the connection closed before the answer came
};

struct NError {
    int code = ErrorUnknown;  // the server's error code (gRPC numbering) or an ErrorCode
    int httpStatus = 0;       // 0 when no HTTP answer was received
    std::string message;
};

enum class NRtErrorCode : int {
    CONNECT_ERROR = -1,
    TRANSPORT_ERROR = -2,
    MESSAGE_TOO_LARGE = -3,
    TIMEOUT = -4,
    INVALID_ARGUMENT = -5,  // refused locally: the server would close the socket on it
    RUNTIME_EXCEPTION = 0,
    UNRECOGNIZED_PAYLOAD = 1,
    MISSING_PAYLOAD = 2,
    BAD_INPUT = 3,
    MATCH_NOT_FOUND = 4,
    MATCH_JOIN_REJECTED = 5,
    RUNTIME_FUNCTION_NOT_FOUND = 6,
    RUNTIME_FUNCTION_EXCEPTION = 7,
};

struct NRtError {
    NRtErrorCode code = NRtErrorCode::RUNTIME_EXCEPTION;
    std::string message;
    NStringMap context;
};

struct NRtClientDisconnectInfo {
    // WebSocket close codes; the ones below are the conventional values for closes that
    // carry no code of their own.
    enum Code : std::uint16_t {
        NORMAL_CLOSURE = 1000,
        GOING_AWAY = 1001,
        PROTOCOL_ERROR = 1002,
        NO_STATUS_RCVD = 1005,
        ABNORMAL_CLOSURE = 1006,
        MESSAGE_TOO_BIG = 1009,
        TRANSPORT_ERROR = 4000,
    };
    std::uint16_t code = NORMAL_CLOSURE;
    std::string reason;
    bool remote = false;  // true when the server or the network closed it
};

enum class NRtClientProtocol { Protobuf, Json };

struct NUserPresence {
    std::string userId;
    std::string sessionId;
    std::string username;
    bool persistence = false;
    std::string status;
};

struct NMatchmakerTicket {
    std::string ticket;
};

struct NMatchmakerUser {
    NUserPresence presence;
    NStringMap stringProperties;
    NStringDoubleMap numericProperties;
};

struct NMatchmakerMatched {
    std::string ticket;
    std::string matchId;  // set by server hooks only; otherwise the token is set
    std::string token;
    std::vector<NMatchmakerUser> users;
    NMatchmakerUser self;
};
using NMatchmakerMatchedPtr = std::shared_ptr<NMatchmakerMatched>;

struct NMatch {
    std::string matchId;
    bool authoritative = false;
    std::string label;
    int size = 0;
    std::vector<NUserPresence> presences;
    NUserPresence self;
};

struct NMatchData {
    std::string matchId;
    NUserPresence presence;
    std::int64_t opCode = 0;
    std::string data;  // the payload bytes, already decoded from base64
    bool reliable = false;
};

struct NMatchPresenceEvent {
    std::string matchId;
    std::vector<NUserPresence> joins;
    std::vector<NUserPresence> leaves;
};

struct NChannelMessage {
    std::string channelId;
    std::string messageId;
    int code = 0;
    std::string senderId;
    std::string username;
    std::string content;
    NTimestamp createTime = 0;
    NTimestamp updateTime = 0;
    bool persistent = false;
    std::string roomName;
    std::string groupId;
    std::string userIdOne;
    std::string userIdTwo;
};

struct NChannelPresenceEvent {
    std::string channelId;
    std::vector<NUserPresence> joins;
    std::vector<NUserPresence> leaves;
    std::string roomName;
    std::string groupId;
    std::string userIdOne;
    std::string userIdTwo;
};

struct NNotification {
    std::string id;
    std::string subject;
    std::string content;
    int code = 0;
    std::string senderId;
    NTimestamp createTime = 0;
    bool persistent = false;
};

struct NNotificationList {
    std::vector<NNotification> notifications;
    std::string cacheableCursor;
};

struct NStatusPresenceEvent {
    std::vector<NUserPresence> joins;
    std::vector<NUserPresence> leaves;
};

struct NStream {
    int mode = 0;
    std::string subject;
    std::string subcontext;
    std::string label;
};

struct NStreamPresenceEvent {
    NStream stream;
    std::vector<NUserPresence> joins;
    std::vector<NUserPresence> leaves;
};

struct NStreamData {
    NStream stream;
    NUserPresence sender;
    std::string data;
    bool reliable = false;
};

enum class NStoragePermissionRead : int { NO_READ = 0, OWNER_READ = 1, PUBLIC_READ = 2 };
enum class NStoragePermissionWrite : int { NO_WRITE = 0, OWNER_WRITE = 1 };

struct NStorageObject {
    std::string collection;
    std::string key;
    std::string userId;
    std::string value;
    std::string version;
    NStoragePermissionRead permissionRead = NStoragePermissionRead::NO_READ;
    NStoragePermissionWrite permissionWrite = NStoragePermissionWrite::NO_WRITE;
    NTimestamp createTime = 0;
    NTimestamp updateTime = 0;
};
using NStorageObjectList = std::vector<NStorageObject>;

struct NStorageObjectWrite {
    std::string collection;
    std::string key;
    std::string value;    // a JSON object as text
    std::string version;  // empty: unconditional; "*": only if absent; else the expected version
    std::optional<NStoragePermissionRead> permissionRead;   // server default: owner read
    std::optional<NStoragePermissionWrite> permissionWrite; // server default: owner write
};

struct NStorageObjectAck {
    std::string collection;
    std::string key;
    std::string version;
    std::string userId;
};
using NStorageObjectAcks = std::vector<NStorageObjectAck>;

struct NReadStorageObjectId {
    std::string collection;
    std::string key;
    std::string userId;
};

using ErrorCallback = std::function<void(const NError&)>;
using RtErrorCallback = std::function<void(const NRtError&)>;

}  // namespace Nakama
