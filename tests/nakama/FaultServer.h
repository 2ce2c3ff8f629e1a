#pragma once
// A tiny misbehaving server on loopback for the fault tests: it accepts connections on its own
// thread and hands each socket to a behaviour (answer garbage, stall, close mid-message...).
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <boost/asio.hpp>

namespace testsupport {

class FaultServer {
public:
    using Socket = boost::asio::ip::tcp::socket;
    using Behaviour = std::function<void(Socket&, const std::atomic<bool>& stop)>;

    explicit FaultServer(Behaviour b, int connections = 1)
        : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}), behaviour_(std::move(b)) {
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this, connections] {
            for (int i = 0; i < connections && !stop_; ++i) {
                Socket s(io_);
                boost::system::error_code ec;
                acceptor_.accept(s, ec);
                if (ec || stop_) return;
                accepted_++;
                behaviour_(s, stop_);
                s.close(ec);
            }
        });
    }

    ~FaultServer() {
        stop_ = true;
        // Unblocks an accept that is still waiting.
        boost::system::error_code ec;
        boost::asio::io_context io;
        Socket poke(io);
        poke.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)}, ec);
        thread_.join();
    }

    int port() const { return port_; }
    int accepted() const { return accepted_; }

    // Waits until stopped; for servers that never answer.
    static void stall(const std::atomic<bool>& stop) {
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Reads one HTTP request head (and its body, if it has a Content-Length).
    static void readRequest(Socket& s) {
        std::string data;
        char buf[4096];
        boost::system::error_code ec;
        std::size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            std::size_t n = s.read_some(boost::asio::buffer(buf), ec);
            if (ec) return;
            data.append(buf, n);
        }
        std::size_t length = 0;
        auto cl = data.find("Content-Length: ");
        if (cl != std::string::npos) length = std::stoul(data.substr(cl + 16));
        while (data.size() < headEnd + 4 + length) {
            std::size_t n = s.read_some(boost::asio::buffer(buf), ec);
            if (ec) return;
            data.append(buf, n);
        }
    }

    static void write(Socket& s, const std::string& bytes) {
        boost::system::error_code ec;
        boost::asio::write(s, boost::asio::buffer(bytes), ec);
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    Behaviour behaviour_;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    int port_ = 0;
    std::thread thread_;
};

}  // namespace testsupport
