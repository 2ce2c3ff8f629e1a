// Servers that misbehave, networks that fail: every case ends in an error callback with a clear
// message, within the time-outs, and never in a crash or a hang.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "FaultServer.h"
#include "SelfSigned.h"
#include "StandInServer.h"
#include "nakama/Nakama.h"

using namespace Nakama;
using testsupport::FaultServer;
using testsupport::pumpUntil;
using testsupport::SelfSigned;
using namespace std::chrono_literals;
namespace websocket = boost::beast::websocket;

namespace {

const std::string kToken =  // claims {"uid":"u","usn":"n","exp":9999999999}
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJ1aWQiOiJ1IiwidXNuIjoibiIsImV4cCI6OTk5OTk5OTk5OX0.c2ln";

NClientParameters fastParams(int port) {
    NClientParameters p;
    p.host = "127.0.0.1";
    p.port = port;
    // Short enough for the cases that must time out, long enough for a loaded machine.
    p.connectTimeoutMs = 2500;
    p.requestTimeoutMs = 1500;
    p.maxResponseBytes = 64 * 1024;
    return p;
}

// Runs one device authentication and returns its error (or nullopt on success).
std::optional<NError> authError(const NClientParameters& p, std::chrono::milliseconds limit = 10s) {
    NClientPtr c = createDefaultClient(p);
    std::optional<NError> err;
    bool ok = false;
    c->authenticateDevice("device-0123456789", std::nullopt, true, {}, [&](NSessionPtr) { ok = true; },
                          [&](const NError& e) { err = e; });
    bool finished = pumpUntil([&] { c->tick(); }, [&] { return ok || err.has_value(); }, limit);
    EXPECT_TRUE(finished) << "no callback: the client hung";
    if (!finished) return NError{0, 0, "hung"};
    return err;
}

std::string httpAnswer(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(RestFaults, MisbehavingServersEndInAnError) {
    struct Case {
        const char* what;
        std::function<void(FaultServer::Socket&, const std::atomic<bool>&)> behaviour;
        int code;
        const char* words;  // part of the message
    } cases[] = {
        {"garbage instead of HTTP",
         [](auto& s, auto&) { FaultServer::readRequest(s); FaultServer::write(s, "SSH-2.0-OpenSSH\r\n\r\nxx"); },
         ErrorBadResponse, "not valid HTTP"},
        {"truncated body",
         [](auto& s, auto&) {
             FaultServer::readRequest(s);
             FaultServer::write(s, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"token\":\"ab");
         },
         ErrorConnection, "before the answer was complete"},
        {"closes inside the headers",
         [](auto& s, auto&) { FaultServer::readRequest(s); FaultServer::write(s, "HTTP/1.1 200 OK\r\nContent-Ty"); },
         ErrorConnection, "before the answer was complete"},
        {"closes without a word", [](auto& s, auto&) { FaultServer::readRequest(s); }, ErrorConnection,
         "before the answer was complete"},
        {"never answers", [](auto& s, auto& stop) { FaultServer::readRequest(s); FaultServer::stall(stop); },
         ErrorTimeout, "timed out"},
        {"stops in the middle of the body",
         [](auto& s, auto& stop) {
             FaultServer::readRequest(s);
             FaultServer::write(s, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"to");
             FaultServer::stall(stop);
         },
         ErrorTimeout, "timed out"},
        {"oversize answer",
         [](auto& s, auto&) {
             FaultServer::readRequest(s);
             FaultServer::write(s, httpAnswer("200 OK", "{\"token\":\"" + std::string(200000, 'a') + "\"}"));
         },
         ErrorBadResponse, "larger than"},
        {"oversize chunked answer",
         [](auto& s, auto&) {
             FaultServer::readRequest(s);
             std::string chunk(32768, 'b');
             std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
             for (int i = 0; i < 4; ++i) out += "8000\r\n" + chunk + "\r\n";
             FaultServer::write(s, out + "0\r\n\r\n");
         },
         ErrorBadResponse, "larger than"},
        {"not JSON", [](auto& s, auto&) { FaultServer::readRequest(s); FaultServer::write(s, httpAnswer("200 OK", "<html>")); },
         ErrorBadResponse, "not a JSON object"},
        {"JSON without a token",
         [](auto& s, auto&) { FaultServer::readRequest(s); FaultServer::write(s, httpAnswer("200 OK", "{\"token\":42}")); },
         ErrorBadResponse, "no readable session token"},
        {"token that is no JWT",
         [](auto& s, auto&) {
             FaultServer::readRequest(s);
             FaultServer::write(s, httpAnswer("200 OK", "{\"token\":\"abc.!!!.def\"}"));
         },
         ErrorBadResponse, "no readable session token"},
        {"proxy error page",
         [](auto& s, auto&) {
             FaultServer::readRequest(s);
             FaultServer::write(s, httpAnswer("502 Bad Gateway", "<html>bad gateway</html>"));
         },
         13, "HTTP 502"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FaultServer server(c.behaviour);
        auto err = authError(fastParams(server.port()));
        ASSERT_TRUE(err);
        EXPECT_EQ(err->code, c.code) << err->message;
        EXPECT_NE(err->message.find(c.words), std::string::npos) << err->message;
    }
}

TEST(RestFaults, ConnectionRefused) {
    int port;
    {
        FaultServer closed([](auto&, auto&) {}, 0);
        port = closed.port();
    }
    auto err = authError(fastParams(port));
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, ErrorConnection);
    EXPECT_NE(err->message.find("cannot connect"), std::string::npos) << err->message;
}

TEST(RestFaults, UnknownHostName) {
    NClientParameters p = fastParams(7350);
    p.host = "no-such-host.invalid";
    p.connectTimeoutMs = 5000;
    auto err = authError(p);
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->code == ErrorConnection || err->code == ErrorTimeout) << err->message;
    EXPECT_NE(err->message.find("no-such-host.invalid"), std::string::npos) << err->message;
}

TEST(RestFaults, TlsToAPlainServerFailsTheHandshake) {
    // A plain HTTP server answers the TLS hello as a bad request.
    FaultServer server([](auto& s, auto&) {
        char hello[64];
        boost::system::error_code ec;
        s.read_some(boost::asio::buffer(hello), ec);
        FaultServer::write(s, httpAnswer("400 Bad Request", "{}"));
    });
    NClientParameters p = fastParams(server.port());
    p.ssl = true;
    auto err = authError(p);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, ErrorConnection);
    EXPECT_NE(err->message.find("TLS"), std::string::npos) << err->message;
}

