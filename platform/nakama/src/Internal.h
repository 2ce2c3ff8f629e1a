#pragma once
// Pieces shared by the REST client, the realtime client and the transports.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include "nakama/NSessionInterface.h"
#include "nakama/NTypes.h"

namespace Nakama {

NSessionPtr makeSession(const std::string& token, const std::string& refreshToken, bool created);

namespace net {

// TLS client context that verifies the peer against the system store (and the optional extra
// CA file); null with a reason when it cannot be set up.
std::unique_ptr<boost::asio::ssl::context> makeSslContext(const NClientParameters& p, std::string& why);

struct HttpResult {
    bool transportOk = false;
    NError error;  // set when !transportOk
    int status = 0;
    std::string body;
};

class Cancelable {
public:
    virtual ~Cancelable() = default;
    // Ends the operation at once; its completion is never reported.
    virtual void cancel() = 0;
    virtual bool finished() const = 0;
};

enum class HttpMethod { Get, Post, Put };

// One HTTP/1.1 request on a fresh connection, bounded by the connect and request time-outs
// and by the response size limit. `done` is called exactly once unless cancelled, from a
// handler run by the io_context.
std::shared_ptr<Cancelable> startHttp(boost::asio::io_context& io, boost::asio::ssl::context* tls,
                                      const NClientParameters& p, int port, HttpMethod method,
                                      std::string target, std::string authorization, std::string body,
                                      std::function<void(HttpResult)> done);

class WsEvents {
public:
    virtual ~WsEvents() = default;
    virtual void wsOpen() = 0;
    virtual void wsMessage(std::string text) = 0;
    // The open socket closed; `remote` when the server or the network ended it.
    virtual void wsClosed(std::uint16_t code, std::string reason, bool remote) = 0;
    // The socket could not be opened.
    virtual void wsFailed(std::string message) = 0;
};

class WsConnection {
public:
    virtual ~WsConnection() = default;
    virtual void send(std::string text) = 0;
    virtual void close() = 0;
    // Forgets the event sink: nothing is reported any more, the socket is shut.
    virtual void detach() = 0;
};

std::shared_ptr<WsConnection> startWebSocket(boost::asio::io_context& io, boost::asio::ssl::context* tls,
                                             const NClientParameters& p, int port, std::string target,
                                             WsEvents* events);

// Readable text of a TLS failure (certificate verification, handshake).
std::string describeTlsError(const boost::system::error_code& ec);

// Runs ready handlers without blocking; an io_context that ran out of work is restarted.
void pollOnce(boost::asio::io_context& io);

}  // namespace net

// User callbacks waiting for the next tick(), so that none runs inside an I/O handler.
class CallbackQueue {
public:
    void push(std::function<void()> f) { queue_.push_back(std::move(f)); }
    // Runs what was queued before the call, while `alive()`; callbacks queued meanwhile wait
    // for the next drain, so a callback that keeps failing cannot hold up the caller.
    template <typename Alive>
    void drain(Alive alive) {
        for (std::size_t n = queue_.size(); n > 0 && !queue_.empty() && alive(); --n) {
            auto f = std::move(queue_.front());
            queue_.pop_front();
            f();
        }
    }
    void clear() { queue_.clear(); }
    bool empty() const { return queue_.empty(); }

private:
    std::deque<std::function<void()>> queue_;
};

}  // namespace Nakama
