/*
 * Forwards listener events to stored function objects, so an owner can handle single events
 * without deriving a class. Each setter moves its callback into a private member, which the
 * matching override calls if it is set. No lock guards the members, so the setters belong on the
 * thread that calls the realtime client's tick().
 */
#pragma once
// A listener made of settable callbacks for the events the game takes; an unset callback, and
// every other event, is ignored.
#include <functional>
#include <memory>

#include "nakama/NRtClientListenerInterface.h"

namespace Nakama {

class NRtDefaultClientListener : public NRtClientListenerInterface {
public:
    using ConnectCallback = std::function<void()>;
    using DisconnectCallback = std::function<void(const NRtClientDisconnectInfo&)>;
    using ErrorCallback = std::function<void(const NRtError&)>;
    using ChannelMessageCallback = std::function<void(const NChannelMessage&)>;
    using MatchmakerMatchedCallback = std::function<void(NMatchmakerMatchedPtr)>;
    using MatchDataCallback = std::function<void(const NMatchData&)>;
    using MatchPresenceCallback = std::function<void(const NMatchPresenceEvent&)>;

    // Setting again replaces the earlier callback, and passing nullptr switches the event off.
    void setConnectCallback(ConnectCallback cb) { connect_ = std::move(cb); }
    void setDisconnectCallback(DisconnectCallback cb) { disconnect_ = std::move(cb); }
    void setErrorCallback(ErrorCallback cb) { error_ = std::move(cb); }
    void setChannelMessageCallback(ChannelMessageCallback cb) { channelMessage_ = std::move(cb); }
    void setMatchmakerMatchedCallback(MatchmakerMatchedCallback cb) { matchmakerMatched_ = std::move(cb); }
    void setMatchDataCallback(MatchDataCallback cb) { matchData_ = std::move(cb); }
    void setMatchPresenceCallback(MatchPresenceCallback cb) { matchPresence_ = std::move(cb); }

    // The test is needed because calling an empty std::function throws std::bad_function_call.
    void onConnect() override { if (connect_) connect_(); }
    void onDisconnect(const NRtClientDisconnectInfo& i) override { if (disconnect_) disconnect_(i); }
    void onError(const NRtError& e) override { if (error_) error_(e); }
    void onChannelMessage(const NChannelMessage& m) override { if (channelMessage_) channelMessage_(m); }
    // The shared pointer lets a callback keep the record after it returns; events passed by
    // reference have to be copied for that.
    void onMatchmakerMatched(NMatchmakerMatchedPtr m) override { if (matchmakerMatched_) matchmakerMatched_(m); }
    void onMatchData(const NMatchData& d) override { if (matchData_) matchData_(d); }
    void onMatchPresence(const NMatchPresenceEvent& e) override { if (matchPresence_) matchPresence_(e); }

private:
    ConnectCallback connect_;
    DisconnectCallback disconnect_;
    // This is the alias declared in the class, taking NRtError; it hides the namespace's
    // ErrorCallback, which takes NError.
    ErrorCallback error_;
    ChannelMessageCallback channelMessage_;
    MatchmakerMatchedCallback matchmakerMatched_;
    MatchDataCallback matchData_;
    MatchPresenceCallback matchPresence_;
};

}  // namespace Nakama
