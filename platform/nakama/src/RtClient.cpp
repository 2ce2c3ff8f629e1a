// The realtime client: requests carry a cid and wait for the reply with that cid (or time out);
// pushed messages go to the listener. The socket lives on the client's I/O thread; the
// caller's thread posts requests to it and hears every outcome inside tick().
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

// How long a client that goes away waits for the frames already asked for (a leave, a close)
// to go out before it ends the connection anyway. The owner's thread waits this long at most.
constexpr int kLingerMs = 100;

// Runs in the constructor's initializer list because params_ is const. A port of zero or below
// becomes DEFAULT_PORT, so ioConnect can pass params_.port on without another check.
NClientParameters withPort(NClientParameters p) {
    if (p.port <= 0) p.port = DEFAULT_PORT;
    return p;
}

// Members are used by one thread each, as marked; `callbacks_` carries what the I/O side has
// to say to the owner's side, and IoThread::post carries requests the other way.
class RtCore : public net::WsEvents, public std::enable_shared_from_this<RtCore> {
public:
    explicit RtCore(const NClientParameters& p) : params_(withPort(p)) {}

    // close() returns at once when closed_ is already set, so an earlier explicit close and this
    // one do not clash.
    ~RtCore() override { close(); }

    // -----------------------------------------------------------------------------------
    // Owner's thread

    void tick() {
        auto keep = shared_from_this();  // a callback may drop the client
        // The predicate reads closed_ afresh, so a callback that closes the client in the middle
        // of a drain is noticed before further callbacks run.
        callbacks_.drain([this] { return !closed_; });
    }

    // Ends the client for good: closed_ is never reset, and later calls on this object return
    // without effect. It is set first so that nothing reached from here can enter a second time.
    // Requests still open are dropped without their success or error callback being called, and
    // the listener hears no onDisconnect.
    void close() {
        if (closed_) return;
        closed_ = true;
        listener_ = nullptr;
        waiting_.clear();
        callbacks_.clear();
        io_.stop(
            [this](std::function<void()> finished) {
                // Destroying the timers cancels their waits, so no time-out is reported while the
                // connection lingers.
                pending_.clear();
                // The connection calls `finished` once its frames are out. Without a connection
                // there is nothing to wait for, so it is called directly and the owner does not
                // sit through kLingerMs.
                if (conn_) conn_->linger(std::move(finished));
                else finished();
            },
            kLingerMs);
        // The I/O thread has ended: what it owned goes now, before its io_context.
        conn_.reset();
        pending_.clear();
        // The I/O side could still push callbacks between the first clear and the end of its
        // thread; this second clear drops those too.
        callbacks_.clear();
    }

    void setListener(NRtClientListenerInterface* l) { listener_ = l; }
    // Answers from view_, not from state_, which belongs to the I/O thread. An open socket
    // therefore shows here after tick() has delivered the report of it.
    bool isConnected() const { return view_ == State::Connected; }
    bool isConnecting() const { return view_ == State::Connecting; }

    // Starts an attempt and returns without a result: success comes as onConnect and refusal as
    // onError, both inside tick(). The refusals made here, before attempt_ is raised, leave view_
    // and a running connection as they are.
    void connect(const NSessionPtr& session, bool createStatus, NRtClientProtocol protocol) {
        if (closed_) return;
        if (protocol != NRtClientProtocol::Json)
            return notifyError(NRtErrorCode::CONNECT_ERROR,
                               "the Protobuf realtime format is not supported by this client; use Json");
        if (!session) return notifyError(NRtErrorCode::CONNECT_ERROR, "no session");
        std::string target = "/ws?lang=en&status=" + std::string(createStatus ? "true" : "false") +
                             "&format=json&token=" + detail::urlEncode(session->getAuthToken());
        // The number travels with the request to ioConnect and comes back in report(), which uses
        // it to tell whether a reported state is older than the owner's latest connect().
        std::uint64_t attempt = ++attempt_;
        // A client that is already connected keeps showing Connected, because ioConnect will
        // refuse the second attempt and leave the open socket alone.
        if (view_ == State::Disconnected) view_ = State::Connecting;
        // Capturing a plain `this` relies on close() ending the I/O thread before the members are
        // destroyed. The same holds for the other posted lambdas.
        io_.post([this, attempt, target = std::move(target)]() mutable { ioConnect(attempt, std::move(target)); });
    }