TEST(Tls, CertificatesAreVerifiedAgainstTrustAndHostName) {
    SelfSigned tls;
    ASSERT_TRUE(tls.ok);
    testsupport::StandInServer server({"--tls-cert", tls.cert.string(), "--tls-key", tls.key.string()});
    ASSERT_TRUE(server.ok()) << server.error();

    NClientParameters p = fastParams(server.port());
    p.ssl = true;
    p.requestTimeoutMs = 5000;
    p.host = "localhost";
    auto untrusted = authError(p);
    ASSERT_TRUE(untrusted);
    EXPECT_EQ(untrusted->code, ErrorConnection);
    EXPECT_NE(untrusted->message.find("certificate"), std::string::npos) << untrusted->message;

    p.caFile = tls.cert.string();
    p.host = "127.0.0.1";  // trusted certificate, but not for this name
    auto wrongName = authError(p);
    ASSERT_TRUE(wrongName);
    EXPECT_EQ(wrongName->code, ErrorConnection);

    p.host = "localhost";
    EXPECT_FALSE(authError(p)) << "a trusted certificate for the right name must work";
}

TEST(Tls, RealtimeOverTls) {
    SelfSigned tls;
    ASSERT_TRUE(tls.ok);
    testsupport::StandInServer server({"--tls-cert", tls.cert.string(), "--tls-key", tls.key.string()});
    ASSERT_TRUE(server.ok()) << server.error();
    NClientParameters p = fastParams(server.port());
    p.ssl = true;
    p.host = "localhost";
    p.caFile = tls.cert.string();
    p.requestTimeoutMs = 5000;
    NClientPtr c = createDefaultClient(p);
    NSessionPtr s;
    c->authenticateDevice("tls-device-0001", std::nullopt, true, {}, [&](NSessionPtr x) { s = x; }, nullptr);
    ASSERT_TRUE(pumpUntil([&] { c->tick(); }, [&] { return s != nullptr; }));
    NRtClientPtr rt = c->createRtClient();
    NRtDefaultClientListener l;
    bool connected = false;
    std::string error;
    l.setConnectCallback([&] { connected = true; });
    l.setErrorCallback([&](const NRtError& e) { error = e.message; });
    rt->setListener(&l);
    rt->connect(s, false, NRtClientProtocol::Json);
    ASSERT_TRUE(pumpUntil([&] { rt->tick(); }, [&] { return connected || !error.empty(); }));
    EXPECT_TRUE(connected) << error;
    bool pong = false;
    rt->rpcPing([&] { pong = true; }, nullptr);
    EXPECT_TRUE(pumpUntil([&] { rt->tick(); }, [&] { return pong; }));
}

