/*
 * Carries calls between the game and one static Java class, in both directions. Outgoing calls
 * name a Java method and its JNI signature, and fall back to a default or to cached text when no
 * answer comes. Advertising is paced by two start times, which ADS_Init sets together and showing
 * an ad moves on separately. The exported natives at the end let Java start the set-up and read
 * the build's identifiers.
 */
#include "game/bridge/ObjCalls.h"

#include <atomic>
#include <utility>

#include "BuildSettings.h"
#include "engine/JniHelper.h"

using engine::JniHelper;

namespace {

// Passed through to the Java side's advertising set-up, whose meaning it defines.
constexpr int kAdmobInitMode = 8;

// The exported natives may run ADS_Init on a Java thread while the main thread reads the
// times, so the two times are atomic; nothing else is shared with other threads.
std::atomic<time_t> g_lastInterstitialTime{0};
std::atomic<time_t> g_lastRewardTime{0};
bool g_bannerVisible = false;
std::string g_deviceId;
std::string g_playerId;
std::string g_playerName;
std::function<time_t()> g_clock;

// All pacing reads the time here, so a clock given to SetClock governs both the stored start times
// and the checks against them.
time_t now() { return g_clock ? g_clock() : time(nullptr); }

// The boundary counts as over: with start 1000 and wait 60 the answer is false at 1059 and true at
// 1060. A start of 0, as before ADS_Init, makes any ordinary wait over at once.
bool waitingPeriodOver(time_t start, int wait) {
    return now() >= start + static_cast<time_t>(wait);
}

void callVoid(const char* method, const char* signature,
              std::initializer_list<engine::JniArg> args = {}) {
    JniHelper::callStaticVoidMethod(ObjCalls::kJavaClass, method, signature, args);
}

// The fallback stands in when the Java call yields no value. Yes-or-no callers pass 0, so silence
// reads as "no".
int callInt(const char* method, int fallback) {
    return JniHelper::callStaticIntMethod(ObjCalls::kJavaClass, method, "()I").value_or(fallback);
}

// Asks Java again; an answer replaces the cached text, no answer keeps it.
void refreshText(const char* method, std::string& cached) {
    // The test is for an answer, not for text: an empty string from Java also replaces the cached
    // value.
    if (auto text = JniHelper::callStaticStringMethod(ObjCalls::kJavaClass, method,
                                                      "()Ljava/lang/String;")) {
        cached = std::move(*text);
    }
}

}  // namespace

void ObjCalls::onCreate() {
    callVoid("onGameCenterInit", "()V");
    ADS_Init();
}

// Both periods start at the same moment, so the first ad of either kind also has to wait its full
// time after set-up. Running this again restarts both.
void ObjCalls::ADS_Init() {
    const time_t t = now();
    g_lastInterstitialTime = t;
    g_lastRewardTime = t;
    callVoid("onADS_Init", "()V");
    // The signature must match the Java method exactly, and the arguments follow its order: int,
    // int, boolean.
    callVoid("onAdmobInit", "(IIZ)V", {kAdmobInitMode, 0, false});
}

std::string ObjCalls::GetDeviceID() {
    refreshText("getUniquePsuedoID", g_deviceId);
    return g_deviceId;
}

bool ObjCalls::RequestReview() { return callInt("onRequestReview", 0) == 1; }

void ObjCalls::AdsBannerVisibled(bool visible) {
    // Records the last request, not what Java really displays; IsBannerVisible returns this flag.
    g_bannerVisible = visible;
    callVoid("onAdmobVisibled", "(Z)V", {visible});
}

void ObjCalls::ADS_ShowInterstitial(int wait) {
    // With the last ad at 1000 and a wait of 60, a request at 1050 ends here without asking Java.
    // One at 1070 with nothing cached leaves the start at 1000, and one at 1075 with an ad ready
    // shows it and moves the start to 1075.
    if (!waitingPeriodOver(g_lastInterstitialTime, wait)) return;
    // Without a cached ad the period keeps its old start, so the next request after one
    // arrives shows it at once.
    if (callInt("onCB_HasCache", 0) != 1) return;
    callVoid("onCB_Show", "()V");
    g_lastInterstitialTime = now();
}

