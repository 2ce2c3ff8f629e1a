#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Options.h"

namespace {

bool parse(std::vector<const char*> args, Options& o, std::string& error) {
    args.insert(args.begin(), "tintfeud");
    return parseOptions(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(DesktopOptionsTest, HostAndGameFlagsAreRead) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--control", "--window", "720x1280", "--data-dir", "/tmp/x", "--resources", "/opt/r", "--lang", "ja_JP",
                       "--seed", "4294967295", "--server", "example.org:7351", "--server-key", "k", "--ssl",
                       "--play-stage", "-2", "--two-players", "--board=9x11", "--check-server", "[::1]",
                       "--player-id", "id1", "--player-name", "Ann B"},
                      o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.control);
    EXPECT_EQ(o.windowWidth, 720);
    EXPECT_EQ(o.windowHeight, 1280);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.resourceDir, "/opt/r");
    EXPECT_EQ(o.lang, "ja_JP");
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.serverHost, "example.org");
    EXPECT_EQ(o.serverPort, 7351);
    EXPECT_EQ(o.serverKey, "k");
    EXPECT_TRUE(o.ssl);
    EXPECT_EQ(o.playStage, -2);
    EXPECT_FALSE(o.playLevel.has_value());
    EXPECT_TRUE(o.twoPlayers);
    EXPECT_EQ(o.boardWidth, 9);
    EXPECT_EQ(o.boardHeight, 11);
    EXPECT_EQ(o.checkServerHost, "::1");
    EXPECT_FALSE(o.checkServerPort.has_value());
    EXPECT_EQ(o.playerName, "Ann B");
}

TEST(DesktopOptionsTest, MalformedFlagsAreRefusedWithAReason) {
    const std::vector<std::vector<const char*>> cases = {
        {"--window"},
        {"--window", "640"},
        {"--window", "0x100"},
        {"--window", "99999x100"},
        {"--window", "640x-1"},
        {"--seed", "-1"},
        {"--seed", "4294967296"},
        {"--seed", "12abc"},
        {"--lang", "en;rm"},
        {"--server", "host:0"},
        {"--server", "host:70000"},
        {"--server", "ho st"},
        {"--server", "host:"},
        {"--board", "9"},
        {"--play-level", "x"},
        {"--headless=yes"},
        {"--frobnicate"},
        {"--data-dir", ""},
        {"--resources"},
        {"--resources", ""},
        {"--version=2"},
    };
    for (const auto& args : cases) {
        Options o;
        o.headless = true;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(DesktopOptionsTest, DefaultsWithoutFlagsAndHelp) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.windowWidth, 0);
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_FALSE(o.serverHost.has_value());
    ASSERT_TRUE(parse({"--help"}, o, error));
    EXPECT_TRUE(o.help);
    EXPECT_FALSE(o.version);
    ASSERT_TRUE(parse({"--version"}, o, error));
    EXPECT_TRUE(o.version);
    EXPECT_NE(usageText().find("--version"), std::string::npos);
    EXPECT_NE(usageText().find("--resources DIR"), std::string::npos);
    EXPECT_NE(usageText().find("--control"), std::string::npos);
}

}  // namespace
