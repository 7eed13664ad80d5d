package com.viza.test;

import android.app.Activity;
import com.viza.engine.VizaPlayer;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

/**
 * The ad host's activity for the bridge's tests: records every request it gets, answers reward
 * requests from a thread of its own when told to, and keeps weak references to the objects the
 * native side touched so a test can show that none of them is still held.
 */
public class TestActivity extends Activity {
    public static String platformName;

    private static final List<String> calls = new ArrayList<>();
    private static final List<WeakReference<Object>> watched = new ArrayList<>();
    private static final List<Thread> senders = new ArrayList<>();
    private static String answerObject;
    private static String answerText;
    private static String lastAward;

    /** A fresh activity becomes the current one; no answers, no records, nothing watched. */
    public static synchronized void reset() {
        forget();
        watched.clear();
        VizaPlayer.currentActivity = new TestActivity();
    }

    /** Drops every reference the Java side holds itself: no activity, no records. */
    public static synchronized void forget() {
        calls.clear();
        answerObject = null;
        answerText = null;
        lastAward = null;
        platformName = null;
        VizaPlayer.currentActivity = null;
    }

    /** Replaces the current activity with a new one that is watched; null removes it. */
    public static synchronized void replaceActivity(boolean present) {
        VizaPlayer.currentActivity = present ? watch(new TestActivity()) : null;
    }

    /** Sets platformName to a new, watched copy of the text (null clears it). */
    public static synchronized void setPlatformName(String value) {
        platformName = value == null ? null : watch(new String(value));
    }

    /** Reward requests are answered with sendMessage(object, "ReceiveRewardFromAndroid", text). */
    public static synchronized void answerRewards(String object, String text) {
        answerObject = object;
        answerText = text;
    }

    /** Calls back into the native side from a new thread, as the ad SDK does. */
    public static synchronized void sendFromThread(String object, String method, String arg) {
        Thread t = new Thread(() -> VizaPlayer.sendMessage(object, method, arg));
        senders.add(t);
        t.start();
    }

    public static void awaitSenders() throws InterruptedException {
        List<Thread> all;
        synchronized (TestActivity.class) {
            all = new ArrayList<>(senders);
            senders.clear();
        }
        for (Thread t : all) {
            t.join();
        }
    }

    public static synchronized String[] takeCalls() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }

    /** The UTF-16 code units of the last award, in hex, space-separated. */
    public static synchronized String lastAwardUnits() {
        StringBuilder out = new StringBuilder();
        for (int i = 0; lastAward != null && i < lastAward.length(); ++i) {
            out.append(i == 0 ? "" : " ").append(Integer.toHexString(lastAward.charAt(i)));
        }
        return out.toString();
    }

    public static synchronized int lastAwardLength() {
        return lastAward == null ? -1 : lastAward.length();
    }

    /** How many watched objects are still reachable after collecting garbage. */
    public static int heldObjects() throws InterruptedException {
        int held = 0;
        for (int attempt = 0; attempt < 10; ++attempt) {
            System.gc();
            held = 0;
            synchronized (TestActivity.class) {
                for (WeakReference<Object> ref : watched) {
                    held += ref.get() == null ? 0 : 1;
                }
            }
            if (held == 0) {
                break;
            }
            Thread.sleep(20);
        }
        return held;
    }

    private static synchronized <T> T watch(T object) {
        watched.add(new WeakReference<>(object));
        return object;
    }

    private static synchronized void record(String call) {
        calls.add(call);
    }

    public void ADShowKaiPing() { record("ADShowKaiPing"); }
    public void ADShowBanner() { record("ADShowBanner"); }
    public void ADShowNative() { record("ADShowNative"); }
    public void ADShowNative_IntervalTime() { record("ADShowNative_IntervalTime"); }
    public void ADShowNative_IntervalNumber() { record("ADShowNative_IntervalNumber"); }
    public void ADShowChaPing() { record("ADShowChaPing"); }
    public void ADShowQuit() { record("ADShowQuit"); }
    public void MoreExciting() { record("MoreExciting"); }
    public void ADShowMobileType() { record("ADShowMobileType"); }
    public void YinSiZhengCe() { record("YinSiZhengCe"); }
    public void DisableShowBanner() { record("DisableShowBanner"); }
    public void EnableShowBanner() { record("EnableShowBanner"); }
    public void DestroyNativeAd() { record("DestroyNativeAd"); }

    public void ADShowReward(String award) {
        String object;
        String text;
        synchronized (TestActivity.class) {
            record("ADShowReward(" + award + ")");
            lastAward = award;
            watch(award);
            object = answerObject;
            text = answerText;
        }
        if (text != null) {
            sendFromThread(object, "ReceiveRewardFromAndroid", text);
        }
    }

    /** An ad SDK that fails inside the call. */
    public void Explode() {
        throw new IllegalStateException("ad network down");
    }
}
