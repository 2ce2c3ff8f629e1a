// The realtime client: requests carry a cid and wait for the reply with that cid (or time out);
// pushed messages go to the listener. Everything the caller sees is queued for tick().
#include "RtClient.h"

#include <chrono>
#include <cmath>
#include <map>

#include <boost/asio/steady_timer.hpp>

#include "Internal.h"
#include "nakama/detail/Parse.h"

namespace Nakama {

namespace {

using detail::RtMessage;

class RtCore : public net::WsEvents, public std::enable_shared_from_this<RtCore> {
public:
    explicit RtCore(const NClientParameters& p) : params_(p) {
        if (params_.port <= 0) params_.port = DEFAULT_PORT;
    }

    ~RtCore() override { shutdown(); }

    void tick() {
        auto keep = shared_from_this();
        net::pollOnce(io_);
        callbacks_.drain([this] { return !closed_; });
        if (!closed_) net::pollOnce(io_);
    }

    void close() {
        closed_ = true;
        listener_ = nullptr;
        // Lets frames already asked for (a leave, a close) leave without waiting for anything.
        if (state_ == State::Connected)
            for (int i = 0; i < 3; ++i) net::pollOnce(io_);
        shutdown();
    }

    void setListener(NRtClientListenerInterface* l) { listener_ = l; }
    bool isConnected() const { return state_ == State::Connected; }
    bool isConnecting() const { return state_ == State::Connecting; }

    void connect(const NSessionPtr& session, bool createStatus, NRtClientProtocol protocol) {
        if (closed_) return;
        if (protocol != NRtClientProtocol::Json)
            return notifyError(NRtErrorCode::CONNECT_ERROR,
                               "the Protobuf realtime format is not supported by this client; use Json");
        if (!session) return notifyError(NRtErrorCode::CONNECT_ERROR, "no session");
        if (state_ != State::Disconnected)
            return notifyError(NRtErrorCode::CONNECT_ERROR, "already connected or connecting");
        if (params_.ssl && !tls_) {
            std::string why;
            tls_ = net::makeSslContext(params_, why);
            if (!tls_) return notifyError(NRtErrorCode::CONNECT_ERROR, why);
        }
        std::string target = "/ws?lang=en&status=" + std::string(createStatus ? "true" : "false") +
                             "&format=json&token=" + detail::urlEncode(session->getAuthToken());
        state_ = State::Connecting;
        conn_ = net::startWebSocket(io_, tls_.get(), params_, params_.port, std::move(target), this);
    }

    void disconnect() {
        if (closed_ || !conn_) return;
        if (state_ == State::Connecting) {
            conn_->detach();
            conn_.reset();
            state_ = State::Disconnected;
            failPending("disconnected");
            queueDisconnect({NRtClientDisconnectInfo::NORMAL_CLOSURE, "disconnected before the connection opened", false});
            return;
        }
        conn_->close();
    }

    // A request with a cid; `onReply` gets the reply envelope (never an error one) and returns
    // false when it is not the expected kind.
    void request(const std::function<std::string(const std::string& cid)>& build,
                 std::function<bool(const RtMessage&)> onReply, RtErrorCallback error) {
        if (closed_) return;
        if (state_ != State::Connected) return failRequest(error, NRtErrorCode::CONNECT_ERROR, "not connected");
        std::string cid = std::to_string(++nextCid_);
        std::string text = build(cid);
        if (text.size() > MAX_REALTIME_MESSAGE_BYTES) return failRequest(error, NRtErrorCode::MESSAGE_TOO_LARGE, tooLarge(text));
        Pending& p = pending_[cid];
        p.onReply = std::move(onReply);
        p.error = std::move(error);
        p.timer = std::make_unique<boost::asio::steady_timer>(io_, std::chrono::milliseconds(params_.requestTimeoutMs));
        std::weak_ptr<RtCore> weak = weak_from_this();
        p.timer->async_wait([weak, cid](const boost::system::error_code& ec) {
            auto self = weak.lock();
            if (ec || !self) return;
            auto it = self->pending_.find(cid);
            if (it == self->pending_.end()) return;
            RtErrorCallback err = std::move(it->second.error);
            self->pending_.erase(it);
            self->failRequest(err, NRtErrorCode::TIMEOUT, "no reply from the server in time");
        });
        conn_->send(std::move(text));
    }

    void sendMatchData(std::string text) {
        if (closed_) return;
        if (state_ != State::Connected) return notifyError(NRtErrorCode::CONNECT_ERROR, "match data not sent: not connected");
        if (text.size() > MAX_REALTIME_MESSAGE_BYTES)
            return notifyError(NRtErrorCode::MESSAGE_TOO_LARGE, "match data not sent: " + tooLarge(text));
        conn_->send(std::move(text));
    }

    void queue(std::function<void()> f) { callbacks_.push(std::move(f)); }

