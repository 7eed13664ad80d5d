#pragma once

#include <jni.h>

#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/activity_bridge.h"

namespace viza {

class AnswerQueue;

// Where the running activity is found on the Java side: a static field of the engine's Android
// player class. The player class of the game's Android project must declare
//
//   package com.viza.engine;
//   public class VizaPlayer {
//       public static android.app.Activity currentActivity;  // set in the activity's onCreate
//       public static native void sendMessage(String object, String method, String arg);
//   }
//
// and the activity's class declares `public static String platformName` and the ad methods.
struct JniPlayerClass {
    std::string class_name = "com/viza/engine/VizaPlayer";  // JNI form, '/' between packages
    std::string activity_field = "currentActivity";
    std::string activity_type = "Landroid/app/Activity;";  // the field's JNI type signature
};

// The activity bridge of a device, over JNI. Every call runs on the calling thread's JNIEnv
// (attaching the thread for the length of the call when it was not attached), inside a local
// reference frame that is popped before it returns, and checks and clears a pending Java exception
// after every JNI call that may raise one. It keeps no Java reference between calls: the class,
// the activity and the strings are looked up anew each time.
//
// Trap: FindClass resolves through the class loader of the Java code that called into native
// code. On a device, call this from a thread that Java started and that runs the game through a
// native method (the player's render thread); a thread created natively sees only the system
// classes, and every call then quietly fails.
//
// While it lives, answers that Java sends through `VizaPlayer.sendMessage` go into `answers`
// (see register_answer_natives). One bridge at a time receives them, the newest; once it is
// destroyed, answers are dropped until another is made.
class JniActivityBridge : public ActivityBridge {
public:
    // `vm` and `answers` must outlive the bridge.
    JniActivityBridge(JavaVM* vm, AnswerQueue& answers, JniPlayerClass player = {});
    ~JniActivityBridge() override;
    JniActivityBridge(const JniActivityBridge&) = delete;
    JniActivityBridge& operator=(const JniActivityBridge&) = delete;

    std::optional<std::string> read_static_string(std::string_view field) override;
    bool call(std::string_view method) override;
    bool call(std::string_view method, std::string_view arg) override;

private:
    JavaVM* vm_;
    AnswerQueue& answers_;
    JniPlayerClass player_;
};

// Binds `static native void sendMessage(String object, String method, String arg)` of `java_class`
// (the player class) to the engine: each call queues an answer for the live JniActivityBridge's
// queue, from whatever Java thread makes it, and returns at once; with no bridge alive it is
// dropped. The strings are copied as UTF-16 and converted to UTF-8 (a null string is empty text,
// an unpaired surrogate U+FFFD). Call once, from JNI_OnLoad of the game's shared library (where
// FindClass sees the app's classes) or from a test. False, with no exception left pending, when the
// class does not declare that method.
bool register_answer_natives(JNIEnv* env, jclass java_class);

// The UTF-8 text of a Java string; empty for null. Leaves no local reference and no pending
// exception; nullopt when the JVM failed (out of memory).
std::optional<std::string> jni_to_utf8(JNIEnv* env, jstring text);

}  // namespace viza
