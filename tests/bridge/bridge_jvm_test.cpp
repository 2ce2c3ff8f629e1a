// The bridge against a real Java VM and the Java test class com.Vexmoor.ObjCalls.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "BuildSettings.h"
#include "engine/Application.h"
#include "engine/JniHelper.h"
#include "game/bridge/NativeEntry.h"
#include "game/bridge/ObjCalls.h"
#include "nakama/Nakama.h"
#include "support/TestJvm.h"

// Declared here so that the entry test can call it directly, as a Java VM would on loading the
// library.
extern "C" jint JNI_OnLoad(JavaVM* vm, void* reserved);

using engine::JniHelper;
using engine::JniStatus;
using engine::JniValue;

namespace {

constexpr const char* kClass = "com/Vexmoor/ObjCalls";

// Both the Java class and ObjCalls keep state between tests, so each test starts by resetting
// them. Time is the now_ field, which tests advance by hand instead of sleeping. takeCalls() hands
// over the recorded Java calls and empties the record, so each check sees only what happened since
// the previous one.
class BridgeJvmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, which would otherwise run without its Java
        // class.
        ASSERT_NE(TestJvm::objCalls(), nullptr) << "the test class is on the class path";
        JavaSide::reset();
        ObjCalls::Reset();
        // The lambda holds this fixture's address, so TearDown must remove it before the fixture
        // is destroyed.
        ObjCalls::SetClock([this] { return now_; });
        warnings_ = TestJvm::jniWarnings();
    }
    void TearDown() override {
        ObjCalls::SetClock({});
        // Checked after every test of this fixture: no exception is left pending, and the VM's JNI
        // checks have found nothing new since SetUp.
        EXPECT_FALSE(JavaSide::exceptionPending());
        EXPECT_EQ(TestJvm::jniWarnings(), warnings_) << "the VM's JNI checks complained";
    }

    // The Java side starts the application at the current time.
    void startApplication() {
        JavaSide::callVoid("startApplication");
        // Throws away the three start-up calls, so that a test sees only its own.
        JavaSide::takeCalls();
    }

    // Tests only add to it, so the differences matter and not the starting value.
    time_t now_ = 1700000000;
    int warnings_ = 0;
};

TEST_F(BridgeJvmTest, JavaStartSignsInThenInitialisesAdvertising) {
    JavaSide::callVoid("startApplication");
    EXPECT_EQ(JavaSide::takeCalls(), "onGameCenterInit()\nonADS_Init()\nonAdmobInit(8,0,false)");
}

// The record holds one thread name per call, hence the same name three times: the natives call
// back on the thread that called them, without moving to another.
TEST_F(BridgeJvmTest, JavaStartOnItsOwnThreadCallsBackOnThatThread) {
    std::u16string thread = JavaSide::callString("startApplicationOnJavaThread");
    EXPECT_EQ(thread, u"java-start");
    EXPECT_EQ(JavaSide::takeCalls(), "onGameCenterInit()\nonADS_Init()\nonAdmobInit(8,0,false)");
    EXPECT_EQ(JavaSide::takeThreads(), "java-start\njava-start\njava-start");
    // The waiting periods run from that start as well.
    JavaSide::setInt("hasCache", 1);
    ObjCalls::ADS_ShowInterstitial(120);
    EXPECT_EQ(JavaSide::takeCalls(), "");
}

// A throwing method is still recorded before it throws, so the full list shows that one failure
// doesn't keep the later calls from being made.
TEST_F(BridgeJvmTest, FailuresInStartUpCallsAreIgnored) {
    JavaSide::throwFrom("onGameCenterInit");
    JavaSide::throwFrom("onADS_Init");
    JavaSide::throwFrom("onAdmobInit");
    // The Java caller would see an exception left pending by the natives.
    JavaSide::callVoid("startApplication");
    EXPECT_EQ(JavaSide::takeCalls(), "onGameCenterInit()\nonADS_Init()\nonAdmobInit(8,0,false)");
}

