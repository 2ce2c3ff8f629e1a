// The REST answers the client reads: a session, an error, storage objects and their acks.
#include "JsonFields.h"
#include "nakama/detail/Parse.h"

namespace Nakama::detail {

using namespace fields;

// Succeeds only with a session token whose claims can be read. An absent refresh token is no
// failure and leaves that field empty. When the token is refused, `out` already holds what was
// read, so callers must go by the return value.
bool parseSessionAnswer(const std::string& body, SessionAnswer& out, std::string& why) {
    json j = parseJson(body);
    if (!j.is_object()) {
        why = "the answer is not a JSON object";
        return false;
    }
    out.token = str(j, "token");
    out.refreshToken = str(j, "refresh_token");
    out.created = flag(j, "created");
    // The claims are parsed only to see that they can be, and are then dropped.
    if (out.token.empty() || !parseJwtClaims(out.token)) {
        why = "the answer holds no readable session token";
        return false;
    }
    return true;
}

NError parseRestError(int httpStatus, const std::string& body) {
    NError e;
    e.httpStatus = httpStatus;
    json j = parseJson(body);
    // Either member is enough to take the body as the server's own error. An object with neither,
    // such as {"error":"x"}, goes on to the table below.
    if (j.is_object() && (member(j, "message") || member(j, "code"))) {
        e.code = int32(j, "code");
        e.message = str(j, "message");
        if (e.message.empty()) e.message = "HTTP " + std::to_string(httpStatus);
        return e;
    }
    // Not the server's error shape (a proxy page, for instance): derive the gRPC code.
    switch (httpStatus) {
        // In order, the gRPC codes are invalid argument, unauthenticated, permission denied, not
        // found, already exists, resource exhausted, unimplemented, unavailable and deadline
        // exceeded.
        case 400: e.code = 3; break;
        case 401: e.code = 16; break;
        case 403: e.code = 7; break;
        case 404: e.code = 5; break;
        case 409: e.code = 6; break;
        case 429: e.code = 8; break;
        case 501: e.code = 12; break;
        case 503: e.code = 14; break;
        case 504: e.code = 4; break;
        // Other server failures, such as 500 or 502, become 13, gRPC's internal error. What
        // remains, such as 418, is ErrorUnknown.
        default: e.code = httpStatus >= 500 ? 13 : ErrorUnknown; break;
    }
    e.message = "HTTP " + std::to_string(httpStatus) + " from server";
    return e;
}

bool parseStorageObjects(const std::string& body, NStorageObjectList& out, std::string& why) {
    json j = parseJson(body);
    if (!j.is_object()) {
        why = "the answer is not a JSON object";
        return false;
    }
    out.clear();
    const json* objects = member(j, "objects");
    // No "objects" member means nothing was found: a success with an empty list.
    if (!objects) return true;
    if (!objects->is_array()) {
        why = "\"objects\" is not a list";
        return false;
    }
    for (const auto& o : *objects) {
        if (!o.is_object()) continue;
        NStorageObject s;
        s.collection = str(o, "collection");
        s.key = str(o, "key");
        s.userId = str(o, "user_id");
        s.value = str(o, "value");
        s.version = str(o, "version");
        int r = int32(o, "permission_read"), w = int32(o, "permission_write");
        // Values outside the range 0 to 2 fall back to 0, so 3 and -1 both give 0. For writing,
        // only 1 is kept.
        s.permissionRead = static_cast<NStoragePermissionRead>(r >= 0 && r <= 2 ? r : 0);
        s.permissionWrite = static_cast<NStoragePermissionWrite>(w == 1 ? 1 : 0);
        s.createTime = timeOf(o, "create_time");
        s.updateTime = timeOf(o, "update_time");
        out.push_back(std::move(s));
    }
    return true;
}

bool parseStorageAcks(const std::string& body, NStorageObjectAcks& out, std::string& why) {
    json j = parseJson(body);
    if (!j.is_object()) {
        why = "the answer is not a JSON object";
        return false;
    }
    out.clear();
    const json* acks = member(j, "acks");
    if (!acks) return true;
    if (!acks->is_array()) {
        why = "\"acks\" is not a list";
        return false;
    }
    for (const auto& a : *acks) {
        if (!a.is_object()) continue;
        // The values are matched to the fields by position, and the version comes before the user
        // id here.
        out.push_back({str(a, "collection"), str(a, "key"), str(a, "version"), str(a, "user_id")});
    }
    return true;
}

}  // namespace Nakama::detail