    void disconnect() {
        // With attempt_ at 0 there has been no connection to end, so nothing is posted.
        if (closed_ || attempt_ == 0) return;
        io_.post([this] { ioDisconnect(); });
    }

    // A request with a cid; `onReply` gets the reply envelope (never an error one) and returns
    // false when it is not the expected kind.
    void request(const std::function<std::string(const std::string& cid)>& build,
                 std::function<bool(const RtMessage&)> onReply, RtErrorCallback error) {
        // After close() a request vanishes silently; neither of its callbacks is called.
        if (closed_) return;
        // Cids run "1", "2", "3" and are not reused when the socket reconnects, so a late reply
        // cannot be taken for the answer to a newer request.
        std::string cid = std::to_string(++nextCid_);
        std::string text = build(cid);
        // Checked before anything is registered, so a refused request leaves no entry in waiting_
        // and starts no timer. A text of exactly the limit passes.
        if (text.size() > MAX_REALTIME_MESSAGE_BYTES)
            return failRequest(std::move(error), NRtErrorCode::MESSAGE_TOO_LARGE, tooLarge(text));
        // The callbacks stay here on the owner's side; only the cid and the text cross to the I/O
        // thread. The two halves meet again in deliver(), which looks the cid up.
        waiting_[cid] = Waiting{std::move(onReply), std::move(error)};
        io_.post([this, cid, text = std::move(text)]() mutable { ioRequest(cid, std::move(text)); });
    }

    // Match data carries no cid and gets no reply, so there is no callback to fail. An oversized
    // or unsendable message is reported to the listener's onError instead.
    void sendMatchData(std::string text) {
        if (closed_) return;
        if (text.size() > MAX_REALTIME_MESSAGE_BYTES)
            return notifyError(NRtErrorCode::MESSAGE_TOO_LARGE, "match data not sent: " + tooLarge(text));
        io_.post([this, text = std::move(text)]() mutable { ioSendMatchData(std::move(text)); });
    }

    // Lets RtClient refuse bad arguments before a frame is built. The error is queued, so the
    // caller hears it inside tick() and not during its own call.
    void reject(RtErrorCallback error, std::string message) {
        if (!closed_) failRequest(std::move(error), NRtErrorCode::INVALID_ARGUMENT, std::move(message));
    }

    // -----------------------------------------------------------------------------------
    // I/O thread: net::WsEvents

    void wsOpen() override {
        // Must be set before report(), which copies state_ into the queued callback; the other way
        // round isConnected() would stay false after onConnect.
        state_ = State::Connected;
        report([](NRtClientListenerInterface& l) { l.onConnect(); });
    }

    void wsMessage(std::string text) override {
        RtMessage m;
        std::string why;
        // A text that cannot be parsed has no usable cid, so it goes to the listener. The
        // connection stays up, and a request it may have been meant for runs into its time-out.
        if (!detail::parseRtMessage(text, m, why))
            return reportError(NRtErrorCode::TRANSPORT_ERROR, "unreadable message from the server: " + why);
        if (m.cid) {
            // Not waited for: a reply that came after its time-out.
            if (pending_.erase(*m.cid) == 0) return;
            // The cid is copied out first because m, which holds the original, is moved into the
            // closure on the next line. deliver() then gets a pointer to the closure's own
            // message, valid for that call.
            std::string cid = *m.cid;
            callbacks_.push([this, cid, m = std::move(m)] { deliver(cid, &m, nullptr); });
            return;
        }
        dispatchPush(std::move(m));
    }

    // The open requests are failed before the disconnect is reported, so their errors are queued
    // ahead of onDisconnect. Dropping conn_ and resetting state_ lets a later connect() start
    // afresh.
    void wsClosed(std::uint16_t code, std::string reason, bool remote) override {
        state_ = State::Disconnected;
        conn_.reset();
        failPending("the connection closed before the reply");
        report([info = NRtClientDisconnectInfo{code, std::move(reason), remote}](NRtClientListenerInterface& l) {
            l.onDisconnect(info);
        });
    }