// With a period of 120 s, counted in seconds from the start: 0 and 119 are too early, 120 shows an
// ad and restarts the period, 180 is only 60 after that show, and 240 shows again. While waiting,
// Java isn't even asked whether an ad is cached.
TEST_F(BridgeJvmTest, InterstitialWaitsForItsPeriodAfterStartAndAfterEachShow) {
    startApplication();
    JavaSide::setInt("hasCache", 1);

    ObjCalls::ADS_ShowInterstitial(120);
    EXPECT_EQ(JavaSide::takeCalls(), "") << "right after start-up nothing is shown or asked";
    now_ += 119;
    ObjCalls::ADS_ShowInterstitial(120);
    EXPECT_EQ(JavaSide::takeCalls(), "");
    now_ += 1;
    ObjCalls::ADS_ShowInterstitial(120);
    EXPECT_EQ(JavaSide::takeCalls(), "onCB_HasCache()\nonCB_Show()");
    now_ += 60;
    ObjCalls::ADS_ShowInterstitial(120);
    EXPECT_EQ(JavaSide::takeCalls(), "") << "a second one 60 s later is not shown";
    now_ += 60;
    ObjCalls::ADS_ShowInterstitial(120);
    EXPECT_EQ(JavaSide::takeCalls(), "onCB_HasCache()\nonCB_Show()");
}

// Only a real show restarts the period. The attempt at 150 s finds no ad, so the one at 155 s
// still counts from the start and passes; had the failed attempt restarted the period, only 5 of
// the 120 s would have gone by.
TEST_F(BridgeJvmTest, InterstitialWithoutCachedAdKeepsThePeriodRunning) {
    startApplication();
    now_ += 150;
    ObjCalls::ADS_ShowInterstitial(120);
    EXPECT_EQ(JavaSide::takeCalls(), "onCB_HasCache()");
    now_ += 5;
    JavaSide::setInt("hasCache", 1);
    ObjCalls::ADS_ShowInterstitial(120);
    EXPECT_EQ(JavaSide::takeCalls(), "onCB_HasCache()\nonCB_Show()")
        << "shown as soon as one is cached, without a new waiting period";
}

// The period comes from the caller and isn't fixed in the bridge: with 240, second 239 is too
// early and 240 is enough.
TEST_F(BridgeJvmTest, InterstitialAfterBattleWaitsLonger) {
    startApplication();
    JavaSide::setInt("hasCache", 1);
    now_ += 239;
    ObjCalls::ADS_ShowInterstitial(240);
    EXPECT_EQ(JavaSide::takeCalls(), "");
    now_ += 1;
    ObjCalls::ADS_ShowInterstitial(240);
    EXPECT_EQ(JavaSide::takeCalls(), "onCB_HasCache()\nonCB_Show()");
}

// A period of 0 lets each attempt get as far as the question. Any answer but 1 means no ad, so a
// plain non-zero test in the bridge would fail here for 2 and -1.
TEST_F(BridgeJvmTest, InterstitialNeedsExactlyOneFromJava) {
    for (int answer : {0, 2, -1}) {
        JavaSide::setInt("hasCache", answer);
        ObjCalls::ADS_ShowInterstitial(0);
        EXPECT_EQ(JavaSide::takeCalls(), "onCB_HasCache()") << answer;
    }
}

// With a period of 0 every query reaches Java. The answer changes from 0 to 1 between two queries
// and the second sees the change, so the bridge must not remember an earlier one.
TEST_F(BridgeJvmTest, RewardReadyAsksJavaAgainRightAfterAVideo) {
    startApplication();
    JavaSide::setInt("hasReward", 1);
    EXPECT_TRUE(ObjCalls::ADS_IsRewardReady(0));
    EXPECT_EQ(JavaSide::takeCalls(), "onCB_HasReward()");

    ObjCalls::ADS_ShowReward();
    JavaSide::setInt("hasReward", 0);
    EXPECT_FALSE(ObjCalls::ADS_IsRewardReady(0));
    JavaSide::setInt("hasReward", 1);
    EXPECT_TRUE(ObjCalls::ADS_IsRewardReady(0));
    EXPECT_EQ(JavaSide::takeCalls(), "onCB_ShowReward()\nonCB_HasReward()\nonCB_HasReward()");
}