    void reject(const RtErrorCallback& error, std::string message) {
        if (!closed_) failRequest(error, NRtErrorCode::INVALID_ARGUMENT, std::move(message));
    }

    // net::WsEvents
    void wsOpen() override {
        state_ = State::Connected;
        queue([this] {
            if (listener_) listener_->onConnect();
        });
    }

    void wsMessage(std::string text) override {
        RtMessage m;
        std::string why;
        if (!detail::parseRtMessage(text, m, why))
            return notifyError(NRtErrorCode::TRANSPORT_ERROR, "unreadable message from the server: " + why);
        if (m.cid) {
            auto it = pending_.find(*m.cid);
            if (it == pending_.end()) return;  // a reply that came after its time-out
            Pending p = std::move(it->second);
            pending_.erase(it);
            if (m.kind == RtMessage::Kind::Error) {
                if (p.error) queue([err = p.error, e = m.error] { err(e); });
                return;
            }
            if (!p.onReply(m))
                failRequest(p.error, NRtErrorCode::TRANSPORT_ERROR, "unexpected reply from the server");
            return;
        }
        dispatchPush(std::move(m));
    }

    void wsClosed(std::uint16_t code, std::string reason, bool remote) override {
        state_ = State::Disconnected;
        conn_.reset();
        failPending("the connection closed before the reply");
        queueDisconnect({code, std::move(reason), remote});
    }

    void wsFailed(std::string message) override {
        state_ = State::Disconnected;
        conn_.reset();
        failPending("the connection could not be opened");
        notifyError(NRtErrorCode::CONNECT_ERROR, std::move(message));
    }

private:
    enum class State { Disconnected, Connecting, Connected };

    struct Pending {
        std::function<bool(const RtMessage&)> onReply;
        RtErrorCallback error;
        std::unique_ptr<boost::asio::steady_timer> timer;
    };

    static std::string tooLarge(const std::string& text) {
        return "the message is " + std::to_string(text.size()) + " bytes, over the server's limit of " +
               std::to_string(MAX_REALTIME_MESSAGE_BYTES) + " bytes";
    }

    void shutdown() {
        if (conn_) conn_->detach();
        conn_.reset();
        pending_.clear();
        callbacks_.clear();
        state_ = State::Disconnected;
    }

    void failRequest(const RtErrorCallback& error, NRtErrorCode code, std::string message) {
        if (!error) return;
        queue([error, e = NRtError{code, std::move(message), {}}] { error(e); });
    }

    void failPending(const std::string& why) {
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& [cid, p] : pending) failRequest(p.error, NRtErrorCode::TRANSPORT_ERROR, why);
    }

    void notifyError(NRtErrorCode code, std::string message) {
        queue([this, e = NRtError{code, std::move(message), {}}] {
            if (listener_) listener_->onError(e);
        });
    }

    void queueDisconnect(NRtClientDisconnectInfo info) {
        queue([this, info = std::move(info)] {
            if (listener_) listener_->onDisconnect(info);
        });
    }

    void dispatchPush(RtMessage m) {
        using K = RtMessage::Kind;
        switch (m.kind) {
            case K::Error:
                return queue([this, e = std::move(m.error)] {
                    if (listener_) listener_->onError(e);
                });
            case K::MatchmakerMatched:
                return queue([this, v = std::move(m.matched)] {
                    if (listener_) listener_->onMatchmakerMatched(v);
                });
            case K::MatchData:
                return queue([this, v = std::move(m.matchData)] {
                    if (listener_) listener_->onMatchData(v);
                });
            case K::MatchPresence:
                return queue([this, v = std::move(m.matchPresence)] {
                    if (listener_) listener_->onMatchPresence(v);
                });
            case K::ChannelMessage:
                return queue([this, v = std::move(m.channelMessage)] {
                    if (listener_) listener_->onChannelMessage(v);
                });
            case K::ChannelPresence:
                return queue([this, v = std::move(m.channelPresence)] {
                    if (listener_) listener_->onChannelPresence(v);
                });
            case K::Notifications:
                return queue([this, v = std::move(m.notifications)] {
                    if (listener_) listener_->onNotifications(v);
                });
            case K::StatusPresence:
                return queue([this, v = std::move(m.statusPresence)] {
                    if (listener_) listener_->onStatusPresence(v);
                });
            case K::StreamPresence:
                return queue([this, v = std::move(m.streamPresence)] {
                    if (listener_) listener_->onStreamPresence(v);
                });
            case K::StreamData:
                return queue([this, v = std::move(m.streamData)] {
                    if (listener_) listener_->onStreamData(v);
                });
            default:
                return;  // pongs, empty envelopes and members this client does not use
        }
    }

