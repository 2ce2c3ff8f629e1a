// The REST client. Each call is one HTTP request; its answer is parsed in the I/O handler and
// the user's callback is queued for tick(), so callbacks run only inside tick().
#include <vector>

#include <nlohmann/json.hpp>

#include "Internal.h"
#include "RtClient.h"
#include "nakama/Nakama.h"
#include "nakama/detail/Parse.h"

namespace Nakama {

namespace {

using nlohmann::json;

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

class ClientCore : public std::enable_shared_from_this<ClientCore> {
public:
    explicit ClientCore(const NClientParameters& p) : params_(p) {
        if (params_.port <= 0) params_.port = DEFAULT_PORT;
    }

    ~ClientCore() { dropAll(); }

    const NClientParameters& params() const { return params_; }

    void tick() {
        auto keep = shared_from_this();
        net::pollOnce(io_);
        callbacks_.drain([this] { return !closed_; });
        // Starts at once what the callbacks just asked for.
        if (!closed_) net::pollOnce(io_);
        prune();
    }

    void close() {
        closed_ = true;
        dropAll();
    }

    void dropAll() {
        for (auto& op : ops_)
            if (op) op->cancel();
        ops_.clear();
        callbacks_.clear();
    }

    // One request; `onAnswer` turns a 2xx body into the queued success callback, or returns false
    // with a reason when the body is not what was expected.
    void request(net::HttpMethod method, std::string target, std::string authorization, std::string body,
                 std::function<bool(const std::string& body, std::string& why)> onAnswer, ErrorCallback error) {
        if (closed_) return;
        if (!ensureTls(error)) return;
        std::weak_ptr<ClientCore> weak = weak_from_this();
        auto op = net::startHttp(
            io_, tls_.get(), params_, params_.port, method, std::move(target), std::move(authorization),
            std::move(body), [weak, onAnswer = std::move(onAnswer), error](net::HttpResult r) {
                auto self = weak.lock();
                if (!self || self->closed_) return;
                if (!r.transportOk) return self->fail(error, r.error);
                if (r.status < 200 || r.status > 299) return self->fail(error, detail::parseRestError(r.status, r.body));
                std::string why;
                if (!onAnswer(r.body, why)) {
                    NError e;
                    e.code = ErrorBadResponse;
                    e.httpStatus = r.status;
                    e.message = "unexpected answer from the server: " + why;
                    self->fail(error, e);
                }
            });
        ops_.push_back(std::move(op));
    }

    void fail(const ErrorCallback& error, NError e) {
        if (error) callbacks_.push([error, e = std::move(e)] { error(e); });
    }

    void queue(std::function<void()> f) { callbacks_.push(std::move(f)); }

    std::string basicAuth() const { return "Basic " + detail::encodeBase64(params_.serverKey + ":"); }

private:
    bool ensureTls(const ErrorCallback& error) {
        if (!params_.ssl || tls_) return true;
        std::string why;
        tls_ = net::makeSslContext(params_, why);
        if (!tls_) {
            fail(error, NError{ErrorConnection, 0, why});
            return false;
        }
        return true;
    }

    void prune() {
        std::vector<std::shared_ptr<net::Cancelable>> live;
        for (auto& op : ops_)
            if (op && !op->finished()) live.push_back(op);
        ops_.swap(live);
    }

    // The io_context goes last: handlers it still holds are destroyed with it, never run.
    boost::asio::io_context io_;
    NClientParameters params_;
    std::unique_ptr<boost::asio::ssl::context> tls_;
    std::vector<std::shared_ptr<net::Cancelable>> ops_;
    CallbackQueue callbacks_;
    bool closed_ = false;
};

// The object handed to the caller. Dropping it ends every request and callback of the client,
// even from inside one of its callbacks.
class Client final : public NClientInterface {
public:
    explicit Client(const NClientParameters& p) : core_(std::make_shared<ClientCore>(p)) {}
    ~Client() override { core_->close(); }

    void disconnect() override { core_->dropAll(); }

    void tick() override {
        auto core = core_;  // `this` may be destroyed by a callback
        core->tick();
    }

    const NClientParameters& getParameters() const override { return core_->params(); }

    void authenticateDevice(const std::string& id, const std::optional<std::string>& username,
                            const std::optional<bool>& create, const NStringMap& vars,
                            std::function<void(NSessionPtr)> success, ErrorCallback error) override {
        std::string target = "/v2/account/authenticate/device";
        std::string sep = "?";
        if (create) {
            target += sep + "create=" + (*create ? "true" : "false");
            sep = "&";
        }
        if (username && !username->empty()) target += sep + "username=" + detail::urlEncode(*username);
        json body = {{"id", id}};
        if (!vars.empty()) body["vars"] = vars;
        sessionRequest(std::move(target), dump(body), std::move(success), std::move(error), std::string());
    }

