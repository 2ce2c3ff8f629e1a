// HTTP requests on Beast: resolve, connect, optional TLS, write, read, each step bounded by a
// time-out so that an unreachable or silent server ends in an error, never a hang.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/err.h>
#include <openssl/x509.h>

#include "Internal.h"

namespace Nakama::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// OpenSSL reads these variables in place of its built-in locations, and so does this check.
std::string locationOf(const char* variable, const char* builtIn) {
    // A variable that is set but empty still replaces the built-in location.
    const char* v = std::getenv(variable);
    return v ? v : builtIn;
}

bool hasNonEmptyFile(const std::string& path) {
    // The error_code overloads report a missing or unreadable path through ec instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0;
}

// A folder list as OpenSSL takes it (separated by ':'), any of them holding an entry.
bool hasNonEmptyFolder(const std::string& list) {
    std::size_t start = 0;
    // The comparison includes the end, and the step past a separator ends the loop: for "/a:/b"
    // start goes 0, 3, 6. Empty parts are skipped.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        std::error_code ec;
        if (!dir.empty() && std::filesystem::is_directory(dir, ec) &&
            std::filesystem::directory_iterator(dir, ec) != std::filesystem::directory_iterator())
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

// OpenSSL itself names the variables and the default paths, so the places looked at follow the
// linked library. Either a certificate file or a folder with an entry is enough.
bool systemCertificateStoreExists() {
    return hasNonEmptyFile(locationOf(X509_get_default_cert_file_env(), X509_get_default_cert_file())) ||
           hasNonEmptyFolder(locationOf(X509_get_default_cert_dir_env(), X509_get_default_cert_dir()));
}

// Spells out what OpenSSL's macro SSL_set_tlsext_host_name does. SSL_ctrl takes a mutable pointer,
// hence the cast. Must be called before the handshake, as the name travels in the client's first
// message.
bool setServerName(SSL* ssl, const std::string& host) {
    return SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                    const_cast<char*>(host.c_str())) == 1;
}

// Decides which certificates are trusted: with caFileOnly just the given file, otherwise the
// system's store plus the file if there is one. When that leaves no source, or one fails to load,
// the result is null and why holds the reason.
std::unique_ptr<asio::ssl::context> makeSslContext(const NClientParameters& p, std::string& why) {
    auto ctx = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    error_code ec;
    // With these versions ruled out, TLS 1.2 is the lowest that can be agreed on.
    ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                         asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                         asio::ssl::context::no_tlsv1_1,
                     ec);
    const bool bundle = !p.caFile.empty();
    // Stops here, so that a demand for the given file alone never falls back to the system's
    // store.
    if (p.caFileOnly && !bundle) {
        why = "only a CA file is to be trusted, but none is given";
        return nullptr;
    }
    // The store is looked for first because OpenSSL reports success for default paths even when
    // nothing is there; every handshake would then fail with a less helpful message.
    if (!p.caFileOnly && systemCertificateStoreExists()) {
        ctx->set_default_verify_paths(ec);
        if (ec) {
            why = "cannot load the system's certificate store: " + ec.message();
            return nullptr;
        }
    } else if (!bundle) {
        why = "no trusted certificates: this system has no certificate store and no CA file is given";
        return nullptr;
    }
    if (bundle) {
        // Adds to whatever was loaded above and doesn't replace it.
        ctx->load_verify_file(p.caFile, ec);
        if (ec) {
            why = "cannot load the certificate file " + p.caFile + ": " + describeTlsError(ec);
            return nullptr;
        }
    }
    // Without this the client would accept any certificate. It covers the chain only; the host
    // name is checked in handshake().
    ctx->set_verify_mode(asio::ssl::verify_peer);
    return ctx;
}

// Asio's text for an OpenSSL error can be empty or just "unknown error"; the text from OpenSSL,
// which includes the error code, then takes its place. Errors of other categories keep their own
// message.
std::string describeTlsError(const error_code& ec) {
    std::string m = ec.message();
    if (ec.category() == asio::error::get_ssl_category()) {
        char buf[256];
        ERR_error_string_n(static_cast<unsigned long>(ec.value()), buf, sizeof buf);
        if (m.empty() || m == "unknown error") m = buf;
    }
    return m;
}

