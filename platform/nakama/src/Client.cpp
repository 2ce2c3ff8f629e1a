// The REST client. Each call is one HTTP request, made on the client's I/O thread; its answer
// is handed back to the caller's thread, read there and given to the callback inside tick().
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Internal.h"
#include "RtClient.h"
#include "nakama/Nakama.h"
#include "nakama/detail/Parse.h"

namespace Nakama {

namespace {

using nlohmann::json;

// Invalid UTF-8 in a caller's string is written as U+FFFD; with nlohmann's default handler dump()
// would throw instead. The indent of -1 keeps the body on one line.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A port of zero or less becomes DEFAULT_PORT before the parameters are stored, so ioStart() and
// createRtClient() can use params_.port as it is.
NClientParameters withPort(NClientParameters p) {
    if (p.port <= 0) p.port = DEFAULT_PORT;
    return p;
}

// Members are used by one thread each, as marked; `callbacks_` carries the answers to the
// owner's side, and IoThread::post carries the requests the other way. The user's callbacks
// stay on the owner's side: the I/O thread only sees request numbers.
class ClientCore : public std::enable_shared_from_this<ClientCore> {
public:
    // Turns a 2xx body into the success callback's call, or returns false with a reason when
    // the body is not what was expected.
    using OnAnswer = std::function<bool(const std::string& body, std::string& why)>;

    explicit ClientCore(const NClientParameters& p) : params_(withPort(p)) {}

    // Client's destructor has normally closed the core already; this second call then returns at
    // its first line.
    ~ClientCore() { close(); }

    const NClientParameters& params() const { return params_; }

    // -----------------------------------------------------------------------------------
    // Owner's thread

    void tick() {
        auto keep = shared_from_this();  // a callback may drop the client
        // A callback that destroys the Client reaches close(), which sets closed_; the predicate
        // lets the drain see that between callbacks.
        callbacks_.drain([this] { return !closed_; });
    }

    // Ends the core for good. closed_ is set first so that request() refuses new work while the
    // rest is taken down, and the stored callbacks are released without being called.
    void close() {
        if (closed_) return;
        closed_ = true;
        waiting_.clear();
        callbacks_.clear();
        // Cancelling an operation closes its socket at once and reports nothing, so finished() can
        // be called straight after it.
        io_.stop(
            [this](std::function<void()> finished) {
                cancelAll();
                finished();
            },
            0);
        // ops_ belongs to the I/O thread and may be touched here only because stop() has returned.
        // The queue is cleared a second time because ioDone() may have pushed an answer after the
        // first clear.
        ops_.clear();  // the I/O thread has ended
        callbacks_.clear();
    }

    // Forgets all requests but leaves the core usable. An answer already on its way finds no entry
    // in deliver(), and because nextId_ is not reset it can't be taken for the answer to a newer
    // request. With nextId_ still 0 nothing was ever posted, so there is nothing to cancel.
    void dropAll() {
        if (closed_) return;
        waiting_.clear();
        callbacks_.clear();
        if (nextId_ > 0) io_.post([this] { cancelAll(); });
    }

    void request(net::HttpMethod method, std::string target, std::string authorization, std::string body,
                 OnAnswer onAnswer, ErrorCallback error) {
        // On a closed core the request is dropped silently: neither callback is called.
        if (closed_) return;
        std::uint64_t id = ++nextId_;
        // The entry is stored before the request is posted, so even the quickest answer finds its
        // callbacks.
        waiting_[id] = Waiting{std::move(onAnswer), std::move(error)};
        // The raw `this` is valid because close() ends the I/O thread before the core's members go
        // away. The lambda is mutable so that the strings can be moved on instead of copied.
        io_.post([this, id, method, target = std::move(target), authorization = std::move(authorization),
                  body = std::move(body)]() mutable {
            ioStart(id, method, std::move(target), std::move(authorization), std::move(body));
        });
    }

    // Queues an error found before any request was sent, so the caller gets it inside tick() like
    // a network error and not from within its own call. A null callback queues nothing.
    void fail(ErrorCallback error, NError e) {
        if (error) callbacks_.push([error = std::move(error), e = std::move(e)] { error(e); });
    }

    // HTTP Basic credentials with the server key as user name and an empty password: a key "k" is
    // encoded as "k:" and gives "Basic azo=".
    std::string basicAuth() const { return "Basic " + detail::encodeBase64(params_.serverKey + ":"); }

private:
    // The callbacks of one request. onAnswer calls the user's success callback itself once the
    // body has been read; error is used for every other outcome.
    struct Waiting {
        OnAnswer onAnswer;
        ErrorCallback error;
    };

