#pragma once
// A scripted server on loopback that keeps the exact HTTP requests and realtime frames our client
// sends, so that tests can hold them against the stock server's wire rules (field names, query
// encoding, headers, envelope shape), and that answers with whatever a test scripts. The stand-in
// server cannot catch a mistake it shares with the client; this can.
#include <atomic>
#include <cctype>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace testsupport {

struct WireRequest {
    std::string method;
    std::string target;  // as sent, still percent-encoded
    std::string path;
    // Decoded as the server's query parser decodes them: %XX escapes, and '+' is a space.
    std::vector<std::pair<std::string, std::string>> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::optional<std::string> param(const std::string& name) const {
        for (const auto& [k, v] : query)
            if (k == name) return v;
        return std::nullopt;
    }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct WireAnswer {
    int status = 200;
    std::string body = "{}";
};

inline std::string percentDecode(const std::string& s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// URL-safe base64 without padding, as JWT segments are written (independent of the client's own).
inline std::string base64Url(const std::string& in) {
    static const char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        out += a[(v >> 18) & 63];
        out += a[(v >> 12) & 63];
        out += a[(v >> 6) & 63];
        out += a[v & 63];
    }
    if (i + 1 == in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        out += a[(v >> 18) & 63];
        out += a[(v >> 12) & 63];
    } else if (i + 2 == in.size()) {
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
        out += a[(v >> 18) & 63];
        out += a[(v >> 12) & 63];
        out += a[(v >> 6) & 63];
    }
    return out;
}

// An unsigned token with the given claims (JSON text); the client never checks signatures.
inline std::string makeJwt(const std::string& claims) {
    return base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claims) + "." + base64Url("signature");
}

class WireServer {
public:
    using HttpHandler = std::function<WireAnswer(const WireRequest&)>;
    // Called for each text frame the client sends; the frames it returns go back at once.
    using FrameHandler = std::function<std::vector<std::string>(const std::string& frame)>;

    explicit WireServer(HttpHandler http, FrameHandler frames = nullptr)
        : acceptor_(acceptIo_, {boost::asio::ip::make_address("127.0.0.1"), 0}),
          http_(std::move(http)),
          frameHandler_(std::move(frames)) {
        port_ = acceptor_.local_endpoint().port();
        acceptThread_ = std::thread([this] { acceptLoop(); });
    }

    ~WireServer() {
        stop_ = true;
        boost::system::error_code ec;
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket poke(io);
        poke.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)}, ec);
        acceptThread_.join();
        for (auto& t : connThreads_) t.join();
    }

    WireServer(const WireServer&) = delete;
    WireServer& operator=(const WireServer&) = delete;

    int port() const { return port_; }

    std::vector<WireRequest> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::vector<WireRequest> upgrades() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return upgrades_;
    }
    // Every text frame the client sent, in order, over all realtime connections.
    std::vector<std::string> frames() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    bool realtimeOpen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_ && current_->open;
    }
    // Sends a frame on the newest realtime connection.
    void push(std::string frame) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (current_) current_->outbox.push_back(std::move(frame));
    }
    // Closes the newest realtime connection with an empty close payload, as the stock server does.
    void closeRealtime() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (current_) current_->closeWanted = true;
    }

