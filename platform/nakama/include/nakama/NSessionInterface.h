#pragma once
// An authenticated session: the server's session token and refresh token with the claims the
// client reads from them (the signature is the server's business, not the client's).
#include <memory>
#include <string>

#include "nakama/NTypes.h"

namespace Nakama {

class NSessionInterface {
public:
    virtual ~NSessionInterface() = default;

    virtual const std::string& getAuthToken() const = 0;
    virtual const std::string& getRefreshToken() const = 0;
    virtual bool isCreated() const = 0;  // the account was made by this authentication
    virtual const std::string& getUsername() const = 0;
    virtual const std::string& getUserId() const = 0;
    virtual NTimestamp getCreateTime() const = 0;  // when the client received the token
    virtual NTimestamp getExpireTime() const = 0;  // token expiry, ms since the epoch
    virtual NTimestamp getRefreshExpireTime() const = 0;  // 0 when there is no refresh token
    virtual bool isExpired() const = 0;
    virtual bool isExpired(NTimestamp now) const = 0;
    virtual bool isRefreshExpired(NTimestamp now) const = 0;
    virtual const NStringMap& getVariables() const = 0;
    virtual std::string getVariable(const std::string& name) const = 0;
};

using NSessionPtr = std::shared_ptr<NSessionInterface>;

// Builds a session from stored tokens; null when the token is not a readable JWT.
NSessionPtr restoreSession(const std::string& token, const std::string& refreshToken);

// Milliseconds since the Unix epoch, the clock sessions compare their expiry with.
NTimestamp getUnixTimestampMs();

}  // namespace Nakama
