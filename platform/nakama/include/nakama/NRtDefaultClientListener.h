#pragma once
// A listener made of settable callbacks; an unset callback ignores its event.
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
    using ChannelPresenceCallback = std::function<void(const NChannelPresenceEvent&)>;
    using MatchmakerMatchedCallback = std::function<void(NMatchmakerMatchedPtr)>;
    using MatchDataCallback = std::function<void(const NMatchData&)>;
    using MatchPresenceCallback = std::function<void(const NMatchPresenceEvent&)>;
    using NotificationsCallback = std::function<void(const NNotificationList&)>;
    using StatusPresenceCallback = std::function<void(const NStatusPresenceEvent&)>;
    using StreamPresenceCallback = std::function<void(const NStreamPresenceEvent&)>;
    using StreamDataCallback = std::function<void(const NStreamData&)>;

    void setConnectCallback(ConnectCallback cb) { connect_ = std::move(cb); }
    void setDisconnectCallback(DisconnectCallback cb) { disconnect_ = std::move(cb); }
    void setErrorCallback(ErrorCallback cb) { error_ = std::move(cb); }
    void setChannelMessageCallback(ChannelMessageCallback cb) { channelMessage_ = std::move(cb); }
    void setChannelPresenceCallback(ChannelPresenceCallback cb) { channelPresence_ = std::move(cb); }
    void setMatchmakerMatchedCallback(MatchmakerMatchedCallback cb) { matchmakerMatched_ = std::move(cb); }
    void setMatchDataCallback(MatchDataCallback cb) { matchData_ = std::move(cb); }
    void setMatchPresenceCallback(MatchPresenceCallback cb) { matchPresence_ = std::move(cb); }
    void setNotificationCallback(NotificationsCallback cb) { notifications_ = std::move(cb); }
    void setStatusPresenceCallback(StatusPresenceCallback cb) { statusPresence_ = std::move(cb); }
    void setStreamPresenceCallback(StreamPresenceCallback cb) { streamPresence_ = std::move(cb); }
    void setStreamDataCallback(StreamDataCallback cb) { streamData_ = std::move(cb); }

    void onConnect() override { if (connect_) connect_(); }
    void onDisconnect(const NRtClientDisconnectInfo& i) override { if (disconnect_) disconnect_(i); }
    void onError(const NRtError& e) override { if (error_) error_(e); }
    void onChannelMessage(const NChannelMessage& m) override { if (channelMessage_) channelMessage_(m); }
    void onChannelPresence(const NChannelPresenceEvent& e) override { if (channelPresence_) channelPresence_(e); }
    void onMatchmakerMatched(NMatchmakerMatchedPtr m) override { if (matchmakerMatched_) matchmakerMatched_(m); }
    void onMatchData(const NMatchData& d) override { if (matchData_) matchData_(d); }
    void onMatchPresence(const NMatchPresenceEvent& e) override { if (matchPresence_) matchPresence_(e); }
    void onNotifications(const NNotificationList& n) override { if (notifications_) notifications_(n); }
    void onStatusPresence(const NStatusPresenceEvent& e) override { if (statusPresence_) statusPresence_(e); }
    void onStreamPresence(const NStreamPresenceEvent& e) override { if (streamPresence_) streamPresence_(e); }
    void onStreamData(const NStreamData& d) override { if (streamData_) streamData_(d); }

private:
    ConnectCallback connect_;
    DisconnectCallback disconnect_;
    ErrorCallback error_;
    ChannelMessageCallback channelMessage_;
    ChannelPresenceCallback channelPresence_;
    MatchmakerMatchedCallback matchmakerMatched_;
    MatchDataCallback matchData_;
    MatchPresenceCallback matchPresence_;
    NotificationsCallback notifications_;
    StatusPresenceCallback statusPresence_;
    StreamPresenceCallback streamPresence_;
    StreamDataCallback streamData_;
};

}  // namespace Nakama