// The video is shown at 100 s. At 129 s only 29 of the 30 have passed, and the answer is false
// without asking Java; at 130 s Java is asked. That is why the record holds a single
// onCB_HasReward().
TEST_F(BridgeJvmTest, RewardReadyWaitsFromTheLastVideo) {
    startApplication();
    JavaSide::setInt("hasReward", 1);
    now_ += 100;
    ObjCalls::ADS_ShowReward();
    now_ += 29;
    EXPECT_FALSE(ObjCalls::ADS_IsRewardReady(30));
    now_ += 1;
    EXPECT_TRUE(ObjCalls::ADS_IsRewardReady(30));
    EXPECT_EQ(JavaSide::takeCalls(), "onCB_ShowReward()\nonCB_HasReward()");
    JavaSide::setInt("hasReward", 2);
    EXPECT_FALSE(ObjCalls::ADS_IsRewardReady(0)) << "only 1 means ready";
}

// The status passes through unchanged, negative and unexpected values included, unlike the
// yes-or-no questions, where only 1 counts.
TEST_F(BridgeJvmTest, RewardStatusIsJavasOwn) {
    for (int status : {1, 2, 0, -1, 7}) {
        JavaSide::setInt("rewardStatus", status);
        EXPECT_EQ(ObjCalls::ADS_GetRewardStatus(), status);
    }
}

TEST_F(BridgeJvmTest, RequestReviewIsTrueOnlyWhenTheJavaSideAnswersOne) {
    const struct {
        int java;
        bool expected;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        JavaSide::setInt("requestReview", c.java);
        EXPECT_EQ(ObjCalls::RequestReview(), c.expected) << c.java;
    }
    EXPECT_EQ(JavaSide::takeCalls(), "onRequestReview()\nonRequestReview()\nonRequestReview()\nonRequestReview()");
}

// The first check relies on the reset in SetUp, which turns the flag off. Afterwards the flag is
// read from the native side, so the record holds only the two changes and no query.
TEST_F(BridgeJvmTest, BannerFlagIsRememberedAndPassedOn) {
    EXPECT_FALSE(ObjCalls::IsBannerVisible());
    ObjCalls::AdsBannerVisibled(true);
    EXPECT_TRUE(ObjCalls::IsBannerVisible());
    ObjCalls::AdsBannerVisibled(false);
    EXPECT_FALSE(ObjCalls::IsBannerVisible());
    EXPECT_EQ(JavaSide::takeCalls(), "onAdmobVisibled(true)\nonAdmobVisibled(false)");
}

TEST_F(BridgeJvmTest, MoreAppsOpensTheStorePage) {
    ObjCalls::ShowMoreApps();
    // Built from the same constant the bridge uses, so a new store address needs no change here.
    EXPECT_EQ(JavaSide::takeCalls(), std::string("onCallOpenUrl(") + build_settings::kStoreUrl + ")");
}

// Empty text from Java becomes a null pointer, so callers can test for "no id". Each GetPlayerID()
// asks Java again: the null check, the ASSERT_NE and the EXPECT_STREQ make three calls.
TEST_F(BridgeJvmTest, PlayerIdIsNullUntilJavaHasOne) {
    JavaSide::setString("playerId", u"");
    EXPECT_EQ(ObjCalls::GetPlayerID(), nullptr);
    JavaSide::setString("playerId", u"g-4711");
    ASSERT_NE(ObjCalls::GetPlayerID(), nullptr);
    EXPECT_STREQ(ObjCalls::GetPlayerID(), "g-4711");
    EXPECT_EQ(JavaSide::takeCalls(), "onGetPlayerID()\nonGetPlayerID()\nonGetPlayerID()");
    // An empty answer replaces the id again (signed out).
    JavaSide::setString("playerId", u"");
    EXPECT_EQ(ObjCalls::GetPlayerID(), nullptr);
}