// ---------------------------------------------------------------------------------------
// Realtime faults

struct RtProbe {
    NClientParameters params;
    NRtClientPtr rt;
    NRtDefaultClientListener listener;
    bool connected = false;
    std::vector<NRtError> errors;
    std::vector<NRtClientDisconnectInfo> disconnects;
    std::vector<NMatchData> data;

    explicit RtProbe(int port) : params(fastParams(port)) {
        NClientPtr c = createDefaultClient(params);
        rt = c->createRtClient();
        listener.setConnectCallback([this] { connected = true; });
        listener.setErrorCallback([this](const NRtError& e) { errors.push_back(e); });
        listener.setDisconnectCallback([this](const NRtClientDisconnectInfo& i) { disconnects.push_back(i); });
        listener.setMatchDataCallback([this](const NMatchData& d) { data.push_back(d); });
        rt->setListener(&listener);
        rt->connect(restoreSession(kToken, ""), false, NRtClientProtocol::Json);
    }
    bool until(const std::function<bool()>& f) { return pumpUntil([this] { rt->tick(); }, f); }
};

// Accepts the WebSocket upgrade and hands the open socket to `then`.
FaultServer::Behaviour acceptThen(std::function<void(websocket::stream<FaultServer::Socket>&, const std::atomic<bool>&)> then) {
    return [then](FaultServer::Socket& s, const std::atomic<bool>& stop) {
        websocket::stream<FaultServer::Socket> ws(std::move(s));
        boost::system::error_code ec;
        ws.read_message_max(1 << 20);
        ws.accept(ec);
        if (ec) return;
        then(ws, stop);
    };
}

