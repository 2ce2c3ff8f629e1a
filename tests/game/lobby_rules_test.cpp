// The lobby's plain decisions, the name retries and the server launch settings.
#include <gtest/gtest.h>

#include <zip.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "Options.h"
#include "engine/FileUtils.h"
#include "game/battle/LobbyRules.h"
#include "game/battle/NameRetry.h"
#include "game/battle/ServerSettings.h"

namespace {

// Leading white space and one sign are accepted, and reading stops at the first character that is
// no digit: "4x" gives 4, "x4" gives 0. Values beyond the int range stop at its ends, and a null
// text gives 0.
TEST(LobbyRules, AvatarPropertyReadsLikeAtoiAndClamps) {
    const struct {
        const char* text;
        int avatar;
    } cases[] = {
        {"3", 3},        {"08", 8},        {"  \t\n7", 7},   {"+5", 5},        {"-2", -2},
        {"4x", 4},       {"x4", 0},        {"", 0},          {"-", 0},         {" + 1", 0},
        {"2147483647", INT_MAX},           {"2147483648", INT_MAX},           {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},          {"-2147483649", INT_MIN},          {"-99999999999999999999", INT_MIN},
        {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(lobby::ParseAvatar(c.text), c.avatar) << (c.text ? c.text : "(null)");
}

// The percentage is cut, not rounded: 2 of 3 gives 66. With no matches played, or a negative
// count, it is 0, which also avoids dividing by zero. Draws are what is left after wins and losses
// and may be negative for inconsistent counts: -4 - 2 - 0 gives -6.
TEST(LobbyRules, WinPercentAndDraws) {
    const struct {
        int played, won, lost, percent;
        long long draws;
    } cases[] = {
        {0, 0, 0, 0, 0},     {3, 2, 1, 66, 0},  {5, 1, 1, 20, 3},  {1, 1, 0, 100, 0},
        {-4, 2, 0, 0, -6},   {7, 0, 0, 0, 7},   {INT_MAX, INT_MAX, 0, 100, 0},
        {1, INT_MAX, 0, INT_MAX, 1LL - INT_MAX},  // a damaged store: no overflow
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lobby::WinPercent(c.played, c.won), c.percent) << c.played << "/" << c.won;
        EXPECT_EQ(lobby::Draws(c.played, c.won, c.lost), c.draws) << c.played << "/" << c.won << "/" << c.lost;
    }
}

// The last row holds a zero byte in the middle. It is built with an explicit length because a
// plain literal would end at that byte, and it must come through unchanged since it is no space.
TEST(LobbyRules, TypedNamesLoseEveryKindOfSpace) {
    const struct {
        std::string typed, kept;
    } cases[] = {
        {"Ann Lee", "AnnLee"},
        {" \tA\nn\vn\f \r", "Ann"},
        {"     ", ""},
        {"\xE5\xB0\x8F \xE6\x98\x8E", "\xE5\xB0\x8F\xE6\x98\x8E"},  // the bytes of CJK characters stay
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(lobby::StripNameSpaces(c.typed), c.kept);
}

// Looks only at the last UTF-8 character. A text ending in E3 81 has one continuation byte where
// the lead byte asks for two, so the answer is false. An empty text counts as complete.
bool EndsOnCharacterBoundary(const std::string& text) {
    // The last character is complete: count the continuation bytes after its lead byte.
    std::size_t i = text.size();
    int continuation = 0;
    // Continuation bytes have the top bits 10. The cast keeps bytes above 0x7F from being compared
    // as negative numbers where char is signed.
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i == 0) return continuation == 0;
    const unsigned char lead = static_cast<unsigned char>(text[i - 1]);
    // The lead byte tells how many bytes must follow: none below 0x80, one up to 0xDF, two from
    // 0xE0, three from 0xF0.
    const int needed = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    return needed == continuation;
}

// Checks the text without a lobby around it: the name goes in at the placeholder, its control
// bytes are dropped, and the result stays within the buffer at a whole character.
TEST(LobbyRules, PlayerLeftTextFitsItsBuffer) {
    std::string longName;
    for (int i = 0; i < 100; ++i) longName += "\xE3\x81\x82";  // 300 bytes of three-byte characters
    std::string longFormat;
    for (int i = 0; i < 250; ++i) longFormat += "\xE9\x9B\xA2";  // 750 bytes
    longFormat += "%s";
    longFormat += " left.";

    // An empty expected text marks the row that is checked separately below. The literal with
    // control bytes is written in pieces because a hex escape takes in the hex digits after it, so
    // B or D would become part of the escape.
    const struct {
        std::string format, name, expected;
    } cases[] = {
        {"%s left the battle.", "Ann", "Ann left the battle."},
        {"%s left the battle.", longName, longName + " left the battle."},
        {"%s left.", "A\x01" "B\nC\x7F\x1B" "D", "ABCD left."},   // control bytes of a name are left out
        {"%d left.", "Ann", "%d left."},                           // a broken table text stays as it is
        {"nobody named", "Ann", "nobody named"},
        {longFormat, longName, ""},                                // cut: checked below
    };
    for (const auto& c : cases) {
        const std::string text = lobby::PlayerLeftText(c.format, c.name);
        // One byte of the buffer is kept free for the terminating zero.
        EXPECT_LE(text.size(), lobby::kPlayerLeftBuffer - 1);
        EXPECT_TRUE(EndsOnCharacterBoundary(text)) << text.size();
        if (!c.expected.empty()) { EXPECT_EQ(text, c.expected); }
    }
    // 750 + 300 + 6 bytes do not fit: the text stops at the last whole character within 1023.
    const std::string cut = lobby::PlayerLeftText(longFormat, longName);
    // The remainder of 273 divided by 3 is 0, so nothing extra is cut here and the text is exactly
    // 1023 bytes long. The formula would also hold for a first part of another length.
    EXPECT_EQ(cut.size(), 1023u - (1023u - 750u) % 3u);
    EXPECT_EQ(cut, (longFormat.substr(0, 750) + longName).substr(0, cut.size()));
}

// Follows the order of replacement names when the server keeps refusing: four tries that draw a
// generated name, three that only add a number to the first name, then an empty string for giving
// up.
TEST(NameRetryTest, OtherGeneratedNamesThenNumberedOnesThenNothing) {
    std::vector<std::string> draws = {"Bo", "Bo", "", "Cy", "Dee", "Eve", "Fay"};
    std::size_t next = 0;
    int randomCalls = 0;
    // Both sources are scripted, so the names are known in advance. The random source gives 42, 43
    // and so on, and these appear as 142, 143 and so on behind the first name.
    NameRetry retry([&] { return next < draws.size() ? draws[next++] : std::string("Zed"); },
                    [&] { return 42 + randomCalls++; });
    retry.Start("Al");
    const char* const taken = "Username is already in use.";
    const struct {
        int code;
        std::string message, name;
    } steps[] = {
        {6, taken, "Bo"},       // another generated name
        {6, taken, "Al142"},    // the same draw again: a number instead
        {6, taken, "Al143"},    // an empty draw (no name list): a number too
        {6, taken, "Cy"},
        {6, taken, "Al144"},    // generated tries used up: numbered ones
        {6, taken, "Al145"},
        {6, taken, "Al146"},
        {6, taken, ""},         // every try used
        {6, taken, ""},
    };
    // The order of the rows matters, since each call uses up a try and may take the next draw. A
    // draw that repeats the previous one or is empty still costs a try, but gives a numbered name
    // in its place.
    for (const auto& s : steps) EXPECT_EQ(retry.Next(s.code, s.message), s.name) << retry.tries();
    EXPECT_EQ(retry.tries(), NameRetry::kGeneratedTries + NameRetry::kNumberedTries);

    retry.Start("Al");
    // Starting again resets the tries but not the scripted draws. The two unrelated errors take
    // neither a try nor a draw, which is why the following refusal gets "Dee", the first draw
    // still unused.
    EXPECT_EQ(retry.tries(), 0);
    EXPECT_EQ(retry.Next(16, "Server key invalid"), "");           // not about the name
    EXPECT_EQ(retry.Next(3, "Device ID is required."), "");
    EXPECT_EQ(retry.tries(), 0);
    EXPECT_EQ(retry.Next(6, ""), "Dee");
}

// Code 6 counts as a taken name even with an empty message, code 3 only when the message says so,
// and code 16 not even then.
TEST(NameRetryTest, TakenNamesAndNumberedNamesWithinTheServerLimit) {
    EXPECT_TRUE(NameRetry::IsNameTaken(6, "Username is already in use."));
    EXPECT_TRUE(NameRetry::IsNameTaken(3, "Username is already in use."));
    EXPECT_FALSE(NameRetry::IsNameTaken(3, "Username invalid, must be 1-128 bytes."));
    EXPECT_FALSE(NameRetry::IsNameTaken(16, "Username is already in use."));

    EXPECT_EQ(NameRetry::WithNumber("Ann", 123), "Ann123");
    std::string wide;
    for (int i = 0; i < 43; ++i) wide += "\xE3\x81\x82";  // 129 bytes
    // The name alone is already one byte over the limit of 128. With three digits to add, 125
    // bytes are left, so at most 41 whole characters fit: 123 + 3 = 126 bytes.
    const std::string numbered = NameRetry::WithNumber(wide, 456);
    EXPECT_LE(numbered.size(), 128u);
    EXPECT_EQ(numbered.substr(numbered.size() - 3), "456");
    EXPECT_EQ((numbered.size() - 3) % 3, 0u);  // whole characters only

    NameRetry noNames;  // no name list and an empty first name still give a usable name
    noNames.Start("");
    const std::string name = noNames.Next(6, "");
    EXPECT_EQ(name.rfind("Player", 0), 0u);
    // "Player" has six letters, and the number adds three digits.
    EXPECT_EQ(name.size(), 9u);
}

// --- launch settings ----------------------------------------------------------------------

class ServerSettingsTest : public ::testing::Test {
protected:
    // Builds an empty resource and data folder for this process; the process id in the name keeps
    // parallel runs apart. The file helper is a single shared object, so it is destroyed first and
    // the new one starts without the paths and archives of an earlier test.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("lobby-settings-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "res" / "certs");
        std::filesystem::create_directories(dir_ / "data");
        engine::FileUtils::destroyInstance();
        files()->setResourceRoot((dir_ / "res").string() + "/");
        files()->setWritablePath((dir_ / "data").string() + "/");
    }
    // The server settings are global too and are put back here, since a test in this fixture
    // replaces them. The file helper goes before the folder it points into is removed.
    void TearDown() override {
        engine::FileUtils::destroyInstance();
        SetServerSettings(DefaultServerSettings());
        std::filesystem::remove_all(dir_);
    }
    static engine::FileUtils* files() { return engine::FileUtils::getInstance(); }
    // Binary mode keeps the bytes as given, and the stream is flushed and closed on return, so the
    // file can be read right after the call.
    void write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    std::filesystem::path dir_;
};

TEST_F(ServerSettingsTest, DefaultsAreTheBuildSettings) {
    const ServerSettings d = DefaultServerSettings();
    EXPECT_EQ(d.host, build_settings::kServerHost);
    EXPECT_EQ(d.port, build_settings::kServerPort);
    EXPECT_EQ(d.key, build_settings::kServerKey);
    EXPECT_FALSE(d.ssl);
    EXPECT_EQ(d.caFile, "");
    EXPECT_EQ(CurrentServerSettings().host, d.host);
    // The fields are host, port, key, TLS and authority file, in this order. The new values must
    // differ from the defaults, or the checks after setting them would prove nothing.
    ServerSettings other{"game.example", 7443, "k", true, "/ca.pem"};
    SetServerSettings(other);
    EXPECT_EQ(CurrentServerSettings().host, "game.example");
    EXPECT_EQ(CurrentServerSettings().caFile, "/ca.pem");
}

// The second argument of ResolveCaFile says whether the platform has its own certificate store. An
// explicitly given file comes first, then the need for TLS, then the store, and the bundled file
// is the last choice.
TEST_F(ServerSettingsTest, TheBundledAuthoritiesOnlyWhereThePlatformHasNoStore) {
    const std::string pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
    ServerSettings tls{"h", 7350, "k", true, ""};
    ServerSettings plain{"h", 7350, "k", false, ""};
    // This path is expected back exactly as it was given, with or without a store.
    ServerSettings given{"h", 7350, "k", true, "/etc/my-ca.pem"};
    // No bundle in the resources yet.
    EXPECT_EQ(ResolveCaFile(tls, false), "");
    write(dir_ / "res" / "certs" / "cacert.pem", pem);
    const struct {
        ServerSettings settings;
        bool store;
        std::string expected;
    } cases[] = {
        {given, false, "/etc/my-ca.pem"},  // the operator's file wins
        {given, true, "/etc/my-ca.pem"},
        {plain, false, ""},                // no TLS, no authorities
        {tls, true, ""},                   // the platform's own store is kept current by it
        {tls, false, (dir_ / "res" / "certs" / "cacert.pem").string()},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveCaFile(c.settings, c.store), c.expected);
}

// OpenSSL opens authority files by path and cannot look inside a mounted archive, so the bundle
// has to become a real file in the writable folder.
TEST_F(ServerSettingsTest, ABundleInsideTheArchiveIsCopiedOutForOpenSsl) {
    const std::string pem = "-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----\n";
    const std::string archive = (dir_ / "res" / "pack.zip").string();
    int err = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // The last argument 0 leaves the buffer with the caller. libzip does not copy it and reads it
    // only when the archive is closed, so pem must live until then.
    zip_source_t* src = zip_source_buffer(z, pem.data(), pem.size(), 0);
    ASSERT_GE(zip_file_add(z, "certs/cacert.pem", src, ZIP_FL_OVERWRITE), 0);
    // The archive is written to disk by this call, so it has to succeed before the file can be
    // mounted.
    ASSERT_EQ(zip_close(z), 0);
    ASSERT_TRUE(files()->mountArchive("pack.zip", "", false));
    // Makes sure the bundle really is found inside the archive; with a loose file in the folder
    // the copying would not be tested at all.
    ASSERT_EQ(files()->fullPathForFilename(kBundledCaFile).rfind("zip:", 0), 0u);

    ServerSettings tls{"h", 7350, "k", true, ""};
    const std::string copy = ResolveCaFile(tls, false);
    EXPECT_EQ(copy, (dir_ / "data" / "cacert.pem").string());
    std::ifstream in(copy, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), pem);
    EXPECT_EQ(ResolveCaFile(tls, false), copy);  // a second session object finds the copy as it is
}