    // An attempt that never opened ends in onError with CONNECT_ERROR, not in onDisconnect. The
    // report carries Disconnected, which takes isConnecting() back to false.
    void wsFailed(std::string message) override {
        state_ = State::Disconnected;
        conn_.reset();
        failPending("the connection could not be opened");
        reportError(NRtErrorCode::CONNECT_ERROR, std::move(message));
    }

private:
    // Used twice: state_ is what the I/O thread knows now, view_ is what the owner has been told
    // so far.
    enum class State { Disconnected, Connecting, Connected };

    struct Waiting {
        std::function<bool(const RtMessage&)> onReply;
        RtErrorCallback error;
    };

    static std::string tooLarge(const std::string& text) {
        return "the message is " + std::to_string(text.size()) + " bytes, over the server's limit of " +
               std::to_string(MAX_REALTIME_MESSAGE_BYTES) + " bytes";
    }

    // -----------------------------------------------------------------------------------
    // Owner's thread

    void failRequest(RtErrorCallback error, NRtErrorCode code, std::string message) {
        // A caller that gave no error callback is not told of the failure at all; it is not passed
        // on to the listener.
        if (!error) return;
        callbacks_.push([error = std::move(error), e = NRtError{code, std::move(message), {}}] { error(e); });
    }

    void notifyError(NRtErrorCode code, std::string message) {
        // Unlike report() this leaves view_ alone, since an error found on the owner's thread says
        // nothing about the socket. listener_ is read at delivery, so a listener replaced in the
        // meantime is not called.
        callbacks_.push([this, e = NRtError{code, std::move(message), {}}] {
            if (listener_) listener_->onError(e);
        });
    }

    // The outcome of request `cid`: its reply envelope or a failure.
    void deliver(const std::string& cid, const RtMessage* reply, const NRtError* failure) {
        // Either `reply` or `failure` is set, never both. A missing entry means the request has
        // been settled or dropped, and the outcome is ignored.
        auto it = waiting_.find(cid);
        if (it == waiting_.end()) return;
        // Taken out of the map before a callback runs, because that callback may send a new
        // request or close the client, and both change waiting_.
        Waiting w = std::move(it->second);
        waiting_.erase(it);
        if (!reply) {
            if (w.error) w.error(*failure);
            return;
        }
        // An error envelope that carries a cid goes to that request's own error callback; one
        // without a cid reaches the listener through dispatchPush.
        if (reply->kind == RtMessage::Kind::Error) {
            if (w.error) w.error(reply->error);
            return;
        }
        // onReply runs even when there is no error callback. Its false return is the sign of a
        // wrong kind of envelope, for example a Match where an Empty was due.
        if (!w.onReply(*reply) && w.error)
            w.error(NRtError{NRtErrorCode::TRANSPORT_ERROR, "unexpected reply from the server", {}});
    }

    // -----------------------------------------------------------------------------------
    // I/O thread

    void ioConnect(std::uint64_t attempt, std::string target) {
        // Recorded before any check, so that even a refusal carries the new number and corrects
        // view_. If the TLS context cannot be made, the report says Disconnected for this attempt
        // and isConnecting() turns false.
        ioAttempt_ = attempt;
        if (state_ != State::Disconnected)
            return reportError(NRtErrorCode::CONNECT_ERROR, "already connected or connecting");
        // Made on the first TLS connection and kept for later ones. Without ssl it stays null, and
        // startWebSocket is given a null pointer.
        if (params_.ssl && !tls_) {
            std::string why;
            tls_ = net::makeSslContext(params_, why);
            if (!tls_) return reportError(NRtErrorCode::CONNECT_ERROR, why);
        }
        state_ = State::Connecting;
        conn_ = net::startWebSocket(io_.io(), tls_.get(), params_, params_.port, std::move(target), this);
    }

    void ioDisconnect() {
        if (!conn_) return;
        // The socket is not open yet, so there is nothing to close in an orderly way. The attempt
        // is detached and dropped, and this branch does itself what wsClosed does for an open
        // connection.
        if (state_ == State::Connecting) {
            conn_->detach();
            conn_.reset();
            state_ = State::Disconnected;
            failPending("disconnected");
            report([](NRtClientListenerInterface& l) {
                l.onDisconnect({NRtClientDisconnectInfo::NORMAL_CLOSURE, "disconnected before the connection opened",
                                false});
            });
            return;
        }
        // state_ stays Connected until wsClosed arrives, so a connect() handled before that is
        // refused as already connected.
        conn_->close();
    }