// Null and an exception both count as no answer and leave the last text in place. Empty text is
// different: it is an answer and replaces the player id in the test above.
TEST_F(BridgeJvmTest, IdentityKeepsTheCachedTextWhenJavaGivesNone) {
    JavaSide::setString("playerName", u"Mira");
    EXPECT_STREQ(ObjCalls::GetPlayerName(), "Mira");
    JavaSide::setNull("playerName");
    EXPECT_STREQ(ObjCalls::GetPlayerName(), "Mira") << "a null is no answer";
    JavaSide::throwFrom("onGetPlayerName");
    EXPECT_STREQ(ObjCalls::GetPlayerName(), "Mira") << "neither is a failed call";

    JavaSide::setString("deviceId", u"a1b2c3d4e5f6");
    EXPECT_EQ(ObjCalls::GetDeviceID(), "a1b2c3d4e5f6");
    // The odd spelling is the Java method's name and has to match it exactly.
    JavaSide::throwFrom("getUniquePsuedoID");
    EXPECT_EQ(ObjCalls::GetDeviceID(), "a1b2c3d4e5f6");
}

// Starts with nothing cached because of the reset in SetUp. The device id then comes back as empty
// text, where GetPlayerID() would give null.
TEST_F(BridgeJvmTest, DeviceIdIsEmptyTextWhenNeverObtained) {
    JavaSide::setNull("deviceId");
    EXPECT_EQ(ObjCalls::GetDeviceID(), "");
}

// The emoji is the two UTF-16 units D83D DE00 and must arrive as the four bytes F0 9F 98 80. JNI's
// modified UTF-8 would encode each unit separately, giving six bytes that aren't valid UTF-8.
TEST_F(BridgeJvmTest, NamesOutsideTheBasicPlaneArriveWhole) {
    // Built from UTF-16 units on the Java side, independently of the bridge's conversion.
    JavaSide::setString("playerName", u"Ana \U0001F600 \u738B");
    EXPECT_STREQ(ObjCalls::GetPlayerName(), "Ana \xF0\x9F\x98\x80 \xE7\x8E\x8B");
}

// D83D is the first half of a pair and has no second half here. It turns into U+FFFD, the bytes EF
// BF BD, and the letters on both sides survive.
TEST_F(BridgeJvmTest, LoneSurrogateFromJavaBecomesReplacementCharacter) {
    JavaSide::setString("playerName", std::u16string(u"x") + char16_t(0xD83D) + u"y");
    EXPECT_STREQ(ObjCalls::GetPlayerName(), "x\xEF\xBF\xBDy");
}

// The answers are set to 1 so that only the exceptions can explain the defaults. A reward status
// of -1 therefore differs both from the configured 1 and from a genuine 0.
TEST_F(BridgeJvmTest, ThrowingMethodsGiveTheDefaults) {
    JavaSide::setInt("hasCache", 1);
    JavaSide::setInt("hasReward", 1);
    JavaSide::setInt("rewardStatus", 1);
    JavaSide::setInt("requestReview", 1);
    JavaSide::setString("playerId", u"g-1");
    for (const char* m : {"onCB_HasCache", "onCB_HasReward", "onCB_RewardStatus", "onRequestReview",
                          "onGetPlayerID", "onCB_Show", "onCB_ShowReward", "onAdmobVisibled",
                          "onCallOpenUrl"}) {
        JavaSide::throwFrom(m);
    }
    ObjCalls::ADS_ShowInterstitial(0);
    EXPECT_FALSE(ObjCalls::ADS_IsRewardReady(0));
    EXPECT_EQ(ObjCalls::ADS_GetRewardStatus(), -1);
    EXPECT_FALSE(ObjCalls::RequestReview());
    EXPECT_EQ(ObjCalls::GetPlayerID(), nullptr);
    ObjCalls::ADS_ShowReward();
    ObjCalls::AdsBannerVisibled(true);
    ObjCalls::ShowMoreApps();
    // The flag is kept on the native side and holds the new value even though the Java call
    // failed.
    EXPECT_TRUE(ObjCalls::IsBannerVisible());
    EXPECT_FALSE(JavaSide::exceptionPending());
    // Each was really reached, and the shown interstitial stopped at the failed question.
    EXPECT_EQ(JavaSide::takeCalls(),
              "onCB_HasCache()\nonCB_HasReward()\nonCB_RewardStatus()\nonRequestReview()\n"
              "onGetPlayerID()\nonCB_ShowReward()\nonAdmobVisibled(true)\nonCallOpenUrl(" +
                  std::string(build_settings::kStoreUrl) + ")");
}