    void authenticateRefresh(NSessionPtr session, const NStringMap& vars, std::function<void(NSessionPtr)> success,
                             ErrorCallback error) override {
        if (!session) return noSession(error);
        json body = {{"token", session->getRefreshToken()}};
        if (!vars.empty()) body["vars"] = vars;
        sessionRequest("/v2/account/session/refresh", dump(body), std::move(success), std::move(error),
                       session->getRefreshToken());
    }

    void updateAccount(NSessionPtr session, const std::optional<std::string>& username,
                       const std::optional<std::string>& displayName, const std::optional<std::string>& avatarUrl,
                       const std::optional<std::string>& langTag, const std::optional<std::string>& location,
                       const std::optional<std::string>& timezone, std::function<void()> success,
                       ErrorCallback error) override {
        if (!session) return noSession(error);
        json body = json::object();
        if (username) body["username"] = *username;
        if (displayName) body["display_name"] = *displayName;
        if (avatarUrl) body["avatar_url"] = *avatarUrl;
        if (langTag) body["lang_tag"] = *langTag;
        if (location) body["location"] = *location;
        if (timezone) body["timezone"] = *timezone;
        ClientCore* core = core_.get();
        core_->request(net::HttpMethod::Put, "/v2/account", bearer(session), dump(body),
                       [core, success](const std::string&, std::string&) {
                           if (success) core->queue(success);
                           return true;
                       },
                       std::move(error));
    }

    void readStorageObjects(NSessionPtr session, const std::vector<NReadStorageObjectId>& ids,
                            std::function<void(const NStorageObjectList&)> success, ErrorCallback error) override {
        if (!session) return noSession(error);
        json list = json::array();
        for (const auto& id : ids) {
            json o = {{"collection", id.collection}, {"key", id.key}};
            if (!id.userId.empty()) o["user_id"] = id.userId;
            list.push_back(std::move(o));
        }
        ClientCore* core = core_.get();
        core_->request(net::HttpMethod::Post, "/v2/storage", bearer(session), dump(json{{"object_ids", list}}),
                       [core, success](const std::string& body, std::string& why) {
                           NStorageObjectList objects;
                           if (!detail::parseStorageObjects(body, objects, why)) return false;
                           if (success) core->queue([success, objects = std::move(objects)] { success(objects); });
                           return true;
                       },
                       std::move(error));
    }

    void writeStorageObjects(NSessionPtr session, const std::vector<NStorageObjectWrite>& objects,
                             std::function<void(const NStorageObjectAcks&)> success, ErrorCallback error) override {
        if (!session) return noSession(error);
        json list = json::array();
        for (const auto& w : objects) {
            json o = {{"collection", w.collection}, {"key", w.key}, {"value", w.value}};
            if (!w.version.empty()) o["version"] = w.version;
            if (w.permissionRead) o["permission_read"] = static_cast<int>(*w.permissionRead);
            if (w.permissionWrite) o["permission_write"] = static_cast<int>(*w.permissionWrite);
            list.push_back(std::move(o));
        }
        ClientCore* core = core_.get();
        core_->request(net::HttpMethod::Put, "/v2/storage", bearer(session), dump(json{{"objects", list}}),
                       [core, success](const std::string& body, std::string& why) {
                           NStorageObjectAcks acks;
                           if (!detail::parseStorageAcks(body, acks, why)) return false;
                           if (success) core->queue([success, acks = std::move(acks)] { success(acks); });
                           return true;
                       },
                       std::move(error));
    }

    NRtClientPtr createRtClient(int port) override {
        NClientParameters p = core_->params();
        if (port > 0) p.port = port;
        return makeRtClient(p);
    }

private:
    static std::string bearer(const NSessionPtr& s) { return "Bearer " + s->getAuthToken(); }

    void noSession(const ErrorCallback& error) {
        core_->fail(error, NError{ErrorInvalidArgument, 0, "no session"});
    }

    void sessionRequest(std::string target, std::string body, std::function<void(NSessionPtr)> success,
                        ErrorCallback error, std::string keepRefresh) {
        ClientCore* core = core_.get();
        core_->request(net::HttpMethod::Post, std::move(target), core_->basicAuth(), std::move(body),
                       [core, success, keepRefresh](const std::string& text, std::string& why) {
                           detail::SessionAnswer a;
                           if (!detail::parseSessionAnswer(text, a, why)) return false;
                           if (a.refreshToken.empty()) a.refreshToken = keepRefresh;
                           NSessionPtr s = makeSession(a.token, a.refreshToken, a.created);
                           if (!s) {
                               why = "unreadable session token";
                               return false;
                           }
                           if (success) core->queue([success, s] { success(s); });
                           return true;
                       },
                       std::move(error));
    }

    std::shared_ptr<ClientCore> core_;
};

}  // namespace

NClientPtr createDefaultClient(const NClientParameters& parameters) {
    return std::make_shared<Client>(parameters);
}

}  // namespace Nakama
