#pragma once
// What the network benchmarks share. The floor under them: a bare WebSocket round trip on
// loopback through a Node process that echoes every frame (tests/server/echo.js), with none of
// our client code in the way. The client is Beast's, connected once before timing starts.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace bench {

// Round trips vary by the scheduler more than by the code: each is reported by its median and
// 99th percentile (in µs) beside Google Benchmark's mean.
inline void reportPercentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// The echo process, on a port of its own choosing (its "listening PORT" line); port stays 0
// when it did not start.
struct EchoServer {
    pid_t pid = -1;
    int port = 0;
    int in = -1;  // its standard input, held open for as long as it runs
    EchoServer() {
        int i[2], o[2];
        if (::pipe(i) || ::pipe(o)) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(i[0], 0);
            ::dup2(o[1], 1);
            std::string script = std::string(TINTFEUD_SOURCE_DIR) + "/tests/server/echo.js";
            ::execlp("node", "node", script.c_str(), "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(i[0]);
        ::close(o[1]);
        in = i[1];
        std::string line;
        char c;
        pollfd p{o[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(o[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(o[0]);
        if (line.rfind("listening ", 0) == 0) port = std::atoi(line.c_str() + 10);
    }
    ~EchoServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (in >= 0) ::close(in);
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;
};

// An echo server and a client connected to it with the handshake done, Nagle off (each frame
// leaves when written, not held back for the next) and text frames, as match data goes.
// error says why when it could not be set up or an echo failed; otherwise the client closes
// normally at the end.
struct EchoFloor {
    EchoServer server;
    boost::asio::io_context io;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket{io};
    boost::beast::flat_buffer buffer;
    const char* error = nullptr;

    EchoFloor() {
        if (server.port == 0) {
            error = "no echo server";
            return;
        }
        boost::system::error_code ec;
        socket.next_layer().connect(
            {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.port)}, ec);
        socket.next_layer().set_option(boost::asio::ip::tcp::no_delay(true), ec);
        if (!ec) socket.handshake("127.0.0.1", "/", ec);
        if (ec) {
            error = "cannot reach the echo server";
            return;
        }
        socket.text(true);
    }
    ~EchoFloor() {
        if (error) return;
        boost::system::error_code ec;
        socket.close(boost::beast::websocket::close_code::normal, ec);
    }
    EchoFloor(const EchoFloor&) = delete;
    EchoFloor& operator=(const EchoFloor&) = delete;

    // One frame out and its echo read back; false when either failed.
    bool echo(const std::string& frame) {
        boost::system::error_code ec;
        socket.write(boost::asio::buffer(frame), ec);
        socket.read(buffer, ec);
        if (ec) {
            error = "echo failed";
            return false;
        }
        buffer.consume(buffer.size());
        return true;
    }
};

}  // namespace bench