// Java reads the settings through the natives and joins them with "|", so a swapped pair of ids
// fails here as well as a wrong one.
TEST_F(BridgeJvmTest, JavaReadsTheAdvertisingSettingsOfTheBuild) {
    const std::string expected = std::string(build_settings::kUnityAdsId) + "|" +
                                 build_settings::kAdmobAppId + "|" + build_settings::kAdmobFullScreenId +
                                 "|" + build_settings::kAdmobRewardId + "|" +
                                 build_settings::kAdmobBannerId + "|true|true";
    const std::u16string got = JavaSide::callString("advertisingSettings");
    EXPECT_EQ(JniHelper::utf16ToUtf8(got), expected);
}

// Covers a thread the VM doesn't know, which has to be attached before it can make JNI calls and
// detached again before it ends.
TEST_F(BridgeJvmTest, CallsFromAnotherNativeThreadAttachAndDetach) {
    const int threadsBefore = JavaSide::liveThreadCount();
    JavaSide::setString("playerId", u"g-77");
    JavaSide::setInt("requestReview", 1);
    const char* id = nullptr;
    bool review = false;
    std::thread worker([&] {
        id = ObjCalls::GetPlayerID();
        review = ObjCalls::RequestReview();
    });
    // Joining makes the worker's writes to id and review visible here, and lets its end-of-thread
    // detaching finish before the threads are counted.
    worker.join();
    ASSERT_NE(id, nullptr);
    // Read after the worker has ended, so the text must not live in storage belonging to that
    // thread.
    EXPECT_STREQ(id, "g-77");
    EXPECT_TRUE(review);
    EXPECT_EQ(JavaSide::takeCalls(), "onGetPlayerID()\nonRequestReview()");
    const std::string threads = JavaSide::takeThreads();
    const std::string main = JavaSide::currentThreadName();
    EXPECT_EQ(threads.find(main), std::string::npos) << threads << " vs " << main;
    // A line break means at least two names were recorded, so the check above didn't pass on an
    // empty record.
    EXPECT_NE(threads.find('\n'), std::string::npos);
    EXPECT_EQ(JavaSide::liveThreadCount(), threadsBefore) << "the worker was detached at its end";
}

// ---- the helper itself against the VM ------------------------------------------------

TEST_F(BridgeJvmTest, TextsRoundTripThroughJava) {
    const std::string texts[] = {
        "",
        "plain",
        "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E",      // CJK
        "\xF0\x9F\x98\x80\xF0\x9F\x8E\xB2 party",   // two emoji
        std::string("nul\0inside", 10),            // modified UTF-8 would mangle this
        "\xF4\x8F\xBF\xBF",                         // U+10FFFF
    };
    for (const std::string& t : texts) {
        EXPECT_EQ(JniHelper::callStaticStringMethod(kClass, "echo", "(Ljava/lang/String;)Ljava/lang/String;", {t}),
                  t);
    }
    EXPECT_EQ(JniHelper::callStaticStringMethod(kClass, "codePoints", "(Ljava/lang/String;)Ljava/lang/String;",
                                                {std::string("A\xF0\x9F\x98\x80\xC3\xA9")}),
              "41 1f600 e9")
        << "Java sees one code point per emoji";
}

