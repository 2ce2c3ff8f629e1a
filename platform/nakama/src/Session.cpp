/*
 * Turns a pair of JWT strings into a session object that answers from the claims decoded at
 * creation, without parsing again. makeSession decodes the auth token first, and a failure there
 * means no session; a refresh token that can't be decoded only leaves its expiry at 0.
 * restoreSession takes the same path with the created flag off. A session doesn't change after
 * construction, and its expiry checks compare the stored times with the system clock or a time
 * passed in. Separately, one process-wide VM pointer is kept for later callers.
 */
#include <chrono>

#include "Internal.h"
#include "nakama/detail/Parse.h"

namespace Nakama {

namespace {

class DefaultSession final : public NSessionInterface {
public:
    DefaultSession(std::string token, std::string refreshToken, bool created, detail::JwtClaims claims,
                   NTimestamp refreshExpire)
        : token_(std::move(token)),
          refreshToken_(std::move(refreshToken)),
          created_(created),
          claims_(std::move(claims)),
          createTime_(getUnixTimestampMs()),
          refreshExpire_(refreshExpire) {}

    const std::string& getAuthToken() const override { return token_; }
    const std::string& getRefreshToken() const override { return refreshToken_; }
    bool isCreated() const override { return created_; }
    const std::string& getUsername() const override { return claims_.username; }
    const std::string& getUserId() const override { return claims_.userId; }
    NTimestamp getCreateTime() const override { return createTime_; }
    NTimestamp getExpireTime() const override { return claims_.expireTime; }
    NTimestamp getRefreshExpireTime() const override { return refreshExpire_; }
    bool isExpired() const override { return isExpired(getUnixTimestampMs()); }
    // The expiry instant itself counts as expired: with expireTime 5000, a now of 4999 is still
    // valid and 5000 is not. The claim must be in milliseconds, like the clock used by the
    // overload above.
    bool isExpired(NTimestamp now) const override { return now >= claims_.expireTime; }
    // A missing refresh token is expired at any time, and so is an undecodable one, because its
    // expiry stays 0.
    bool isRefreshExpired(NTimestamp now) const override {
        return refreshToken_.empty() || now >= refreshExpire_;
    }
    const NStringMap& getVariables() const override { return claims_.vars; }
    // An absent variable and one set to empty text give the same result; use getVariables() to
    // tell them apart.
    std::string getVariable(const std::string& name) const override {
        auto it = claims_.vars.find(name);
        return it == claims_.vars.end() ? std::string() : it->second;
    }

private:
    std::string token_;
    std::string refreshToken_;
    bool created_;
    detail::JwtClaims claims_;
    NTimestamp createTime_;
    NTimestamp refreshExpire_;
};

}  // namespace

NSessionPtr makeSession(const std::string& token, const std::string& refreshToken, bool created) {
    auto claims = detail::parseJwtClaims(token);
    if (!claims) return nullptr;
    NTimestamp refreshExpire = 0;
    if (!refreshToken.empty()) {
        auto r = detail::parseJwtClaims(refreshToken);
        if (r) refreshExpire = r->expireTime;
    }
    return std::make_shared<DefaultSession>(token, refreshToken, created, std::move(*claims), refreshExpire);
}

NSessionPtr restoreSession(const std::string& token, const std::string& refreshToken) {
    return makeSession(token, refreshToken, false);
}

NTimestamp getUnixTimestampMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {
void* g_javaVm = nullptr;
}

void init(void* javaVm) { g_javaVm = javaVm; }
void* getJavaVm() { return g_javaVm; }

}  // namespace Nakama
