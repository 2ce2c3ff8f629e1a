// The bridge on the desktop: no Java VM, the desktop host's stand-ins answer instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BuildSettings.h"
#include "DesktopServices.h"
#include "engine/FileUtils.h"
#include "engine/JniHelper.h"
#include "game/bridge/ObjCalls.h"

namespace fs = std::filesystem;
using engine::FileUtils;
using engine::JniArg;
using engine::JniHelper;
using engine::JniStatus;
using engine::JniValue;

namespace {

// Reads in binary so the comparisons see the exact bytes, the trailing newline included. A file
// that can't be opened comes back as an empty string rather than as an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held before. The folder must exist already, since an output stream
// doesn't create one. The stream is closed on return, so code that runs next reads the full
// content.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class BridgeDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tintfeud-bridge-XXXXXX";
        // mkdtemp overwrites the X characters in place, which is why the pattern is a local array
        // and not a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Must be read before useFolder replaces it, or TearDown would restore the temporary path.
        savedWritable_ = FileUtils::getInstance()->getWritablePath();
        useFolder(root_ / "a");
        restart({});
    }
    void TearDown() override {
        removeDesktopServices();
        ObjCalls::Reset();
        FileUtils::getInstance()->setWritablePath(savedWritable_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Switches the data folder only. Answers already cached by the bridge stay until restart is
    // called, so tests that change folders call both, folder first.
    void useFolder(const fs::path& dir) {
        fs::create_directories(dir);
        FileUtils::getInstance()->setWritablePath(dir.string() + "/");
    }

    // What a new run of the game starts with: fresh stand-ins and fresh bridge state.
    void restart(DesktopServiceOptions options) {
        // Set here so that a test can pass options with only the fields it cares about.
        options.headless = true;
        installDesktopServices(options);
        ObjCalls::Reset();
    }

    fs::path root_;
    std::string savedWritable_;
};

// The id has to come back from the file, because restart drops what the bridge holds in memory. It
// is 32 lowercase hex digits, stored with a newline after it.
TEST_F(BridgeDesktopTest, DeviceIdIsStableAcrossRestartsInTheSameFolder) {
    const std::string first = ObjCalls::GetDeviceID();
    EXPECT_TRUE(isUsableDeviceId(first)) << first;
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(readFile(root_ / "a" / "device_id"), first + "\n");

    restart({});
    EXPECT_EQ(ObjCalls::GetDeviceID(), first);
    restart({});
    EXPECT_EQ(ObjCalls::GetDeviceID(), first);

    // The new folder has no id file, so a different id must be made.
    useFolder(root_ / "b");
    restart({});
    const std::string other = ObjCalls::GetDeviceID();
    EXPECT_TRUE(isUsableDeviceId(other));
    EXPECT_NE(other, first) << "another data folder is another device";
}

// Content that can't serve as an id is moved to device_id.damaged byte for byte, and a new id
// takes its place. The lengths 9 and 129 sit just outside the accepted range of 10 to 128 bytes.
TEST_F(BridgeDesktopTest, DamagedIdFileIsReplacedAndKeptAside) {
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"too short", "abc123"},
        {"nine bytes", "123456789"},
        {"space inside", "abcdef 123456"},
        {"two lines", "abcdef123456\nabcdef123456\n"},
        {"control byte", std::string("abcdef\x01" "123456")},
        {"too long", std::string(129, 'x')},
        {"huge", std::string(100000, 'y')},
    };
    for (const auto& c : cases) {
        // A folder for each case keeps a device_id.damaged left by one case from satisfying the
        // check of the next.
        const fs::path dir = root_ / c.what;
        useFolder(dir);
        writeFile(dir / "device_id", c.content);
        restart({});
        const std::string id = ObjCalls::GetDeviceID();
        EXPECT_TRUE(isUsableDeviceId(id)) << c.what;
        EXPECT_EQ(readFile(dir / "device_id"), id + "\n") << c.what;
        EXPECT_EQ(readFile(dir / "device_id.damaged"), c.content) << c.what;
        // A second run must accept the replacement, which shows that the id written is itself well
        // formed.
        restart({});
        EXPECT_EQ(ObjCalls::GetDeviceID(), id) << c.what;
    }
}

// An id need not be one the game made: any text within the limits is kept, and a newline at its
// end is not part of it. The cases share one folder, so a single wrong rejection would leave a
// device_id.damaged behind.
TEST_F(BridgeDesktopTest, UsableIdsFromTheFileAreKept) {
    const struct {
        std::string content;
        std::string id;
    } cases[] = {
        {"0123456789", "0123456789"},                    // 10 bytes, the least the server takes
        {"my-own-device-id\n", "my-own-device-id"},
        {std::string(128, 'z'), std::string(128, 'z')},  // the most
    };
    for (const auto& c : cases) {
        writeFile(root_ / "a" / "device_id", c.content);
        restart({});
        EXPECT_EQ(ObjCalls::GetDeviceID(), c.id);
        EXPECT_FALSE(fs::exists(root_ / "a" / "device_id.damaged"));
    }
}

