#pragma once
// Pieces shared by the REST client, the realtime client and the transports. The transports
// (startHttp, startWebSocket and what they return) live on a client's I/O thread: they are
// created, called and report only there.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include "nakama/NSessionInterface.h"
#include "nakama/NTypes.h"

namespace Nakama {

NSessionPtr makeSession(const std::string& token, const std::string& refreshToken, bool created);

namespace net {

// TLS client context that verifies the peer and its host name. It trusts the system store
// plus `p.caFile`, or `p.caFile` alone when `p.caFileOnly` is set or the system has no store;
// null with a reason when it cannot be set up (no usable trust at all, unreadable file).
std::unique_ptr<boost::asio::ssl::context> makeSslContext(const NClientParameters& p, std::string& why);

// Names the server in the TLS hello (SNI), so a host serving several names shows the right
// certificate; false when OpenSSL refuses the name. OpenSSL's own macro for it hides a C cast.
bool setServerName(SSL* ssl, const std::string& host);

// Whether OpenSSL's default certificate file or folder (or SSL_CERT_FILE / SSL_CERT_DIR) holds
// anything: a phone has no such store, and a bundle must stand in for it.
bool systemCertificateStoreExists();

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
// handler run by the io_context, never from inside startHttp.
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
    // Forgets the event sink like detach(), but first lets the frames already asked for (and
    // a close already begun) go out; `done` is called once the socket is shut. The caller
    // bounds the wait (IoThread::stop).
    virtual void linger(std::function<void()> done) = 0;
};

std::shared_ptr<WsConnection> startWebSocket(boost::asio::io_context& io, boost::asio::ssl::context* tls,
                                             const NClientParameters& p, int port, std::string target,
                                             WsEvents* events);

// Readable text of a TLS failure (certificate verification, handshake).
std::string describeTlsError(const boost::system::error_code& ec);

// One client's io_context and the thread that runs it. Everything that touches sockets,
// timers and the resolver runs there; the owner's thread only posts work to it. The thread
// starts with the first post and ends in stop().
class IoThread {
public:
    IoThread();
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    boost::asio::io_context& io() { return io_; }

    // Runs `f` on the I/O thread, in posting order.
    void post(std::function<void()> f);

    // Runs `last` on the I/O thread and stops once it calls its argument (at once or from a
    // later handler), or after `lingerMs` at the latest; then joins the thread. Handlers still
    // waiting are never run: they are destroyed with the io_context. Called from the owner's
    // thread; later calls do nothing.
    void stop(std::function<void(std::function<void()> finished)> last, int lingerMs);

private:
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::thread thread_;
    bool started_ = false;
    bool stopped_ = false;
};

}  // namespace net

// The hand-over from the I/O thread to the owner's thread: what the I/O side learnt, as
// closures that run on the owner's thread inside tick(). The only state the two threads share.
class CallbackQueue {
public:
    // From either thread.
    void push(std::function<void()> f) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(f));
    }
    // Owner's thread: runs what was queued before the call, while `alive()`; closures queued
    // meanwhile wait for the next drain, so a callback that keeps failing cannot hold up the
    // caller. No lock is held while a closure runs, so it may push, clear or drop its client.
    template <typename Alive>
    void drain(Alive alive) {
        std::size_t n;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            n = queue_.size();
        }
        for (; n > 0 && alive(); --n) {
            std::function<void()> f;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (queue_.empty()) return;
                f = std::move(queue_.front());
                queue_.pop_front();
            }
            f();
        }
    }
    // Owner's thread. The closures are destroyed outside the lock.
    void clear() {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dropped.swap(queue_);
        }
    }
    bool empty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace Nakama
