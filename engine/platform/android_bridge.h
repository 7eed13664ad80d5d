#pragma once

#include <memory>

#include "engine/core/service.h"
#include "engine/platform/activity_bridge.h"
#include "engine/platform/answer_queue.h"
#include "engine/platform/desktop_ad_host.h"

namespace viza {

class Engine;

// The game's way to the Android activity, whichever back end runs:
// `engine.service<AndroidBridge>()` (nullptr when the runner did not add one, so every use checks
// it). It holds the activity back end (the desktop ad host unless another is installed: the JNI
// bridge on a device, a double in a test) and the queue of the ad host's answers, delivered at the
// start of every frame.
//
//   if (auto* android = engine().service<AndroidBridge>()) {
//       android->activity().call("ADShowReward", "Reward");
//   }
//
// Holds a reference to `engine`, which owns it.
class AndroidBridge : public Service {
public:
    explicit AndroidBridge(Engine& engine, DesktopAdHostConfig host = {});

    ActivityBridge& activity() { return *activity_; }
    // The desktop ad host when it is the back end in use, else nullptr.
    DesktopAdHost* desktop_host() { return desktop_host_; }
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
    DesktopAdHost* desktop_host_ = nullptr;
};

}  // namespace viza
