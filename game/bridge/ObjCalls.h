#pragma once
#include <ctime>
#include <functional>
#include <string>

// The game's side of the bridge to the application's Java part (the class
// com/Vexmoor/ObjCalls): advertising, game-service identity, review prompt, store link and
// the device identifier. Each call looks the Java method up by name and signature; when the
// class or the method is missing, or Java throws, the call falls back to its default.
// Calls are made on the game's main thread.
class ObjCalls {
public:
    static constexpr const char* kJavaClass = "com/Vexmoor/ObjCalls";

    // The Java side starts the game services: sign-in, then the advertising networks.
    static void onCreate();
    // Starts both advertising waiting periods now, then initialises the ad networks.
    static void ADS_Init();

    // The device's stable identifier as Java last gave it; "" when never obtained.
    static std::string GetDeviceID();
    // True when Java reports that a review prompt was shown.
    static bool RequestReview();
    static void AdsBannerVisibled(bool visible);
    // Shows a cached interstitial once wait seconds have passed since the start or since
    // the last one shown.
    static void ADS_ShowInterstitial(int wait);
    static bool ADS_IsRewardReady(int wait);
    // Java's status of the last rewarded video: 1 reward earned, 2 finished without reward,
    // anything else still running; -1 without the Java part.
    static int ADS_GetRewardStatus();
    static void ADS_ShowReward();
    // The game-service identity, or nullptr while Java has none. The text stays valid until
    // the next call of the same function.
    static const char* GetPlayerID();
    static const char* GetPlayerName();
    static void ShowMoreApps();

    // The last banner visibility asked for.
    static bool IsBannerVisible();

    // Replaces the clock behind the waiting periods (whole seconds); an empty function
    // restores the C library's time().
    static void SetClock(std::function<time_t()> clock);
    // Forgets all bridge state: times, banner flag and cached texts.
    static void Reset();
};
