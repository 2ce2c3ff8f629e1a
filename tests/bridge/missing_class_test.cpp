// The bridge in a Java VM whose class path lacks com.Vexmoor.ObjCalls: every call falls
// back to its default and no exception is left behind.
#include <gtest/gtest.h>

#include <thread>

#include "engine/JniHelper.h"
#include "game/bridge/ObjCalls.h"
#include "support/TestJvm.h"

using engine::JniHelper;
using engine::JniStatus;

namespace {

// Shared by the tests here: SetUp proves the class is absent before the bridge is tried, and
// TearDown checks that a test left neither a pending exception nor a new JNI complaint.
class MissingClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(TestJvm::vm(), nullptr);
        ASSERT_EQ(TestJvm::objCalls(), nullptr) << "this VM must not see the class";
        ObjCalls::Reset();
        // The VM's warning count runs for the whole process and is not reset, so a baseline is
        // taken and TearDown compares against it.
        warnings_ = TestJvm::jniWarnings();
    }
    void TearDown() override {
        EXPECT_FALSE(JavaSide::exceptionPending());
        EXPECT_EQ(TestJvm::jniWarnings(), warnings_) << "the VM's JNI checks complained";
    }
    int warnings_ = 0;
};

TEST_F(MissingClassTest, TheClassIsReportedMissing) {
    engine::JniValue v;
    EXPECT_EQ(JniHelper::call(ObjCalls::kJavaClass, "onCB_RewardStatus", "()I", {}, &v),
              JniStatus::ClassNotFound);
    // The VM itself works; only the class is absent.
    EXPECT_EQ(JniHelper::callStaticIntMethod("java/lang/Integer", "parseInt", "(Ljava/lang/String;)I", {"12"}), 12);
}

TEST_F(MissingClassTest, EveryCallFallsBackToItsDefault) {
    EXPECT_EQ(ObjCalls::ADS_GetRewardStatus(), -1);
    EXPECT_FALSE(ObjCalls::RequestReview());
    EXPECT_FALSE(ObjCalls::ADS_IsRewardReady(0));
    EXPECT_EQ(ObjCalls::GetPlayerID(), nullptr);
    EXPECT_EQ(ObjCalls::GetPlayerName(), nullptr);
    EXPECT_EQ(ObjCalls::GetDeviceID(), "");
    ObjCalls::onCreate();
    ObjCalls::ADS_ShowInterstitial(0);
    ObjCalls::ADS_ShowReward();
    ObjCalls::ShowMoreApps();
    ObjCalls::AdsBannerVisibled(true);
    EXPECT_TRUE(ObjCalls::IsBannerVisible()) << "the flag is remembered even without Java";
}

TEST_F(MissingClassTest, TheDefaultsHoldOnAnotherThreadToo) {
    // Both start values differ from the expected defaults (0 against -1, true against false), so a
    // worker that wrote nothing would fail the test.
    int status = 0;
    bool review = true;
    std::thread worker([&] {
        status = ObjCalls::ADS_GetRewardStatus();
        review = ObjCalls::RequestReview();
    });
    // The worker writes to locals of this function, so they may be read only after the join.
    worker.join();
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(review);
}

}  // namespace