    void ioRequest(const std::string& cid, std::string text) {
        // Fails at once instead of holding the request back until a connection opens; requests are
        // not queued across connects.
        if (state_ != State::Connected) return ioFail(cid, NRtErrorCode::CONNECT_ERROR, "not connected");
        auto timer =
            std::make_unique<boost::asio::steady_timer>(io_.io(), std::chrono::milliseconds(params_.requestTimeoutMs));
        timer->async_wait([this, cid](const boost::system::error_code& ec) {
            // Whoever removes the cid from pending_ settles the request: the reply, this time-out
            // or failPending. `ec` is set when the timer was cancelled; an erase count of 0 means
            // that a reply got in after the timer had expired but before this handler ran.
            if (ec || pending_.erase(cid) == 0) return;
            ioFail(cid, NRtErrorCode::TIMEOUT, "no reply from the server in time");
        });
        pending_[cid] = std::move(timer);
        conn_->send(std::move(text));
    }

    void ioSendMatchData(std::string text) {
        if (state_ != State::Connected)
            return reportError(NRtErrorCode::CONNECT_ERROR, "match data not sent: not connected");
        conn_->send(std::move(text));
    }

    void ioFail(const std::string& cid, NRtErrorCode code, std::string message) {
        callbacks_.push([this, cid, e = NRtError{code, std::move(message), {}}] { deliver(cid, nullptr, &e); });
    }

    void failPending(const std::string& why) {
        // A moved-from map is valid but its content is unspecified, hence the clear(). The timers
        // die with the local map, which cancels their waits. The failures are queued in the text
        // order of the cids, so "10" comes before "2".
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& entry : pending) ioFail(entry.first, NRtErrorCode::TRANSPORT_ERROR, why);
    }

    // A listener call for the owner's thread. It carries the connection state the I/O side has
    // reached, which isConnected() shows from then on, unless the owner has asked for a newer
    // connection that the I/O side had not seen yet.
    void report(std::function<void(NRtClientListenerInterface&)> call) {
        callbacks_.push([this, attempt = ioAttempt_, state = state_, call = std::move(call)] {
            // Suppose attempt 1 fails while the owner has already called connect() again, so
            // attempt_ is 2. The report (1, Disconnected) still reaches the listener, but view_
            // stays Connecting until a report with number 2 arrives.
            if (attempt == attempt_) view_ = state;
            if (listener_) call(*listener_);
        });
    }

    void reportError(NRtErrorCode code, std::string message) {
        report([e = NRtError{code, std::move(message), {}}](NRtClientListenerInterface& l) { l.onError(e); });
    }

    // Handles envelopes without a cid. Each payload is moved into its closure, because the
    // listener runs later on the other thread, when `m` is gone.
    void dispatchPush(RtMessage m) {
        using K = RtMessage::Kind;
        using L = NRtClientListenerInterface;
        switch (m.kind) {
            case K::Error:
                return report([v = std::move(m.error)](L& l) { l.onError(v); });
            case K::MatchmakerMatched:
                return report([v = std::move(m.matched)](L& l) { l.onMatchmakerMatched(v); });
            case K::MatchData:
                return report([v = std::move(m.matchData)](L& l) { l.onMatchData(v); });
            case K::MatchPresence:
                return report([v = std::move(m.matchPresence)](L& l) { l.onMatchPresence(v); });
            case K::ChannelMessage:
                return report([v = std::move(m.channelMessage)](L& l) { l.onChannelMessage(v); });
            case K::ChannelPresence:
                return report([v = std::move(m.channelPresence)](L& l) { l.onChannelPresence(v); });
            case K::Notifications:
                return report([v = std::move(m.notifications)](L& l) { l.onNotifications(v); });
            case K::StatusPresence:
                return report([v = std::move(m.statusPresence)](L& l) { l.onStatusPresence(v); });
            case K::StreamPresence:
                return report([v = std::move(m.streamPresence)](L& l) { l.onStreamPresence(v); });
            case K::StreamData:
                return report([v = std::move(m.streamData)](L& l) { l.onStreamData(v); });
            default:
                return;  // pongs, empty envelopes and members this client does not use
        }
    }

    const NClientParameters params_;  // both threads; never changed

    // I/O thread. The TLS context outlives the io_context, whose abandoned handlers may still
    // hold streams made from it.
    std::unique_ptr<boost::asio::ssl::context> tls_;
    net::IoThread io_;
    // Null except while a connection is opening or open.
    std::shared_ptr<net::WsConnection> conn_;
    State state_ = State::Disconnected;
    // An entry means that the request was sent and is not yet settled on this side.
    std::map<std::string, std::unique_ptr<boost::asio::steady_timer>> pending_;  // cid -> its time-out
    std::uint64_t ioAttempt_ = 0;

    // Owner's thread.
    NRtClientListenerInterface* listener_ = nullptr;
    State view_ = State::Disconnected;  // as far as the delivered callbacks tell
    std::uint64_t attempt_ = 0;         // connect() calls so far
    std::uint64_t nextCid_ = 0;
    // cid -> callbacks. An entry leaves in deliver() or close(), so a request whose outcome is
    // queued but not yet delivered is still here.
    std::map<std::string, Waiting> waiting_;
    bool closed_ = false;

    CallbackQueue callbacks_;
};

