// The stand-in server's own protocol rules, checked with a bare WebSocket client: the frames a
// stock server treats as fatal, its 4096-byte limit, and its keep-alive pings.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "StandInServer.h"
#include "nakama/Nakama.h"

using namespace Nakama;
using testsupport::StandInServer;
namespace websocket = boost::beast::websocket;

namespace {

std::string tokenFor(int port) {
    NClientParameters p;
    p.port = port;
    NClientPtr c = createDefaultClient(p);
    NSessionPtr s;
    c->authenticateDevice("bare-device-" + std::to_string(::getpid()), std::nullopt, true, {},
                          [&](NSessionPtr x) { s = x; }, nullptr);
    testsupport::pumpUntil([&] { c->tick(); }, [&] { return s != nullptr; });
    return s ? s->getAuthToken() : std::string();
}

// A blocking WebSocket client with a read time-out.
struct Bare {
    boost::asio::io_context io;
    websocket::stream<boost::beast::tcp_stream> ws{io};
    boost::beast::flat_buffer buffer;

    bool open(int port, const std::string& token) {
        boost::system::error_code ec;
        boost::beast::get_lowest_layer(ws).connect(
            {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
        // The handshake runs only after a successful connect, so ec keeps the first failure of the
        // two steps.
        if (!ec) ws.handshake("127.0.0.1", "/ws?format=json&token=" + token, ec);
        return !ec;
    }
    // A write error is dropped here. When the server has already closed the socket, the test
    // learns it from the next read.
    void send(const std::string& text, bool binary = false) {
        boost::system::error_code ec;
        // The text or binary mode sticks to the stream, so it is set again for each message.
        ws.binary(binary);
        ws.write(boost::asio::buffer(text), ec);
    }
    // The next message, or the error that ended the wait (closed, timeout).
    boost::system::error_code read(std::string& out, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        boost::system::error_code result = boost::asio::error::timed_out;
        // async_read appends to the buffer. Without this, a second read would return the previous
        // message with the new one behind it.
        buffer.consume(buffer.size());
        bool done = false;
        ws.async_read(buffer, [&](boost::system::error_code ec, std::size_t) {
            result = ec;
            done = true;
        });
        // An io_context that ran out of work stays stopped, and run_for would return at once on a
        // second read without this restart.
        io.restart();
        io.run_for(limit);
        if (!done) {
            // The pending handler refers to locals of this function. The read is cancelled and the
            // context run until the handler has finished, so that it cannot fire after they are
            // gone. The stream is not usable for further messages after this.
            boost::beast::get_lowest_layer(ws).cancel();
            io.restart();
            io.run();
            return boost::asio::error::timed_out;
        }
        out = boost::beast::buffers_to_string(buffer.data());
        return result;
    }
};

class StandInTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A ping goes out each 0.2 s and a client has 0.8 s to answer, which lets the keep-alive
        // tests see several deadlines within about two seconds.
        server_ = std::make_unique<StandInServer>(std::vector<std::string>{"--ping-period", "0.2", "--pong-wait", "0.8"});
        if (server_->ok()) token_ = tokenFor(server_->port());
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        // A server that did not start is reported here, for each test, because SetUpTestSuite
        // merely skips the login in that case.
        ASSERT_TRUE(server_->ok()) << server_->error();
        ASSERT_FALSE(token_.empty());
    }
    static std::unique_ptr<StandInServer> server_;
    static std::string token_;
};
std::unique_ptr<StandInServer> StandInTest::server_;
std::string StandInTest::token_;

TEST_F(StandInTest, FatalFramesCloseTheSocketWithAnEmptyCloseFrame) {
    struct Case {
        const char* what;
        std::string frame;
        bool binary;
    } cases[] = {
        {"numeric cid", R"({"cid":5,"ping":{}})", false},
        {"unknown message", R"({"cid":"1","chat":{}})", false},
        {"unknown nested field", R"({"cid":"1","match_join":{"token":"t","extra":1}})", false},
        {"two members", R"({"ping":{},"pong":{}})", false},
        {"no member", R"({"cid":"1"})", false},
        {"invalid JSON", "{nope", false},
        {"binary frame", R"({"ping":{}})", true},
        {"fractional op code", R"({"match_data_send":{"match_id":"m.","op_code":1.5}})", false},
        {"op code past int64", R"({"match_data_send":{"match_id":"m.","op_code":"9223372036854775808"}})", false},
        {"both halves of a oneof",
         R"({"cid":"1","match_join":{"token":"t","match_id":"6a1d1c35-0b9e-4b5a-9b57-3d8e6f0f4a11."}})", false},
    };
    // Each frame gets a new connection, since the one before it ends closed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bare b;
        ASSERT_TRUE(b.open(server_->port(), token_));
        b.send(c.frame, c.binary);
        std::string got;
        auto ec = b.read(got);
        // The error must be the one for a completed WebSocket close. A time-out or a dropped TCP
        // connection gives a different code and fails here.
        EXPECT_EQ(ec, websocket::error::closed) << ec.message() << " " << got;
        EXPECT_EQ(b.ws.reason().code, websocket::close_code::none);
    }
}