namespace {

// One request on its own connection, with the plain or the TLS stream as Stream. Control runs from
// start() through onResolve(), onConnect(), handshake(), send(), read() and onRead() to finish().
// Each pending network step holds a shared_ptr to the operation, which keeps it alive. finished_
// is set once, and every handler tests it, so the completion callback is called at most once.
template <typename Stream>
class HttpOp : public Cancelable, public std::enable_shared_from_this<HttpOp<Stream>> {
public:
    // The trailing arguments build the stream: the io_context alone for TCP, the io_context and
    // the TLS context for TLS.
    template <typename... StreamArgs>
    HttpOp(asio::io_context& io, const NClientParameters& p, int port, std::function<void(HttpResult)> done,
           StreamArgs&&... args)
        : resolver_(io),
          timer_(io),
          stream_(std::forward<StreamArgs>(args)...),
          host_(p.host),
          port_(port),
          connectTimeout_(p.connectTimeoutMs),
          requestTimeout_(p.requestTimeoutMs),
          maxBytes_(p.maxResponseBytes),
          done_(std::move(done)) {}

    // Separate from the constructor because shared_from_this() works only once a shared_ptr owns
    // the object.
    void start(http::verb verb, std::string target, std::string authorization, std::string body) {
        req_.method(verb);
        req_.target(target);
        req_.version(11);
        req_.set(http::field::host, host_ + ":" + std::to_string(port_));
        req_.set(http::field::user_agent, "tintfeud-nakama/1.0");
        req_.set(http::field::accept, "application/json");
        req_.set(http::field::content_type, "application/json");
        // A connection is used for one request and closed by shut(), so the server is told not to
        // keep it open.
        req_.set(http::field::connection, "close");
        if (!authorization.empty()) req_.set(http::field::authorization, authorization);
        req_.body() = std::move(body);
        // Sets Content-Length from the body, so it has to follow the body's assignment.
        req_.prepare_payload();

        phase_ = "resolving " + host_;
        // This one limit covers resolving, connecting and the TLS handshake together; the timer
        // isn't set again until send().
        arm(connectTimeout_);
        auto self = this->shared_from_this();
        resolver_.async_resolve(host_, std::to_string(port_),
                                [self](const error_code& ec, tcp::resolver::results_type results) {
                                    self->onResolve(ec, std::move(results));
                                });
    }

    // Unlike fail(), this drops the completion callback, so the owner hears nothing more. Handlers
    // still pending see finished_ and return.
    void cancel() override {
        if (finished_) return;
        finished_ = true;
        done_ = nullptr;
        shut();
    }
    bool finished() const override { return finished_; }

private:
    void arm(int ms) {
        // Setting a new expiry cancels the earlier wait, whose handler then gets operation_aborted
        // and does nothing.
        timer_.expires_after(std::chrono::milliseconds(ms));
        // A weak pointer, so that a waiting timer alone doesn't keep the operation alive.
        std::weak_ptr<HttpOp> weak = this->shared_from_this();
        timer_.async_wait([weak](const error_code& ec) {
            auto self = weak.lock();
            // The test of finished_ catches a timer that had already expired when the operation
            // ended, where cancelling comes too late.
            if (!self || ec == asio::error::operation_aborted || self->finished_) return;
            self->fail(ErrorTimeout, "timed out " + self->phase_);
        });
    }

    // Closing the socket makes any pending connect, read or write complete with an error. For TLS
    // too it is the TCP socket that is closed, without a closing handshake.
    void shut() {
        error_code ignored;
        timer_.cancel();
        resolver_.cancel();
        beast::get_lowest_layer(stream_).socket().close(ignored);
    }

    void fail(int code, std::string message) {
        if (finished_) return;
        HttpResult r;
        r.error.code = code;
        r.error.message = std::move(message);
        finish(std::move(r));
    }

