#pragma once
// Receiver of what the realtime connection reports. Every call comes from inside the
// realtime client's tick(), never from its I/O thread.
#include "nakama/NTypes.h"

namespace Nakama {

class NRtClientListenerInterface {
public:
    virtual ~NRtClientListenerInterface() = default;

    virtual void onConnect() {}
    virtual void onDisconnect(const NRtClientDisconnectInfo&) {}
    virtual void onError(const NRtError&) {}
    virtual void onChannelMessage(const NChannelMessage&) {}
    virtual void onChannelPresence(const NChannelPresenceEvent&) {}
    virtual void onMatchmakerMatched(NMatchmakerMatchedPtr) {}
    virtual void onMatchData(const NMatchData&) {}
    virtual void onMatchPresence(const NMatchPresenceEvent&) {}
    virtual void onNotifications(const NNotificationList&) {}
    virtual void onStatusPresence(const NStatusPresenceEvent&) {}
    virtual void onStreamPresence(const NStreamPresenceEvent&) {}
    virtual void onStreamData(const NStreamData&) {}
};

}  // namespace Nakama