// The folder is set aside as a folder, which frees the name for a regular file.
TEST_F(BridgeDesktopTest, IdFileThatIsAFolderIsSetAside) {
    fs::create_directories(root_ / "a" / "device_id");
    const std::string id = ObjCalls::GetDeviceID();
    EXPECT_TRUE(isUsableDeviceId(id));
    EXPECT_TRUE(fs::is_directory(root_ / "a" / "device_id.damaged"));
    EXPECT_EQ(readFile(root_ / "a" / "device_id"), id + "\n");
}

TEST_F(BridgeDesktopTest, UnwritableFolderStillGivesAnIdForTheRun) {
    writeFile(root_ / "plain-file", "x");
    // The parent of "data" is a regular file, so the folder can't be created, whatever rights the
    // test runs with. The path is set directly because useFolder would throw while trying to
    // create it.
    FileUtils::getInstance()->setWritablePath((root_ / "plain-file" / "data").string() + "/");
    restart({});
    const std::string id = ObjCalls::GetDeviceID();
    EXPECT_TRUE(isUsableDeviceId(id));
    // There is no restart between the two calls, so the second answer can come from memory alone.
    EXPECT_EQ(ObjCalls::GetDeviceID(), id) << "the same id for the rest of the run";
}

// A missing account is a null pointer, not an empty string, so callers have to test for null
// before using either value.
TEST_F(BridgeDesktopTest, NoGameServiceAccountWithoutFlags) {
    EXPECT_EQ(ObjCalls::GetPlayerID(), nullptr);
    EXPECT_EQ(ObjCalls::GetPlayerName(), nullptr);
}

TEST_F(BridgeDesktopTest, AccountFromTheCommandLine) {
    DesktopServiceOptions options;
    options.playerId = "gp-31337";
    // The name holds a two-byte and a four-byte UTF-8 sequence, and both must arrive unchanged.
    options.playerName = "Zo\xC3\xAB \xF0\x9F\x90\xA2";
    restart(options);
    ASSERT_NE(ObjCalls::GetPlayerID(), nullptr);
    EXPECT_STREQ(ObjCalls::GetPlayerID(), "gp-31337");
    ASSERT_NE(ObjCalls::GetPlayerName(), nullptr);
    EXPECT_STREQ(ObjCalls::GetPlayerName(), "Zo\xC3\xAB \xF0\x9F\x90\xA2");
}

TEST_F(BridgeDesktopTest, NoAdvertisingOnTheDesktop) {
    ObjCalls::onCreate();
    EXPECT_EQ(ObjCalls::ADS_GetRewardStatus(), -1);
    EXPECT_FALSE(ObjCalls::ADS_IsRewardReady(0));
    EXPECT_FALSE(ObjCalls::RequestReview());
    // Asking for a reward that isn't available must leave the status at -1. The banner flag below
    // still follows the request.
    ObjCalls::ADS_ShowReward();
    EXPECT_EQ(ObjCalls::ADS_GetRewardStatus(), -1);
    ObjCalls::AdsBannerVisibled(true);
    EXPECT_TRUE(ObjCalls::IsBannerVisible());
}

TEST_F(BridgeDesktopTest, MoreAppsAsksForTheStorePage) {
    ObjCalls::ShowMoreApps();
    ObjCalls::ShowMoreApps();
    // Each call adds an entry, even for the same address, and restart empties the list.
    EXPECT_EQ(desktopRequestedUrls(),
              (std::vector<std::string>{build_settings::kStoreUrl, build_settings::kStoreUrl}));
    restart({});
    EXPECT_TRUE(desktopRequestedUrls().empty());
}

TEST_F(BridgeDesktopTest, WithoutTheJavaPartEveryCallFallsBackToItsDefault) {
    ObjCalls::GetDeviceID();  // cached before the part goes away
    removeDesktopServices();
    ObjCalls::Reset();
    EXPECT_EQ(ObjCalls::ADS_GetRewardStatus(), -1);
    EXPECT_FALSE(ObjCalls::RequestReview());
    EXPECT_FALSE(ObjCalls::ADS_IsRewardReady(0));
    EXPECT_EQ(ObjCalls::GetPlayerID(), nullptr);
    EXPECT_EQ(ObjCalls::GetPlayerName(), nullptr);
    // The id file still exists in the folder, so the empty answer shows that Reset cleared the
    // cached id and that the bridge doesn't read the file by itself.
    EXPECT_EQ(ObjCalls::GetDeviceID(), "");
    ObjCalls::onCreate();
    ObjCalls::ADS_ShowInterstitial(0);
    ObjCalls::ADS_ShowReward();
    ObjCalls::ShowMoreApps();
    EXPECT_TRUE(desktopRequestedUrls().empty());
}