    // The single way to report a result. finished_ is set before the shutdown and the callback,
    // and the callback is moved out first, because it makes the owner drop its reference to this
    // operation.
    void finish(HttpResult r) {
        if (finished_) return;
        finished_ = true;
        shut();
        auto done = std::move(done_);
        done_ = nullptr;
        if (done) done(std::move(r));
    }

    void onResolve(const error_code& ec, tcp::resolver::results_type results) {
        if (finished_) return;
        if (ec) return fail(ErrorConnection, "cannot resolve " + host_ + ": " + ec.message());
        phase_ = "connecting to " + host_ + ":" + std::to_string(port_);
        auto self = this->shared_from_this();
        // A successful resolve has at least one entry, so begin() can be read. The results are
        // captured to keep the list alive for further attempts.
        beast::get_lowest_layer(stream_).socket().async_connect(
            *results.begin(), [self, results](const error_code& e) { self->onConnect(e, results, 0); });
    }

    // Tries the resolved addresses in turn, all within the connect time-out.
    void onConnect(const error_code& ec, tcp::resolver::results_type results, std::size_t index) {
        if (finished_) return;
        if (ec) {
            // index is the address that just failed. With two addresses a failure at 0 tries 1,
            // and a failure at 1 is reported with the error of that last attempt.
            if (index + 1 < results.size()) {
                error_code ignored;
                auto& sock = beast::get_lowest_layer(stream_).socket();
                // async_connect opens a closed socket for the family of its endpoint; without the
                // close an IPv6 socket would be reused for an IPv4 address.
                sock.close(ignored);
                auto it = results.begin();
                std::advance(it, static_cast<std::ptrdiff_t>(index + 1));
                auto self = this->shared_from_this();
                sock.async_connect(*it, [self, results, index](const error_code& e) {
                    self->onConnect(e, results, index + 1);
                });
                return;
            }
            return fail(ErrorConnection, "cannot connect to " + host_ + ":" + std::to_string(port_) + ": " +
                                             ec.message());
        }
        handshake();
    }

    // Specialized below for each stream type; both versions lead on to send().
    void handshake();

    void send() {
        phase_ = "waiting for the answer of " + host_ + ":" + std::to_string(port_);
        // Starts a fresh limit that covers writing the request and reading the whole answer.
        arm(requestTimeout_);
        auto self = this->shared_from_this();
        // The request is a member because Beast needs it unchanged until the write has completed,
        // and self keeps it alive that long.
        http::async_write(stream_, req_, [self](const error_code& ec, std::size_t) {
            if (self->finished_) return;
            if (ec) return self->fail(ErrorConnection, "cannot send the request: " + ec.message());
            self->read();
        });
    }

    void read() {
        // A Beast parser serves a single message and is therefore made only now.
        parser_.emplace();
        parser_->body_limit(maxBytes_);
        parser_->header_limit(16 * 1024);
        auto self = this->shared_from_this();
        // The header first: Beast 1.74's async_read lets a body with a Content-Length past the
        // body limit, so that case is checked here.
        http::async_read_header(stream_, buffer_, *parser_, [self](const error_code& ec, std::size_t) {
            if (self->finished_) return;
            if (ec) return self->onRead(ec);
            auto length = self->parser_->content_length();
            if (length && *length > self->maxBytes_) return self->onRead(http::error::body_limit);
            // Goes on with the same buffer, which may already hold the start of the body read
            // along with the header.
            http::async_read(self->stream_, self->buffer_, *self->parser_,
                             [self](const error_code& e, std::size_t) { self->onRead(e); });
        });
    }

