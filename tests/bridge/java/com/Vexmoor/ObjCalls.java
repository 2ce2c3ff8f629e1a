package com.Vexmoor;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

// The application's Java part as the native bridge tests see it: every static method the
// game calls records the call (with its arguments and thread) and answers what the test
// scripted; the natives the game exports are declared here and called from Java.
public final class ObjCalls {
    private ObjCalls() {}

    // ---- scripted answers -------------------------------------------------------------
    public static int hasCache = 0;
    public static int hasReward = 0;
    public static int rewardStatus = 0;
    public static int requestReview = 0;
    public static String deviceId = "";
    public static String playerId = "";
    public static String playerName = "";
    // Methods named here throw instead of answering.
    private static final Set<String> throwing = new HashSet<>();

    // ---- what the native side did -----------------------------------------------------
    private static final List<String> calls = new ArrayList<>();
    private static final List<String> threads = new ArrayList<>();

    public static synchronized void reset() {
        hasCache = 0;
        hasReward = 0;
        rewardStatus = 0;
        requestReview = 0;
        deviceId = "";
        playerId = "";
        playerName = "";
        throwing.clear();
        calls.clear();
        threads.clear();
    }

    public static synchronized void throwFrom(String method) {
        throwing.add(method);
    }

    // The calls since the last take, one per line, then forgotten.
    public static synchronized String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    public static synchronized String takeThreads() {
        String all = String.join("\n", threads);
        threads.clear();
        return all;
    }

    public static int liveThreadCount() {
        return Thread.getAllStackTraces().size();
    }

    private static synchronized void record(String call) {
        calls.add(call);
        threads.add(Thread.currentThread().getName());
        String name = call.indexOf('(') >= 0 ? call.substring(0, call.indexOf('(')) : call;
        if (throwing.contains(name)) {
            throw new IllegalStateException("scripted failure in " + name);
        }
    }

    // ---- the methods the game calls ---------------------------------------------------
    public static void onGameCenterInit() { record("onGameCenterInit()"); }
    public static void onADS_Init() { record("onADS_Init()"); }
    public static void onAdmobInit(int a, int b, boolean c) {
        record("onAdmobInit(" + a + "," + b + "," + c + ")");
    }
    public static String getUniquePsuedoID() { record("getUniquePsuedoID()"); return deviceId; }
    public static int onRequestReview() { record("onRequestReview()"); return requestReview; }
    public static void onAdmobVisibled(boolean visible) { record("onAdmobVisibled(" + visible + ")"); }
    public static int onCB_HasCache() { record("onCB_HasCache()"); return hasCache; }
    public static void onCB_Show() { record("onCB_Show()"); }
    public static int onCB_HasReward() { record("onCB_HasReward()"); return hasReward; }
    public static int onCB_RewardStatus() { record("onCB_RewardStatus()"); return rewardStatus; }
    public static void onCB_ShowReward() { record("onCB_ShowReward()"); }
    public static String onGetPlayerID() { record("onGetPlayerID()"); return playerId; }
    public static String onGetPlayerName() { record("onGetPlayerName()"); return playerName; }
    public static void onCallOpenUrl(String url) { record("onCallOpenUrl(" + url + ")"); }

    // ---- for the helper's own tests -----------------------------------------------------
    // The code points received, in hex, so a test sees exactly what crossed the boundary.
    public static String codePoints(String s) {
        record("codePoints");
        StringBuilder out = new StringBuilder();
        s.codePoints().forEach(cp -> {
            if (out.length() > 0) out.append(' ');
            out.append(Integer.toHexString(cp));
        });
        return out.toString();
    }
    public static String echo(String s) { record("echo"); return s; }
    public static String nothing() { record("nothing()"); return null; }
    public static int add(int a, int b) { record("add"); return a + b; }
    public static boolean not(boolean b) { record("not"); return !b; }
    // Java's own decoding of UTF-8 bytes, to compare the native conversion with.
    public static String decodeUtf8(byte[] bytes) { return new String(bytes, StandardCharsets.UTF_8); }

    // ---- natives the game exports -----------------------------------------------------
    public static native void onCreate(String packageName, boolean tablet);
    public static native String GetUnityAdsID();
    public static native String GetAdmobAppID();
    public static native String GetAdmobFS();
    public static native String GetAdmobReward();
    public static native String GetAdmobID();
    public static native boolean GetRewardVideoEnabled();
    public static native boolean GetInterstitialEnabled();

    // The application starting up, as the Java side does it.
    public static void startApplication() {
        onCreate("com.Vexmoor.tintfeud", false);
    }

    // The same from a thread of Java's own; returns that thread's name.
    public static String startApplicationOnJavaThread() throws InterruptedException {
        Thread t = new Thread(ObjCalls::startApplication, "java-start");
        t.start();
        t.join();
        return t.getName();
    }

    // The advertising set-up the Java side reads from the native library.
    public static String advertisingSettings() {
        return String.join("|", GetUnityAdsID(), GetAdmobAppID(), GetAdmobFS(), GetAdmobReward(),
                GetAdmobID(), Boolean.toString(GetRewardVideoEnabled()),
                Boolean.toString(GetInterstitialEnabled()));
    }
}