// Turns the public calls into envelopes and checks the kind of each reply; connection state,
// time-outs and threads are RtCore's business.
class RtClient final : public NRtClientInterface {
public:
    explicit RtClient(const NClientParameters& p) : core_(std::make_shared<RtCore>(p)) {}
    // Closes explicitly, since a tick() in progress may still hold the core, and its destructor
    // would then run too late to stop the remaining callbacks.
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
                return core_->reject(std::move(error),
                                     "numeric matchmaker property \"" + name + "\" is not a finite number");
        // The builder may capture the arguments by reference because request() calls it before
        // returning. The reply lambda runs later and has to own what it uses.
        core_->request(
            [&](const std::string& cid) {
                return detail::rtMatchmakerAdd(cid, minCount, maxCount, query, stringProperties, numericProperties);
            },
            [success = std::move(success)](const RtMessage& m) {
                if (m.kind != RtMessage::Kind::MatchmakerTicket) return false;
                // An empty success callback is allowed; the reply still counts as the expected
                // one.
                if (success) success(m.ticket);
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
        // Takes no callbacks: trouble with this message shows up in the listener's onError.
        core_->sendMatchData(detail::rtMatchDataSend(matchId, opCode, data, presences, true));
    }

    // Needs its own check because the answer is a Pong envelope, which emptyReply would reject as
    // unexpected.
    void rpcPing(std::function<void()> success, RtErrorCallback error) override {
        core_->request([](const std::string& cid) { return detail::rtPing(cid); },
                       [success = std::move(success)](const RtMessage& m) {
                           if (m.kind != RtMessage::Kind::Pong) return false;
                           if (success) success();
                           return true;
                       },
                       std::move(error));
    }

private:
    // For requests whose answer is an envelope with nothing in it; removeMatchmaker and leaveMatch
    // use it.
    void emptyReply(const std::function<std::string(const std::string&)>& build, std::function<void()> success,
                    RtErrorCallback error) {
        core_->request(build,
                       [success = std::move(success)](const RtMessage& m) {
                           if (m.kind != RtMessage::Kind::Empty) return false;
                           if (success) success();
                           return true;
                       },
                       std::move(error));
    }

    // Shared by creating a match and both ways of joining one, as all three are answered with a
    // Match envelope.
    void matchReply(const std::function<std::string(const std::string&)>& build,
                    std::function<void(const NMatch&)> success, RtErrorCallback error) {
        core_->request(build,
                       [success = std::move(success)](const RtMessage& m) {
                           if (m.kind != RtMessage::Kind::Match) return false;
                           // The match belongs to the queued reply, so a callback that wants to
                           // keep it must copy it.
                           if (success) success(m.match);
                           return true;
                       },
                       std::move(error));
    }

    // Shared so that tick() can keep the core alive when a callback destroys this object.
    std::shared_ptr<RtCore> core_;
};

}  // namespace

// Opens no connection; that waits for connect().
NRtClientPtr makeRtClient(const NClientParameters& p) { return std::make_shared<RtClient>(p); }

}  // namespace Nakama