// Malformed bytes become U+FFFD instead of failing the call. Where javaAgrees is set, the result
// must equal that of Java's own decoder, including the number of replacements.
TEST_F(BridgeJvmTest, MalformedUtf8IsReplacedAsJavaWould) {
    const struct {
        std::string in;
        bool javaAgrees;
    } cases[] = {
        {"\xC0\x80", true},                  // overlong NUL (modified UTF-8)
        {"\xE0\x80\xAF", true},              // overlong
        {"\xF0\x9F\x98", true},              // cut short
        {"a\x80z", true},                    // stray continuation
        {"\xF5\x80\x80\x80", true},          // beyond U+10FFFF
        {"\xE2\x82", true},                  // cut short at the end
        {"\xFF\xFE", true},
        // An emoji as two encoded surrogates: Java's decoder makes one replacement of each
        // three bytes, the bridge one of each byte, as the Unicode standard recommends.
        {"\xED\xA0\xBD\xED\xB8\x80", false},
    };
    for (const auto& c : cases) {
        const std::u16string ours = JniHelper::utf8ToUtf16(c.in);
        EXPECT_NE(ours.find(u'\uFFFD'), std::u16string::npos);
        if (c.javaAgrees) {
            EXPECT_EQ(ours, JavaSide::decodeUtf8(c.in)) << "input of " << c.in.size() << " bytes";
        }
        // What actually reaches Java through a call, and comes back.
        auto echoed = JniHelper::callStaticStringMethod(kClass, "echo", "(Ljava/lang/String;)Ljava/lang/String;", {c.in});
        ASSERT_TRUE(echoed.has_value());
        // Ties the two paths together: a real call must convert its arguments in the same way as
        // utf8ToUtf16(), which was checked on its own above.
        EXPECT_EQ(*echoed, JniHelper::utf16ToUtf8(ours));
    }
}

// The boolean is negated both ways, so a result stuck at one value can't pass.
TEST_F(BridgeJvmTest, IntAndBooleanArgumentsAndResults) {
    EXPECT_EQ(JniHelper::callStaticIntMethod(kClass, "add", "(II)I", {40, 2}), 42);
    EXPECT_EQ(JniHelper::callStaticBooleanMethod(kClass, "not", "(Z)Z", {true}), false);
    EXPECT_EQ(JniHelper::callStaticBooleanMethod(kClass, "not", "(Z)Z", {false}), true);
}

// Failed JNI lookups raise Java exceptions such as NoSuchMethodError, and most JNI calls aren't
// allowed while one is pending. The helper must therefore clear it and return a status, which the
// loop checks after each case.
TEST_F(BridgeJvmTest, LookupFailuresAreReportedAndLeaveNoException) {
    const struct {
        const char* cls;
        const char* method;
        const char* signature;
        JniStatus expected;
    } cases[] = {
        {kClass, "noSuchMethod", "()V", JniStatus::MethodNotFound},
        {kClass, "add", "()I", JniStatus::MethodNotFound},        // wrong signature
        {kClass, "onCB_Show", "()I", JniStatus::MethodNotFound},  // wrong result type
        {"com/Vexmoor/Missing", "onCB_Show", "()V", JniStatus::ClassNotFound},
        {"not a class", "x", "()V", JniStatus::ClassNotFound},
        {kClass, "nothing", "()Ljava/lang/String;", JniStatus::NullResult},
        {kClass, "add", "(JJ)J", JniStatus::BadSignature},        // unsupported types
        {kClass, "add", "(II", JniStatus::BadSignature},
    };
    for (const auto& c : cases) {
        JniValue v;
        EXPECT_EQ(JniHelper::call(c.cls, c.method, c.signature, {}, &v), c.expected) << c.method << c.signature;
        EXPECT_FALSE(JavaSide::exceptionPending()) << c.method << c.signature;
    }
    // The wrong-signature cases were refused before reaching Java; the null one was called.
    EXPECT_EQ(JavaSide::takeCalls(), "nothing()");
    // And the VM is still usable.
    EXPECT_EQ(JniHelper::callStaticIntMethod(kClass, "add", "(II)I", {1, 2}), 3);
}

