#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace viza {

// The running Android activity as the game sees it: static string fields of its class and void
// methods called by name with no argument or one string. Back ends: the JNI bridge on a device
// (jni_activity_bridge.h), NullActivity (null_activity.h), and whatever stand-in the app installs
// on a desktop (the engine knows no activity's methods); the game reaches whichever runs through
// AndroidBridge (android_bridge.h).
//
// Every call stands alone: it obtains what it needs on the other side, makes the call and releases
// it all before it returns, so nothing is held between calls. Every failure (no activity, no such
// class, field or method, an exception on the other side, memory) is swallowed and turned into the
// quiet result below: no log line, no exception, no state left behind. Main thread only.
class ActivityBridge {
public:
    virtual ~ActivityBridge() = default;

    // The static String field `field` of the activity's class, as UTF-8. nullopt when there is no
    // activity, no such field, or the field holds null.
    virtual std::optional<std::string> read_static_string(std::string_view field) = 0;

    // Calls the activity's `void method()`. False when it could not be called or threw.
    virtual bool call(std::string_view method) = 0;
    // Calls the activity's `void method(String)` with `arg`. `arg` is UTF-8; a byte that is not
    // part of valid UTF-8 reaches the other side as U+FFFD. False when it could not be called or
    // threw.
    virtual bool call(std::string_view method, std::string_view arg) = 0;

    // Run by AndroidBridge at the start of every frame, before queued answers are delivered; a
    // back end that answers on its own schedule (the desktop host) queues its answers here.
    virtual void frame_start() {}
};

}  // namespace viza
