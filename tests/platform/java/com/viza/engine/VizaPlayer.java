package com.viza.engine;

/** The engine's player class as the game's Android project declares it. */
public class VizaPlayer {
    public static android.app.Activity currentActivity;

    /** Queues an answer for the engine; bound by the native side, callable from any thread. */
    public static native void sendMessage(String object, String method, String arg);
}