// A flag changes only its own setting and the others keep the build's values: a server without a
// port keeps the default port, and an authority file alone does not turn TLS on. The first
// argument is the program name. Values may follow as a separate argument or after an equals sign.
TEST(ServerOptions, FlagsOverrideTheBuildSettings) {
    const struct {
        std::vector<const char*> args;
        ServerSettings expected;
    } cases[] = {
        {{"tintfeud"},
         {build_settings::kServerHost, build_settings::kServerPort, build_settings::kServerKey, false, ""}},
        {{"tintfeud", "--server", "game.example.org"},
         {"game.example.org", build_settings::kServerPort, build_settings::kServerKey, false, ""}},
        {{"tintfeud", "--server", "10.0.0.2:7443", "--server-key", "abc", "--ssl", "--ca-file", "/x/ca.pem"},
         {"10.0.0.2", 7443, "abc", true, "/x/ca.pem"}},
        {{"tintfeud", "--ca-file=/y.pem"},
         {build_settings::kServerHost, build_settings::kServerPort, build_settings::kServerKey, false, "/y.pem"}},
    };
    for (const auto& c : cases) {
        // A new object for each row, so that flags from one command line cannot leak into the
        // next.
        Options o;
        std::string error;
        ASSERT_TRUE(parseOptions(static_cast<int>(c.args.size()), c.args.data(), o, error)) << error;
        const ServerSettings s = serverSettingsFromOptions(o);
        EXPECT_EQ(s.host, c.expected.host);
        EXPECT_EQ(s.port, c.expected.port);
        EXPECT_EQ(s.key, c.expected.key);
        EXPECT_EQ(s.ssl, c.expected.ssl);
        EXPECT_EQ(s.caFile, c.expected.caFile);
    }
    // A flag with nothing after it and one with an empty value are both refused, and the error has
    // to name the flag.
    for (std::vector<const char*> bad : {std::vector<const char*>{"tintfeud", "--ca-file"},
                                         std::vector<const char*>{"tintfeud", "--ca-file="}}) {
        Options o;
        std::string error;
        EXPECT_FALSE(parseOptions(static_cast<int>(bad.size()), bad.data(), o, error));
        EXPECT_NE(error.find("--ca-file"), std::string::npos) << error;
    }
    EXPECT_NE(usageText().find("--ca-file FILE"), std::string::npos);
}

}  // namespace