    boost::asio::io_context io_;  // first member: destroyed last
    NClientParameters params_;
    std::unique_ptr<boost::asio::ssl::context> tls_;
    NRtClientListenerInterface* listener_ = nullptr;
    std::shared_ptr<net::WsConnection> conn_;
    State state_ = State::Disconnected;
    std::map<std::string, Pending> pending_;
    std::uint64_t nextCid_ = 0;
    CallbackQueue callbacks_;
    bool closed_ = false;
};

class RtClient final : public NRtClientInterface {
public:
    explicit RtClient(const NClientParameters& p) : core_(std::make_shared<RtCore>(p)) {}
    ~RtClient() override { core_->close(); }

    void tick() override {
        auto core = core_;  // `this` may be destroyed by a callback
        core->tick();
    }
    void setListener(NRtClientListenerInterface* listener) override { core_->setListener(listener); }
    void connect(NSessionPtr session, bool createStatus, NRtClientProtocol protocol) override {
        core_->connect(session, createStatus, protocol);
    }
    void disconnect() override { core_->disconnect(); }
    bool isConnected() const override { return core_->isConnected(); }
    bool isConnecting() const override { return core_->isConnecting(); }

    void addMatchmaker(std::int32_t minCount, std::int32_t maxCount, const std::string& query,
                       const NStringMap& stringProperties, const NStringDoubleMap& numericProperties,
                       std::function<void(const NMatchmakerTicket&)> success, RtErrorCallback error) override {
        // JSON has no number for these; what a writer puts in their place is a malformed frame
        // to the server, which closes the socket over it.
        for (const auto& [name, value] : numericProperties)
            if (!std::isfinite(value))
                return core_->reject(error, "numeric matchmaker property \"" + name + "\" is not a finite number");
        RtCore* core = core_.get();
        core_->request(
            [&](const std::string& cid) {
                return detail::rtMatchmakerAdd(cid, minCount, maxCount, query, stringProperties, numericProperties);
            },
            [core, success](const RtMessage& m) {
                if (m.kind != RtMessage::Kind::MatchmakerTicket) return false;
                if (success) core->queue([success, t = m.ticket] { success(t); });
                return true;
            },
            std::move(error));
    }

    void removeMatchmaker(const std::string& ticket, std::function<void()> success, RtErrorCallback error) override {
        emptyReply([&](const std::string& cid) { return detail::rtMatchmakerRemove(cid, ticket); }, std::move(success),
                   std::move(error));
    }

    void joinMatchByToken(const std::string& token, std::function<void(const NMatch&)> success,
                          RtErrorCallback error) override {
        matchReply([&](const std::string& cid) { return detail::rtMatchJoinToken(cid, token); }, std::move(success),
                   std::move(error));
    }

    void joinMatch(const std::string& matchId, const NStringMap& metadata, std::function<void(const NMatch&)> success,
                   RtErrorCallback error) override {
        matchReply([&](const std::string& cid) { return detail::rtMatchJoinId(cid, matchId, metadata); },
                   std::move(success), std::move(error));
    }

    void createMatch(std::function<void(const NMatch&)> success, RtErrorCallback error) override {
        matchReply([](const std::string& cid) { return detail::rtMatchCreate(cid); }, std::move(success),
                   std::move(error));
    }

    void leaveMatch(const std::string& matchId, std::function<void()> success, RtErrorCallback error) override {
        emptyReply([&](const std::string& cid) { return detail::rtMatchLeave(cid, matchId); }, std::move(success),
                   std::move(error));
    }

    void sendMatchData(const std::string& matchId, std::int64_t opCode, const std::string& data,
                       const std::vector<NUserPresence>& presences) override {
        core_->sendMatchData(detail::rtMatchDataSend(matchId, opCode, data, presences, true));
    }

    void rpcPing(std::function<void()> success, RtErrorCallback error) override {
        RtCore* core = core_.get();
        core_->request([](const std::string& cid) { return detail::rtPing(cid); },
                       [core, success](const RtMessage& m) {
                           if (m.kind != RtMessage::Kind::Pong) return false;
                           if (success) core->queue(success);
                           return true;
                       },
                       std::move(error));
    }

private:
    void emptyReply(const std::function<std::string(const std::string&)>& build, std::function<void()> success,
                    RtErrorCallback error) {
        RtCore* core = core_.get();
        core_->request(build,
                       [core, success](const RtMessage& m) {
                           if (m.kind != RtMessage::Kind::Empty) return false;
                           if (success) core->queue(success);
                           return true;
                       },
                       std::move(error));
    }

    void matchReply(const std::function<std::string(const std::string&)>& build,
                    std::function<void(const NMatch&)> success, RtErrorCallback error) {
        RtCore* core = core_.get();
        core_->request(build,
                       [core, success](const RtMessage& m) {
                           if (m.kind != RtMessage::Kind::Match) return false;
                           if (success) core->queue([success, match = m.match] { success(match); });
                           return true;
                       },
                       std::move(error));
    }

    std::shared_ptr<RtCore> core_;
};

}  // namespace

NRtClientPtr makeRtClient(const NClientParameters& p) { return std::make_shared<RtClient>(p); }

}  // namespace Nakama