TEST(RealtimeFaults, ConnectFailuresAreErrors) {
    struct Case {
        const char* what;
        FaultServer::Behaviour behaviour;
        const char* words;
    } cases[] = {
        {"upgrade refused",
         [](auto& s, auto&) {
             FaultServer::readRequest(s);
             FaultServer::write(s, "HTTP/1.1 401 Unauthorized\r\nContent-Type: text/plain\r\nContent-Length: 25\r\n\r\nMissing or invalid token\n");
         },
         "HTTP 401 Missing or invalid token"},
        {"garbage upgrade answer",
         [](auto& s, auto&) { FaultServer::readRequest(s); FaultServer::write(s, "garbage\r\n\r\n"); }, "upgrade failed"},
        {"silent server", [](auto& s, auto& stop) { FaultServer::readRequest(s); FaultServer::stall(stop); },
         "timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FaultServer server(c.behaviour);
        RtProbe p(server.port());
        ASSERT_TRUE(p.until([&] { return !p.errors.empty(); }));
        EXPECT_EQ(p.errors[0].code, NRtErrorCode::CONNECT_ERROR);
        EXPECT_NE(p.errors[0].message.find(c.words), std::string::npos) << p.errors[0].message;
        EXPECT_FALSE(p.connected);
        EXPECT_FALSE(p.rt->isConnected());
    }
    int port;
    {
        FaultServer closed([](auto&, auto&) {}, 0);
        port = closed.port();
    }
    RtProbe refused(port);
    ASSERT_TRUE(refused.until([&] { return !refused.errors.empty(); }));
    EXPECT_NE(refused.errors[0].message.find("cannot connect"), std::string::npos);
}

TEST(RealtimeFaults, BrokenConnectionsAreDisconnects) {
    struct Case {
        const char* what;
        std::function<void(websocket::stream<FaultServer::Socket>&, const std::atomic<bool>&)> then;
        std::uint16_t code;
    } cases[] = {
        {"close with no code", [](auto& ws, auto&) { boost::system::error_code ec; ws.close(websocket::close_reason(), ec); },
         NRtClientDisconnectInfo::NO_STATUS_RCVD},
        {"close with a code",
         [](auto& ws, auto&) { boost::system::error_code ec; ws.close(websocket::close_code::too_big, ec); },
         NRtClientDisconnectInfo::MESSAGE_TOO_BIG},
        {"oversize message",
         [](auto& ws, auto& stop) {
             boost::system::error_code ec;
             ws.text(true);
             ws.write(boost::asio::buffer(std::string(100000, 'x')), ec);
             FaultServer::stall(stop);
         },
         NRtClientDisconnectInfo::MESSAGE_TOO_BIG},
        {"dies inside a frame",
         [](auto& ws, auto&) {
             // A text frame header announcing 100 bytes, then only three of them.
             FaultServer::write(ws.next_layer(), std::string("\x81\x64{\"m", 5));
             ws.next_layer().close();
         },
         NRtClientDisconnectInfo::ABNORMAL_CLOSURE},
        {"binary frame",
         [](auto& ws, auto& stop) {
             boost::system::error_code ec;
             ws.binary(true);
             ws.write(boost::asio::buffer(std::string("\x01\x02")), ec);
             FaultServer::stall(stop);
         },
         NRtClientDisconnectInfo::PROTOCOL_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FaultServer server(acceptThen(c.then));
        RtProbe p(server.port());
        ASSERT_TRUE(p.until([&] { return !p.disconnects.empty(); }));
        EXPECT_TRUE(p.connected);
        EXPECT_EQ(p.disconnects[0].code, c.code) << p.disconnects[0].reason;
        EXPECT_TRUE(p.disconnects[0].remote);
        EXPECT_FALSE(p.rt->isConnected());
    }
}

TEST(RealtimeFaults, UnreadableMessagesAreErrorsAndTheSocketStaysUp) {
    FaultServer server(acceptThen([](auto& ws, auto& stop) {
        boost::system::error_code ec;
        ws.text(true);
        for (const char* m : {"not json", "[1,2]", "{\"cid\":5,\"pong\":{}}", "{\"match_data\":{\"data\":\"%%%\"}}",
                              "{\"a\":{},\"b\":{}}", "{\"notifications\":7}"})
            ws.write(boost::asio::buffer(std::string(m)), ec);
        ws.write(boost::asio::buffer(std::string("{\"match_data\":{\"op_code\":\"3\",\"data\":\"aGk\"}}")), ec);
        FaultServer::stall(stop);
    }));
    RtProbe p(server.port());
    ASSERT_TRUE(p.until([&] { return !p.data.empty(); }));
    EXPECT_EQ(p.errors.size(), 6u);
    for (const auto& e : p.errors) EXPECT_EQ(e.code, NRtErrorCode::TRANSPORT_ERROR);
    EXPECT_EQ(p.data[0].data, "hi");
    EXPECT_EQ(p.data[0].opCode, 3);
    EXPECT_TRUE(p.rt->isConnected());
}

TEST(RealtimeFaults, ServerThatNeverRepliesTimesTheRequestOut) {
    FaultServer server(acceptThen([](auto& ws, auto& stop) {
        boost::beast::flat_buffer b;
        boost::system::error_code ec;
        ws.read(b, ec);  // the request, never answered
        FaultServer::stall(stop);
    }));
    RtProbe p(server.port());
    ASSERT_TRUE(p.until([&] { return p.connected; }));
    std::optional<NRtError> err;
    p.rt->joinMatchByToken("t", nullptr, [&](const NRtError& e) { err = e; });
    ASSERT_TRUE(p.until([&] { return err.has_value(); }));
    EXPECT_EQ(err->code, NRtErrorCode::TIMEOUT);
    EXPECT_TRUE(p.rt->isConnected());
}

TEST(RealtimeFaults, ServerPingsAreAnswered) {
    std::atomic<bool> ponged{false};
    FaultServer server(acceptThen([&](auto& ws, auto& stop) {
        ws.control_callback([&](websocket::frame_type kind, boost::beast::string_view) {
            if (kind == websocket::frame_type::pong) ponged = true;
        });
        boost::system::error_code ec;
        ws.ping({}, ec);
        boost::beast::flat_buffer b;
        ws.read(b, ec);  // runs until the client goes away; the pong arrives meanwhile
        (void)stop;
    }));
    RtProbe p(server.port());
    ASSERT_TRUE(p.until([&] { return ponged.load(); }));
    p.rt->disconnect();
    p.until([&] { return !p.disconnects.empty(); });
}

}  // namespace
