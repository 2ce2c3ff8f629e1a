#pragma once
// The REST side of the game server: authentication, account and storage. Requests run on the
// client's own I/O thread (started by the first request, joined when the client is dropped);
// every answer is delivered to its callback only from inside tick(), on the thread that calls
// tick(), which is also the one thread that calls the client's other functions.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nakama/NRtClientInterface.h"
#include "nakama/NSessionInterface.h"
#include "nakama/NTypes.h"

namespace Nakama {

class NClientInterface {
public:
    virtual ~NClientInterface() = default;

    // Drops every pending request without calling its callbacks.
    virtual void disconnect() = 0;
    // Delivers the callbacks of the answers that have arrived since the last tick().
    virtual void tick() = 0;

    virtual void authenticateDevice(const std::string& id, const std::optional<std::string>& username,
                                    const std::optional<bool>& create, const NStringMap& vars,
                                    std::function<void(NSessionPtr)> success,
                                    ErrorCallback error) = 0;

    // A new session token from the session's refresh token; the refresh token is kept.
    virtual void authenticateRefresh(NSessionPtr session, const NStringMap& vars,
                                     std::function<void(NSessionPtr)> success, ErrorCallback error) = 0;

    virtual void updateAccount(NSessionPtr session, const std::optional<std::string>& username,
                               const std::optional<std::string>& displayName,
                               const std::optional<std::string>& avatarUrl,
                               const std::optional<std::string>& langTag,
                               const std::optional<std::string>& location,
                               const std::optional<std::string>& timezone, std::function<void()> success,
                               ErrorCallback error) = 0;

    virtual void readStorageObjects(NSessionPtr session, const std::vector<NReadStorageObjectId>& objectIds,
                                    std::function<void(const NStorageObjectList&)> success,
                                    ErrorCallback error) = 0;

    virtual void writeStorageObjects(NSessionPtr session, const std::vector<NStorageObjectWrite>& objects,
                                     std::function<void(const NStorageObjectAcks&)> success,
                                     ErrorCallback error) = 0;

    // A realtime client for the same server; port -1 means the client's own port.
    virtual NRtClientPtr createRtClient(int port = -1) = 0;

    virtual const NClientParameters& getParameters() const = 0;
};

using NClientPtr = std::shared_ptr<NClientInterface>;

}  // namespace Nakama