// Only a question: it leaves the start time alone, so it can be asked repeatedly. ADS_ShowReward
// restarts the period.
bool ObjCalls::ADS_IsRewardReady(int wait) {
    if (!waitingPeriodOver(g_lastRewardTime, wait)) return false;
    return callInt("onCB_HasReward", 0) == 1;
}

int ObjCalls::ADS_GetRewardStatus() { return callInt("onCB_RewardStatus", -1); }

// Checks neither the waiting period nor whether an ad is ready; a caller that needs those asks
// ADS_IsRewardReady first.
void ObjCalls::ADS_ShowReward() {
    g_lastRewardTime = now();
    callVoid("onCB_ShowReward", "()V");
}

// The pointer refers to the cached string, so it holds only until the next call here or Reset;
// copy the text to keep it. Null means that no non-empty text is known.
const char* ObjCalls::GetPlayerID() {
    refreshText("onGetPlayerID", g_playerId);
    return g_playerId.empty() ? nullptr : g_playerId.c_str();
}

const char* ObjCalls::GetPlayerName() {
    refreshText("onGetPlayerName", g_playerName);
    return g_playerName.empty() ? nullptr : g_playerName.c_str();
}

void ObjCalls::ShowMoreApps() {
    callVoid("onCallOpenUrl", "(Ljava/lang/String;)V", {build_settings::kStoreUrl});
}

bool ObjCalls::IsBannerVisible() { return g_bannerVisible; }

void ObjCalls::SetClock(std::function<time_t()> clock) { g_clock = std::move(clock); }

// Puts the state back to its initial values but keeps an installed clock. Zero start times let ads
// through without a wait until ADS_Init runs again.
void ObjCalls::Reset() {
    g_lastInterstitialTime = 0;
    g_lastRewardTime = 0;
    g_bannerVisible = false;
    g_deviceId.clear();
    g_playerId.clear();
    g_playerName.clear();
}

#ifdef TINTFEUD_HAVE_JNI

// Natives the Java class declares. They may run on any Java thread.

extern "C" JNIEXPORT void JNICALL Java_com_Vexmoor_ObjCalls_onCreate(JNIEnv*, jclass,
                                                                     jstring /*packageName*/,
                                                                     jboolean /*tablet*/) {
    ObjCalls::onCreate();
}

// Java finds these functions by symbol name, built from package, class and method, so a rename has
// to be made on both sides.
extern "C" JNIEXPORT jstring JNICALL Java_com_Vexmoor_ObjCalls_GetUnityAdsID(JNIEnv* env, jclass) {
    return JniHelper::newJavaString(env, build_settings::kUnityAdsId);
}

extern "C" JNIEXPORT jstring JNICALL Java_com_Vexmoor_ObjCalls_GetAdmobAppID(JNIEnv* env, jclass) {
    return JniHelper::newJavaString(env, build_settings::kAdmobAppId);
}

extern "C" JNIEXPORT jstring JNICALL Java_com_Vexmoor_ObjCalls_GetAdmobFS(JNIEnv* env, jclass) {
    return JniHelper::newJavaString(env, build_settings::kAdmobFullScreenId);
}

extern "C" JNIEXPORT jstring JNICALL Java_com_Vexmoor_ObjCalls_GetAdmobReward(JNIEnv* env, jclass) {
    return JniHelper::newJavaString(env, build_settings::kAdmobRewardId);
}

extern "C" JNIEXPORT jstring JNICALL Java_com_Vexmoor_ObjCalls_GetAdmobID(JNIEnv* env, jclass) {
    return JniHelper::newJavaString(env, build_settings::kAdmobBannerId);
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_Vexmoor_ObjCalls_GetRewardVideoEnabled(JNIEnv*, jclass) {
    return JNI_TRUE;
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_Vexmoor_ObjCalls_GetInterstitialEnabled(JNIEnv*, jclass) {
    return JNI_TRUE;
}

#endif  // TINTFEUD_HAVE_JNI