TEST(StandInOrder, JoinEventFirstSendsTheJoinersOwnEventBeforeItsReply) {
    StandInServer server({"--join-event-first"});
    ASSERT_TRUE(server.ok()) << server.error();
    std::string token = tokenFor(server.port());
    ASSERT_FALSE(token.empty());
    Bare creator, joiner;
    // Both sockets use the same token, so creator and joiner are one user on two connections.
    ASSERT_TRUE(creator.open(server.port(), token));
    ASSERT_TRUE(joiner.open(server.port(), token));
    creator.send(R"({"cid":"1","match_create":{}})");
    std::string got;
    // read returns an error code, which is false on success; ASSERT_FALSE therefore means that a
    // message arrived.
    ASSERT_FALSE(creator.read(got));
    auto created = nlohmann::json::parse(got);
    ASSERT_TRUE(created.contains("match")) << got;
    std::string matchId = created["match"]["match_id"];

    joiner.send(R"({"cid":"2","match_join":{"match_id":")" + matchId + R"("}})");
    ASSERT_FALSE(joiner.read(got));
    auto first = nlohmann::json::parse(got);
    ASSERT_TRUE(first.contains("match_presence_event")) << got;
    EXPECT_FALSE(first.contains("cid"));
    ASSERT_FALSE(joiner.read(got));
    auto second = nlohmann::json::parse(got);
    EXPECT_EQ(second["cid"], "2");
    ASSERT_TRUE(second.contains("match")) << got;
    EXPECT_EQ(second["match"]["size"], 1);  // the creator; self is not counted
}

TEST_F(StandInTest, FramesOverFourKilobytesAreRefused) {
    auto padded = [](std::size_t total) {
        std::string head = R"({"match_data_send":{"match_id":"6a1d1c35-0b9e-4b5a-9b57-3d8e6f0f4a11.","data":")";
        std::string tail = R"("}})";
        // The filler brings the frame to exactly `total` bytes. The subtraction is unsigned, so
        // `total` must be at least the length of head and tail together.
        return head + std::string(total - head.size() - tail.size(), 'A') + tail;
    };
    {
        Bare b;
        ASSERT_TRUE(b.open(server_->port(), token_));
        b.send(padded(4000));  // fits: dropped quietly, the sender is in no match
        // The dropped frame gives no reply of its own. A pong to this later ping shows that the
        // socket survived it.
        b.send(R"({"cid":"1","ping":{}})");
        std::string got;
        ASSERT_FALSE(b.read(got));
        EXPECT_NE(got.find("pong"), std::string::npos);
    }
    {
        Bare b;
        ASSERT_TRUE(b.open(server_->port(), token_));
        // One byte past the 4096-byte limit, so the test pins the exact edge and not just the
        // rough size.
        b.send(padded(4097));
        std::string got;
        EXPECT_EQ(b.read(got), websocket::error::closed);
        EXPECT_EQ(b.ws.reason().code, websocket::close_code::too_big);
    }
}

TEST_F(StandInTest, BadMatchIdInMatchDataIsAnErrorWithoutCid) {
    Bare b;
    ASSERT_TRUE(b.open(server_->port(), token_));
    b.send(R"({"cid":"9","match_data_send":{"match_id":"bad","op_code":"1"}})");
    std::string got;
    ASSERT_FALSE(b.read(got));
    auto j = nlohmann::json::parse(got);
    // The request did carry cid "9"; the error must come back without it, so a client cannot match
    // it to a request.
    EXPECT_FALSE(j.contains("cid"));
    EXPECT_EQ(j["error"]["code"], 3);
}

TEST_F(StandInTest, ClientsThatAnswerPingsStayAndOthersAreDropped) {
    Bare answering, silent;
    ASSERT_TRUE(answering.open(server_->port(), token_));
    ASSERT_TRUE(silent.open(server_->port(), token_));
    // Reading answers the server's pings; not reading leaves them unanswered. After two
    // seconds (several pong deadlines) the reading client asks for a pong and gets it.
    const std::string ping = R"({"cid":"1","ping":{}})";
    // The timer runs on the reader's own io_context, so it fires inside the read call below, 2 s
    // into its 5 s limit. Beast allows one write while a read is pending, and it answers pings
    // only while a read is in progress.
    boost::asio::steady_timer later(answering.io, std::chrono::milliseconds(2000));
    later.async_wait([&](boost::system::error_code) {
        answering.ws.async_write(boost::asio::buffer(ping), [](boost::system::error_code, std::size_t) {});
    });
    std::string got;
    ASSERT_FALSE(answering.read(got));
    EXPECT_NE(got.find("pong"), std::string::npos);

    // This is the silent client's first read. It may fail in more than one way, depending on how
    // the drop is seen, so only success and a time-out are ruled out.
    auto ec = silent.read(got, std::chrono::milliseconds(1000));
    EXPECT_TRUE(ec) << "the silent client still reads";
    EXPECT_NE(ec, boost::asio::error::timed_out) << "the silent client was not dropped";
}

TEST_F(StandInTest, OurClientKeepsItsSocketThroughThePings) {
    NClientParameters p;
    p.port = server_->port();
    NClientPtr c = createDefaultClient(p);
    NRtClientPtr rt = c->createRtClient();
    NRtDefaultClientListener l;
    bool up = false;
    int downs = 0;
    l.setConnectCallback([&] { up = true; });
    l.setDisconnectCallback([&](const NRtClientDisconnectInfo&) { ++downs; });
    rt->setListener(&l);
    rt->connect(restoreSession(token_, ""), false, NRtClientProtocol::Json);
    ASSERT_TRUE(testsupport::pumpUntil([&] { rt->tick(); }, [&] { return up; }));
    // Polled the way the game polls: every 50 ms.
    testsupport::pumpUntil([&] { rt->tick(); std::this_thread::sleep_for(std::chrono::milliseconds(48)); },
                           [&] { return downs > 0; }, std::chrono::milliseconds(2500));
    EXPECT_EQ(downs, 0);
    EXPECT_TRUE(rt->isConnected());
}

}  // namespace