// ---- the helper's stand-in registry ----------------------------------------------------

class StandInTest : public ::testing::Test {
protected:
    void TearDown() override { JniHelper::removeStandIns(kClass); }
    static constexpr const char* kClass = "org/example/Probe";
};

TEST_F(StandInTest, MissingClassAndMissingMethodAreTold) {
    JniValue v;
    JniHelper::registerStandIn(kClass, "f", "()V", [](const std::vector<JniArg>&) { return JniValue{}; });
    EXPECT_EQ(JniHelper::call(kClass, "f", "()V", {}, &v), JniStatus::Ok);
    EXPECT_EQ(JniHelper::call(kClass, "g", "()V", {}, &v), JniStatus::MethodNotFound);
    // The signature is part of the lookup: "f" is registered as ()V, so asking for (I)V finds no
    // method.
    EXPECT_EQ(JniHelper::call(kClass, "f", "(I)V", {1}, &v), JniStatus::MethodNotFound);
    EXPECT_EQ(JniHelper::call("org/example/Other", "f", "()V", {}, &v), JniStatus::ClassNotFound);
    // A class whose name sorts just after the registered one is still another class.
    EXPECT_EQ(JniHelper::call("org/example/Probe2", "f", "()V", {}, &v), JniStatus::ClassNotFound);
}

TEST_F(StandInTest, ArgumentsArriveAndAnswersMustFitTheSignature) {
    std::vector<JniArg> seen;
    JniHelper::registerStandIn(kClass, "mix", "(IZLjava/lang/String;)I", [&](const std::vector<JniArg>& args) {
        seen = args;
        return JniValue{7};
    });
    JniHelper::registerStandIn(kClass, "liar", "()I", [](const std::vector<JniArg>&) {
        return JniValue{std::string("not an int")};
    });
    EXPECT_EQ(JniHelper::callStaticIntMethod(kClass, "mix", "(IZLjava/lang/String;)I", {3, true, "t"}), 7);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].asInt(), 3);
    EXPECT_TRUE(seen[1].asBool());
    EXPECT_EQ(seen[2].asString(), "t");

    JniValue v;
    EXPECT_EQ(JniHelper::call(kClass, "liar", "()I", {}, &v), JniStatus::BadSignature);
    // The second argument is the int 4 where the signature has Z, and it isn't converted to a
    // boolean.
    EXPECT_EQ(JniHelper::call(kClass, "mix", "(IZLjava/lang/String;)I", {3, 4, "t"}, &v), JniStatus::BadSignature);
    EXPECT_FALSE(JniHelper::callStaticBooleanMethod(kClass, "mix", "(IZLjava/lang/String;)I", {3, true, "t"}))
        << "the kind of call must match the result type";
}

TEST_F(StandInTest, StandInsMayCallBackIntoTheHelper) {
    JniHelper::registerStandIn(kClass, "inner", "()I", [](const std::vector<JniArg>&) { return JniValue{5}; });
    JniHelper::registerStandIn(kClass, "outer", "()I", [](const std::vector<JniArg>&) {
        return JniValue{JniHelper::callStaticIntMethod(kClass, "inner", "()I").value_or(0) + 1};
    });
    EXPECT_EQ(JniHelper::callStaticIntMethod(kClass, "outer", "()I"), 6);
}

// ---- text conversion -------------------------------------------------------------------

TEST(JniTextTest, Utf8ToUtf16) {
    // The number of replacements depends on how far a sequence was valid. F0 9F 98 is a correct
    // start cut short, so it gives one. ED can't be followed by A0, so ED, A0 and 80 give one
    // each, and F4 90 80 80 gives four because it would lie above U+10FFFF.
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        // Each ill-formed part is one replacement character.
        {"\xC0\x80", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\xF0\x9F\x98x", u"\uFFFDx"},
        {"\xE2\x82", u"\uFFFD"},
        {"\x80\x80", u"\uFFFD\uFFFD"},
        {"\xF5\x80", u"\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JniHelper::utf8ToUtf16(c.in), c.out) << "input of " << c.in.size() << " bytes";
    }
}

// U+1F600 is the pair D83D DE00 and becomes four bytes. The same two units in reverse order form
// no pair, so each turns into its own EF BF BD.
TEST(JniTextTest, Utf16ToUtf8) {
    const struct {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"", ""},
        {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},             // lone high surrogate
        {std::u16string(1, char16_t(0xDE00)) + u"a", "\xEF\xBF\xBD" "a"},  // lone low surrogate
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(JniHelper::utf16ToUtf8(c.in), c.out);
}

}  // namespace
