#pragma once

#include <memory>

#include "engine/core/service.h"
#include "engine/platform/activity_bridge.h"
#include "engine/platform/answer_queue.h"

namespace viza {

class Engine;

// The game's way to the Android activity, whichever back end runs: AndroidBridge::of(engine), one
// of the standard services. It holds the activity back end (a NullActivity that refuses every
// call until another is installed: the JNI bridge on a device, the app's stand-in on a desktop,
// a double in a test) and the queue of the ad host's answers, delivered at the start of every
// frame. Which methods exist, and which answers are allowed, is for the game to say.
//
//   AndroidBridge::of(engine).activity().call("ShowBanner");
//
// Holds a reference to `engine`, which owns it.
class AndroidBridge : public Service {
public:
    explicit AndroidBridge(Engine& engine);

    // The engine's bridge; std::logic_error when the engine was built without one.
    static AndroidBridge& of(Engine& engine);

    ActivityBridge& activity() { return *activity_; }
    // Replaces the back end; the old one, with any answer it had yet to send, is destroyed. A null
    // back end is ignored.
    void install(std::unique_ptr<ActivityBridge> activity);

    AnswerQueue& answers() { return answers_; }

    // The back end's own frame work, then every queued answer.
    void frame_start() override;

private:
    Engine& engine_;
    AnswerQueue answers_;  // before activity_: a back end may refer to it until it is destroyed
    std::unique_ptr<ActivityBridge> activity_;
};

}  // namespace viza
