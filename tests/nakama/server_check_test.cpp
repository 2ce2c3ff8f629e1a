// The operators' deployment check: passes against a working server, fails clearly otherwise.
#include <gtest/gtest.h>

#include <sstream>

#include "FaultServer.h"
#include "StandInServer.h"
#include "nakama/ServerCheck.h"

using Nakama::runServerCheck;
using Nakama::ServerCheckOptions;
using testsupport::StandInServer;

namespace {

ServerCheckOptions optionsFor(int port, const std::string& key) {
    ServerCheckOptions o;
    o.host = "127.0.0.1";
    o.port = port;
    o.serverKey = key;
    o.stepTimeoutMs = 8000;
    o.requestTimeoutMs = 3000;
    return o;
}

// Trailing newlines are skipped before the line start is searched. For "a\nPASS\n", end is 5 and
// start is 1, so four characters from index 2 give "PASS".
std::string lastLine(const std::string& text) {
    auto end = text.find_last_not_of('\n');
    auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(ServerCheck, PassesAgainstAWorkingServer) {
    StandInServer server({"--matchmaker-interval", "0.2"}, "deploy-key");
    ASSERT_TRUE(server.ok()) << server.error();
    std::ostringstream out;
    EXPECT_EQ(runServerCheck(optionsFor(server.port(), "deploy-key"), out), 0) << out.str();
    EXPECT_EQ(lastLine(out.str()), "PASS") << out.str();
    for (const char* step : {"log in account A", "log in account B", "write a storage object", "read it back",
                             "matchmake the two accounts", "join the match", "exchange a match message"})
        EXPECT_NE(out.str().find(std::string("ok   ") + step), std::string::npos) << step << "\n" << out.str();
    EXPECT_EQ(out.str().find("deploy-key"), std::string::npos) << "the key must never be printed";
}

TEST(ServerCheck, FailsClearlyWithAWrongKey) {
    StandInServer server({}, "deploy-key");
    ASSERT_TRUE(server.ok()) << server.error();
    std::ostringstream out;
    EXPECT_EQ(runServerCheck(optionsFor(server.port(), "wrong-key"), out), 1);
    EXPECT_EQ(lastLine(out.str()), "FAIL: log in account A: Server key invalid (code 16) - is the server key right?")
        << out.str();
    EXPECT_EQ(out.str().find("wrong-key"), std::string::npos);
}

TEST(ServerCheck, FailsClearlyOnAClosedPort) {
    int port;
    {
        // This server lives only long enough to hand out a port number. It is gone when the block
        // ends, so the check then meets a port where nothing listens.
        testsupport::FaultServer closed([](auto&, auto&) {}, 0);
        port = closed.port();
    }
    std::ostringstream out;
    EXPECT_EQ(runServerCheck(optionsFor(port, "k"), out), 1);
    EXPECT_NE(lastLine(out.str()).find("FAIL: log in account A: cannot connect to 127.0.0.1:"), std::string::npos)
        << out.str();
}

TEST(ServerCheck, FailsWhenNoMatchForms) {
    // A matchmaker slower than the step time-out: the check reports the step, not a hang.
    StandInServer server({"--matchmaker-interval", "30"});
    ASSERT_TRUE(server.ok()) << server.error();
    ServerCheckOptions o = optionsFor(server.port(), "defaultkey");
    o.stepTimeoutMs = 1500;
    std::ostringstream out;
    EXPECT_EQ(runServerCheck(o, out), 1);
    // The 1500 ms time-out is printed in whole seconds, hence "1 s".
    EXPECT_EQ(lastLine(out.str()), "FAIL: matchmake the two accounts: no match within 1 s") << out.str();
}

}  // namespace