private:
    struct Conn {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket{io};
        // Guarded by the server's mutex.
        std::deque<std::string> outbox;
        bool closeWanted = false;
        bool open = false;
    };

    void acceptLoop() {
        while (!stop_) {
            auto conn = std::make_shared<Conn>();
            boost::system::error_code ec;
            acceptor_.accept(conn->socket, ec);
            if (ec || stop_) return;
            connThreads_.emplace_back([this, conn] { serve(conn); });
        }
    }

    void serve(const std::shared_ptr<Conn>& c) {
        namespace http = boost::beast::http;
        namespace websocket = boost::beast::websocket;
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> req;
        std::unique_ptr<websocket::stream<boost::asio::ip::tcp::socket>> ws;
        bool writing = false;
        bool closing = false;
        bool done = false;
        boost::asio::steady_timer timer(c->io);

        std::function<void()> writeNext;
        std::function<void()> readNext;
        writeNext = [&] {
            if (writing || done || !ws) return;
            std::string frame;
            bool wantClose = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!c->outbox.empty()) {
                    frame = std::move(c->outbox.front());
                    c->outbox.pop_front();
                } else if (c->closeWanted && !closing) {
                    wantClose = true;
                } else {
                    return;
                }
            }
            writing = true;
            if (wantClose) {
                closing = true;
                ws->async_close(websocket::close_reason(), [&](boost::system::error_code) { writing = false; });
                return;
            }
            auto text = std::make_shared<std::string>(std::move(frame));
            ws->text(true);
            ws->async_write(boost::asio::buffer(*text), [&, text](boost::system::error_code ec, std::size_t) {
                writing = false;
                if (ec) done = true;
                else writeNext();
            });
        };
        readNext = [&] {
            ws->async_read(buffer, [&](boost::system::error_code ec, std::size_t) {
                if (ec) {
                    done = true;
                    std::lock_guard<std::mutex> lock(mutex_);
                    c->open = false;
                    return;
                }
                std::string text = boost::beast::buffers_to_string(buffer.data());
                buffer.consume(buffer.size());
                std::vector<std::string> replies;
                if (ws->got_text()) {
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        frames_.push_back(text);
                    }
                    if (frameHandler_) replies = frameHandler_(text);
                }
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    for (auto& r : replies) c->outbox.push_back(std::move(r));
                }
                writeNext();
                readNext();
            });
        };
        std::function<void()> poll = [&] {
            timer.expires_after(std::chrono::milliseconds(5));
            timer.async_wait([&](boost::system::error_code ec) {
                if (ec || done) return;
                if (stop_) {
                    done = true;
                    return;
                }
                writeNext();
                poll();
            });
        };

        http::async_read(c->socket, buffer, req, [&](boost::system::error_code ec, std::size_t) {
            if (ec) {
                done = true;
                return;
            }
            WireRequest r = toRequest(req);
            if (websocket::is_upgrade(req)) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    upgrades_.push_back(r);
                }
                ws = std::make_unique<websocket::stream<boost::asio::ip::tcp::socket>>(std::move(c->socket));
                ws->read_message_max(1 << 20);
                ws->async_accept(req, [&](boost::system::error_code e) {
                    if (e) {
                        done = true;
                        return;
                    }
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        c->open = true;
                        current_ = c;
                    }
                    readNext();
                    poll();
                });
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(r);
            }
            WireAnswer a = http_ ? http_(r) : WireAnswer{404, R"({"code":5,"message":"Not Found"})"};
            auto res = std::make_shared<http::response<http::string_body>>();
            res->result(static_cast<unsigned>(a.status));
            res->version(11);
            res->set(http::field::content_type, "application/json");
            res->set(http::field::connection, "close");
            res->body() = a.body;
            res->prepare_payload();
            http::async_write(c->socket, *res, [&, res](boost::system::error_code, std::size_t) {
                boost::system::error_code ignored;
                c->socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
                done = true;
            });
        });

        // The connection's own loop; a poke at shutdown sends nothing and ends here on stop_.
        while (!done && !stop_) {
            c->io.run_for(std::chrono::milliseconds(20));
            if (c->io.stopped()) c->io.restart();
        }
        done = true;
        boost::system::error_code ignored;
        timer.cancel();
        if (ws) boost::beast::get_lowest_layer(*ws).close(ignored);
        else c->socket.close(ignored);
        c->io.restart();
        c->io.poll();
        std::lock_guard<std::mutex> lock(mutex_);
        c->open = false;
        if (current_ == c) current_.reset();
    }

    static WireRequest toRequest(const boost::beast::http::request<boost::beast::http::string_body>& req) {
        WireRequest r;
        r.method = std::string(req.method_string());
        r.target = std::string(req.target());
        auto q = r.target.find('?');
        r.path = r.target.substr(0, q);
        if (q != std::string::npos) {
            std::string rest = r.target.substr(q + 1);
            std::size_t pos = 0;
            while (pos <= rest.size()) {
                std::size_t amp = rest.find('&', pos);
                std::string part = rest.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
                if (!part.empty()) {
                    auto eq = part.find('=');
                    std::string k = percentDecode(part.substr(0, eq));
                    std::string v = eq == std::string::npos ? std::string() : percentDecode(part.substr(eq + 1));
                    r.query.emplace_back(std::move(k), std::move(v));
                }
                if (amp == std::string::npos) break;
                pos = amp + 1;
            }
        }
        for (const auto& f : req) {
            std::string name(f.name_string());
            for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            r.headers[name] = std::string(f.value());
        }
        r.body = req.body();
        return r;
    }

    boost::asio::io_context acceptIo_;
    boost::asio::ip::tcp::acceptor acceptor_;
    HttpHandler http_;
    FrameHandler frameHandler_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    std::vector<std::thread> connThreads_;

    mutable std::mutex mutex_;
    std::vector<WireRequest> requests_;
    std::vector<WireRequest> upgrades_;
    std::vector<std::string> frames_;
    std::shared_ptr<Conn> current_;
};

}  // namespace testsupport
