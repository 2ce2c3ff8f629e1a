// The I/O thread of one client: it runs the client's io_context from the first request until
// the client goes, so sockets are read, written and kept alive (the server's pings answered)
// whether or not the owner is calling tick().
#include <chrono>
#include <exception>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "Internal.h"

namespace Nakama::net {

IoThread::IoThread() : work_(boost::asio::make_work_guard(io_)) {}

IoThread::~IoThread() { stop(nullptr, 0); }

void IoThread::post(std::function<void()> f) {
    if (stopped_) return;
    if (!started_) {
        started_ = true;
        thread_ = std::thread([this] {
            for (;;) {
                try {
                    io_.run();
                    return;
                } catch (const std::exception&) {
                    // A failing handler must not take the connection's other work with it.
                }
            }
        });
    }
    boost::asio::post(io_, std::move(f));
}

void IoThread::stop(std::function<void(std::function<void()>)> last, int lingerMs) {
    if (stopped_) return;
    stopped_ = true;
    if (!started_) return;  // nothing was ever asked of it, so no socket or timer exists
    boost::asio::post(io_, [this, last = std::move(last), lingerMs] {
        auto deadline = std::make_shared<boost::asio::steady_timer>(io_, std::chrono::milliseconds(lingerMs));
        deadline->async_wait([this](const boost::system::error_code& ec) {
            if (!ec) io_.stop();
        });
        auto finished = [this, deadline] {
            deadline->cancel();
            io_.stop();
        };
        if (last) last(finished);
        else finished();
    });
    work_.reset();
    thread_.join();
}

}  // namespace Nakama::net
