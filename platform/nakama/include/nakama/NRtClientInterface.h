#pragma once
// The realtime connection (WebSocket "/ws", JSON format). The socket lives on the client's own
// I/O thread, which reads, writes and answers the server's pings whether or not tick() is
// called, so a paused game keeps its connection. Every callback and listener call happens
// inside tick(), on the thread that calls tick() and the client's other functions; requests
// may be made from inside any callback. Dropping the client joins its thread; nothing is
// called after that.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nakama/NRtClientListenerInterface.h"
#include "nakama/NSessionInterface.h"
#include "nakama/NTypes.h"

namespace Nakama {

class NRtClientInterface {
public:
    virtual ~NRtClientInterface() = default;

    // Delivers what has arrived since the last tick(): replies, pushes, connection changes.
    virtual void tick() = 0;
    // Not owned; it must outlive the realtime client or be replaced first.
    virtual void setListener(NRtClientListenerInterface* listener) = 0;

    // Opens the socket; the listener hears onConnect, or onError when it cannot be opened.
    // Only the JSON protocol is spoken: Protobuf is refused with an onError.
    virtual void connect(NSessionPtr session, bool createStatus,
                         NRtClientProtocol protocol = NRtClientProtocol::Json) = 0;
    // Closes the socket; the listener hears onDisconnect once it is closed.
    virtual void disconnect() = 0;
    // The connection as the callbacks delivered so far tell it: true from onConnect on.
    virtual bool isConnected() const = 0;
    virtual bool isConnecting() const = 0;

    virtual void addMatchmaker(std::int32_t minCount, std::int32_t maxCount, const std::string& query,
                               const NStringMap& stringProperties, const NStringDoubleMap& numericProperties,
                               std::function<void(const NMatchmakerTicket&)> success,
                               RtErrorCallback error) = 0;
    virtual void removeMatchmaker(const std::string& ticket, std::function<void()> success,
                                  RtErrorCallback error) = 0;
    virtual void joinMatchByToken(const std::string& token, std::function<void(const NMatch&)> success,
                                  RtErrorCallback error) = 0;
    virtual void joinMatch(const std::string& matchId, const NStringMap& metadata,
                           std::function<void(const NMatch&)> success, RtErrorCallback error) = 0;
    virtual void createMatch(std::function<void(const NMatch&)> success, RtErrorCallback error) = 0;
    virtual void leaveMatch(const std::string& matchId, std::function<void()> success,
                            RtErrorCallback error) = 0;
    // Reliable match message to the given presences, or to all others when empty. The server
    // sends no answer; a message too large for the server is refused with onError.
    virtual void sendMatchData(const std::string& matchId, std::int64_t opCode, const std::string& data,
                               const std::vector<NUserPresence>& presences = {}) = 0;
    // Envelope ping; the server's WebSocket pings are answered without it.
    virtual void rpcPing(std::function<void()> success, RtErrorCallback error) = 0;
};

using NRtClientPtr = std::shared_ptr<NRtClientInterface>;

}  // namespace Nakama