// JNI doesn't check argument types itself, so the helper compares count and types with the
// signature before calling: too few arguments, a boolean for an int and an int for a String are
// all refused.
TEST_F(BridgeJvmTest, ArgumentsMustMatchTheSignature) {
    JniValue v;
    EXPECT_EQ(JniHelper::call(kClass, "add", "(II)I", {1}, &v), JniStatus::BadSignature);
    EXPECT_EQ(JniHelper::call(kClass, "add", "(II)I", {1, true}, &v), JniStatus::BadSignature);
    EXPECT_EQ(JniHelper::call(kClass, "echo", "(Ljava/lang/String;)Ljava/lang/String;", {3}, &v),
              JniStatus::BadSignature);
    // The argument fits this signature but the String result doesn't fit an int call, so no value
    // comes back.
    EXPECT_FALSE(JniHelper::callStaticIntMethod(kClass, "echo", "(Ljava/lang/String;)Ljava/lang/String;", {"x"}));
    EXPECT_EQ(JavaSide::takeCalls(), "");
}

// parseInt("seven") throws NumberFormatException inside Java. The helper reports JavaException and
// clears it, so the caller never has to deal with a pending one.
TEST_F(BridgeJvmTest, SystemClassesAreReachableAndTheirExceptionsCleared) {
    EXPECT_EQ(JniHelper::callStaticIntMethod("java/lang/Integer", "parseInt", "(Ljava/lang/String;)I", {"-17"}), -17);
    JniValue v;
    EXPECT_EQ(JniHelper::call("java/lang/Integer", "parseInt", "(Ljava/lang/String;)I", {"seven"}, &v),
              JniStatus::JavaException);
    EXPECT_FALSE(JavaSide::exceptionPending());
}

// ---- the native entry ------------------------------------------------------------------

class CountingApplication : public engine::Application {
public:
    // The number of objects alive now, not of those ever created: a leaked old application would
    // show as 2, a missing one as 0.
    static int alive;
    CountingApplication() { ++alive; }
    ~CountingApplication() override { --alive; }
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};
int CountingApplication::alive = 0;

// Uses no fixture, so it has to undo its own changes to the global sink, factory and application
// holder.
TEST(NativeEntryTest, LoadLogsCreatesTheApplicationAndInitialisesNakamaOnce) {
    std::vector<std::string> lines;
    SetNativeEntryLogSink([&](const char* line) { lines.emplace_back(line); });
    // Set before JNI_OnLoad, which creates the application through it.
    ApplicationHolder::SetFactory([] { return new CountingApplication(); });

    EXPECT_EQ(JNI_OnLoad(TestJvm::vm(), nullptr), JNI_VERSION_1_6);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(CountingApplication::alive, 1);
    engine::Application* first = ApplicationHolder::Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine::Application::getInstance(), first);
    EXPECT_EQ(Nakama::getJavaVm(), static_cast<void*>(TestJvm::vm()));
    EXPECT_EQ(JniHelper::getJavaVM(), TestJvm::vm());

    // A second load replaces the application object; the network library keeps its VM.
    int other = 0;
    // The address only has to differ from the real VM's, so that the last check on getJavaVm() can
    // tell whether the second load passed it on.
    NativeEntryLoad(&other);
    // Gives the helper the real VM again, since later JNI calls go through it.
    JniHelper::setJavaVM(TestJvm::vm());
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(CountingApplication::alive, 1) << "the old object was deleted first";
    EXPECT_EQ(Nakama::getJavaVm(), static_cast<void*>(TestJvm::vm()));

    ApplicationHolder::Clear();
    EXPECT_EQ(CountingApplication::alive, 0);
    ApplicationHolder::SetFactory({});
    // The sink refers to the local vector, so it has to be removed before this function returns.
    SetNativeEntryLogSink({});
}

}  // namespace