    // Turns the outcome of reading into a result. The order counts: the size limit and the closed
    // connection are picked out first, because the test for HTTP errors below matches their whole
    // category.
    void onRead(const error_code& ec) {
        if (finished_) return;
        if (ec == http::error::body_limit)
            return fail(ErrorBadResponse, "the answer is larger than " + std::to_string(maxBytes_) + " bytes");
        if (ec == http::error::partial_message || ec == http::error::end_of_stream ||
            ec == asio::error::eof || ec == asio::error::connection_reset)
            return fail(ErrorConnection, "the server closed the connection before the answer was complete");
        // Compares categories, so all remaining HTTP parsing errors end here, including a header
        // above the 16 KiB limit.
        if (ec && ec.category() == http::make_error_code(http::error::bad_version).category())
            return fail(ErrorBadResponse, "the answer is not valid HTTP: " + ec.message());
        // A TLS peer that closes without close_notify: fine once the message is complete.
        if (ec == asio::ssl::error::stream_truncated && !parser_->is_done())
            return fail(ErrorConnection, "the server closed the connection before the answer was complete");
        // A truncated TLS stream gets this far only with a complete message and is then treated as
        // success.
        if (ec && ec != asio::ssl::error::stream_truncated)
            return fail(ErrorConnection, "cannot read the answer: " + ec.message());
        HttpResult r;
        // True for any complete answer, whatever its status; ClientCore::deliver() sorts out the
        // error statuses.
        r.transportOk = true;
        auto& res = parser_->get();
        r.status = static_cast<int>(res.result_int());
        r.body = std::move(res.body());
        finish(std::move(r));
    }

    tcp::resolver resolver_;
    asio::steady_timer timer_;
    Stream stream_;
    std::string host_;
    int port_;
    int connectTimeout_;
    int requestTimeout_;
    std::size_t maxBytes_;
    std::function<void(HttpResult)> done_;
    // What is being done right now, worded to follow "timed out " in the time-out message; each
    // stage sets it before it starts waiting.
    std::string phase_;
    bool finished_ = false;
    http::request<http::string_body> req_;
    // Holds bytes received but not yet parsed, so both reads have to share it.
    beast::flat_buffer buffer_;
    std::optional<http::response_parser<http::string_body>> parser_;
};

// Plain TCP has nothing to negotiate. Both specializations must stand before startHttp(), whose
// use of the class would otherwise instantiate the general template.
template <>
void HttpOp<beast::tcp_stream>::handshake() {
    send();
}

template <>
void HttpOp<beast::ssl_stream<beast::tcp_stream>>::handshake() {
    phase_ = "in the TLS handshake with " + host_;
    if (!setServerName(stream_.native_handle(), host_))
        return fail(ErrorConnection, "cannot set the TLS server name");
    // Requires the certificate to be issued for this host; a valid chain alone would let any
    // certified server answer in its place.
    stream_.set_verify_callback(asio::ssl::host_name_verification(host_));
    auto self = shared_from_this();
    stream_.async_handshake(asio::ssl::stream_base::client, [self](const error_code& ec) {
        if (self->finished_) return;
        // A refused certificate also arrives here, as an OpenSSL error that describeTlsError()
        // puts into words.
        if (ec) return self->fail(ErrorConnection, "TLS handshake with " + self->host_ + " failed: " +
                                                       describeTlsError(ec));
        self->send();
    });
}

// The default covers Post, so a method added to the enum would be sent as POST until it gets a
// case.
http::verb verbOf(HttpMethod m) {
    switch (m) {
        case HttpMethod::Get: return http::verb::get;
        case HttpMethod::Put: return http::verb::put;
        default: return http::verb::post;
    }
}

}  // namespace

// Starts the request and returns at once; done is called later from the io_context. The returned
// pointer serves for cancelling: dropping it doesn't stop the request, which its pending handlers
// keep alive. The TLS context is held by reference and must outlive the operation.
std::shared_ptr<Cancelable> startHttp(asio::io_context& io, asio::ssl::context* tls, const NClientParameters& p,
                                      int port, HttpMethod method, std::string target, std::string authorization,
                                      std::string body, std::function<void(HttpResult)> done) {
    if (tls) {
        // The io_context is passed twice: first for the resolver and the timer, then at the end
        // for the stream.
        auto op = std::make_shared<HttpOp<beast::ssl_stream<beast::tcp_stream>>>(io, p, port, std::move(done), io,
                                                                                  *tls);
        op->start(verbOf(method), std::move(target), std::move(authorization), std::move(body));
        return op;
    }
    auto op = std::make_shared<HttpOp<beast::tcp_stream>>(io, p, port, std::move(done), io);
    op->start(verbOf(method), std::move(target), std::move(authorization), std::move(body));
    return op;
}

}  // namespace Nakama::net