    // The outcome of request `id`.
    void deliver(std::uint64_t id, const net::HttpResult& r) {
        auto it = waiting_.find(id);
        if (it == waiting_.end()) return;  // dropped meanwhile
        // The entry is moved out and erased before any callback runs, because a callback may call
        // request() or disconnect(), and both change waiting_.
        Waiting w = std::move(it->second);
        waiting_.erase(it);
        auto failWith = [&w](const NError& e) {
            if (w.error) w.error(e);
        };
        // Three outcomes lead to the error callback, tested in this order: no complete HTTP
        // answer, a status outside 200 to 299, and a body that onAnswer can't read.
        if (!r.transportOk) return failWith(r.error);
        if (r.status < 200 || r.status > 299) return failWith(detail::parseRestError(r.status, r.body));
        std::string why;
        // onAnswer must return false only before it has called success, or the caller would get
        // both callbacks for one request.
        if (!w.onAnswer(r.body, why))
            failWith(NError{ErrorBadResponse, r.status, "unexpected answer from the server: " + why});
    }

    // -----------------------------------------------------------------------------------
    // I/O thread

    void ioStart(std::uint64_t id, net::HttpMethod method, std::string target, std::string authorization,
                 std::string body) {
        // The TLS context is made by the first request that needs it, on this thread, and shared
        // by later ones. After a failure tls_ stays null, so the next request tries again.
        if (params_.ssl && !tls_) {
            std::string why;
            tls_ = net::makeSslContext(params_, why);
            if (!tls_) {
                net::HttpResult r;
                r.error = NError{ErrorConnection, 0, why};
                return ioDone(id, std::move(r));
            }
        }
        // The completion handler can't run before startHttp() returns, since Asio doesn't call
        // handlers from within the starting call. So the erase by id always follows the insertion
        // below. A null TLS pointer selects a plain connection.
        auto op = net::startHttp(io_.io(), tls_.get(), params_, params_.port, method, std::move(target),
                                 std::move(authorization), std::move(body), [this, id](net::HttpResult r) {
                                     ops_.erase(id);
                                     ioDone(id, std::move(r));
                                 });
        ops_[id] = std::move(op);
    }

    // Runs on the I/O thread. The result is only queued here; deliver() runs later from tick(),
    // where waiting_ may be used.
    void ioDone(std::uint64_t id, net::HttpResult r) {
        callbacks_.push([this, id, r = std::move(r)] { deliver(id, r); });
    }

    // The map is moved to a local first, so ops_ is already empty while the operations are
    // cancelled. A cancelled operation never calls its completion handler, so no answer follows.
    void cancelAll() {
        auto ops = std::move(ops_);
        ops_.clear();
        for (auto& entry : ops) entry.second->cancel();
    }

    const NClientParameters params_;  // both threads; never changed

    // I/O thread. The TLS context outlives the io_context, whose abandoned handlers may still
    // hold streams made from it.
    std::unique_ptr<boost::asio::ssl::context> tls_;
    // Members are destroyed in reverse order, so this must stay declared below tls_ to be
    // destroyed before it.
    net::IoThread io_;
    // Requests in progress by number, kept so that they can be cancelled. They hold a timer and a
    // resolver of the io_context, so the map is declared after io_ and destroyed first.
    std::map<std::uint64_t, std::shared_ptr<net::Cancelable>> ops_;

    // Owner's thread.
    std::uint64_t nextId_ = 0;
    // Callbacks of unanswered requests; an entry lives from request() until deliver(), dropAll()
    // or close().
    std::map<std::uint64_t, Waiting> waiting_;
    bool closed_ = false;

    // The one mutable member both threads use while running: ioDone() pushes on the I/O thread,
    // and tick() drains on the owner's.
    CallbackQueue callbacks_;
};

// The object handed to the caller. Dropping it ends every request and callback of the client,
// even from inside one of its callbacks.
class Client final : public NClientInterface {
public:
    explicit Client(const NClientParameters& p) : core_(std::make_shared<ClientCore>(p)) {}
    ~Client() override { core_->close(); }

    // Requests in flight end without either callback being called, and the client can be used
    // again afterwards.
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
        // The separator is "?" until a parameter has been added. With create true and the username
        // "a b" the target ends in "?create=true&username=a%20b"; an unset create is left out.
        std::string sep = "?";
        if (create) {
            target += sep + "create=" + (*create ? "true" : "false");
            sep = "&";
        }
        if (username && !username->empty()) target += sep + "username=" + detail::urlEncode(*username);
        json body = {{"id", id}};
        if (!vars.empty()) body["vars"] = vars;
        // A device login has no earlier refresh token to fall back on, hence the empty last
        // argument.
        sessionRequest(std::move(target), dump(body), std::move(success), std::move(error), std::string());
    }

    void authenticateRefresh(NSessionPtr session, const NStringMap& vars, std::function<void(NSessionPtr)> success,
                             ErrorCallback error) override {
        if (!session) return noSession(error);
        json body = {{"token", session->getRefreshToken()}};
        if (!vars.empty()) body["vars"] = vars;
        // The current refresh token goes along so that the new session keeps it if the answer
        // brings none.
        sessionRequest("/v2/account/session/refresh", dump(body), std::move(success), std::move(error),
                       session->getRefreshToken());
    }

    void updateAccount(NSessionPtr session, const std::optional<std::string>& username,
                       const std::optional<std::string>& displayName, const std::optional<std::string>& avatarUrl,
                       const std::optional<std::string>& langTag, const std::optional<std::string>& location,
                       const std::optional<std::string>& timezone, std::function<void()> success,
                       ErrorCallback error) override {
        if (!session) return noSession(error);
        // Starting from an object makes a call with nothing set send "{}" and not "null". Only the
        // fields that are set are sent, and an empty string counts as set.
        json body = json::object();
        if (username) body["username"] = *username;
        if (displayName) body["display_name"] = *displayName;
        if (avatarUrl) body["avatar_url"] = *avatarUrl;
        if (langTag) body["lang_tag"] = *langTag;
        if (location) body["location"] = *location;
        if (timezone) body["timezone"] = *timezone;
        // The body of the answer is ignored: a 2xx status alone means success.
        core_->request(net::HttpMethod::Put, "/v2/account", bearer(session), dump(body),
                       [success = std::move(success)](const std::string&, std::string&) {
                           if (success) success();
                           return true;
                       },
                       std::move(error));
    }

    void readStorageObjects(NSessionPtr session, const std::vector<NReadStorageObjectId>& ids,
                            std::function<void(const NStorageObjectList&)> success, ErrorCallback error) override {
        if (!session) return noSession(error);
        // An explicit array, so that an empty id list is sent as [] and not as null.
        json list = json::array();
        for (const auto& id : ids) {
            json o = {{"collection", id.collection}, {"key", id.key}};
            // An empty user id is left out of the object instead of being sent as an empty string.
            if (!id.userId.empty()) o["user_id"] = id.userId;
            list.push_back(std::move(o));
        }
        core_->request(net::HttpMethod::Post, "/v2/storage", bearer(session), dump(json{{"object_ids", list}}),
                       [success = std::move(success)](const std::string& body, std::string& why) {
                           NStorageObjectList objects;
                           if (!detail::parseStorageObjects(body, objects, why)) return false;
                           if (success) success(objects);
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
            // The version and the permissions are sent only when given; the enum values go out as
            // plain numbers.
            if (!w.version.empty()) o["version"] = w.version;
            if (w.permissionRead) o["permission_read"] = static_cast<int>(*w.permissionRead);
            if (w.permissionWrite) o["permission_write"] = static_cast<int>(*w.permissionWrite);
            list.push_back(std::move(o));
        }
        core_->request(net::HttpMethod::Put, "/v2/storage", bearer(session), dump(json{{"objects", list}}),
                       [success = std::move(success)](const std::string& body, std::string& why) {
                           NStorageObjectAcks acks;
                           if (!detail::parseStorageAcks(body, acks, why)) return false;
                           if (success) success(acks);
                           return true;
                       },
                       std::move(error));
    }

    // Works on a copy of the parameters: a positive port replaces the REST port, anything else
    // keeps it.
    NRtClientPtr createRtClient(int port) override {
        NClientParameters p = core_->params();
        if (port > 0) p.port = port;
        return makeRtClient(p);
    }

private:
    // Dereferences the session, so callers must rule out null first, as the ones here do with
    // noSession().
    static std::string bearer(const NSessionPtr& s) { return "Bearer " + s->getAuthToken(); }

    void noSession(const ErrorCallback& error) {
        core_->fail(error, NError{ErrorInvalidArgument, 0, "no session"});
    }

    // Shared by login and refresh. Both authorize with the server key, as neither relies on a
    // valid session token.
    void sessionRequest(std::string target, std::string body, std::function<void(NSessionPtr)> success,
                        ErrorCallback error, std::string keepRefresh) {
        core_->request(net::HttpMethod::Post, std::move(target), core_->basicAuth(), std::move(body),
                       [success = std::move(success), keepRefresh](const std::string& text, std::string& why) {
                           detail::SessionAnswer a;
                           if (!detail::parseSessionAnswer(text, a, why)) return false;
                           // Must come before makeSession(), which receives the refresh token
                           // together with the session token.
                           if (a.refreshToken.empty()) a.refreshToken = keepRefresh;
                           NSessionPtr s = makeSession(a.token, a.refreshToken, a.created);
                           // Returning false makes deliver() report ErrorBadResponse with this
                           // reason.
                           if (!s) {
                               why = "unreadable session token";
                               return false;
                           }
                           if (success) success(s);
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
