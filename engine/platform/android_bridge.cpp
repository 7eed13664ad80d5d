/*
 * Holds the current activity back end and, once a frame, runs it and then delivers the queued
 * answers to the engine.
 */
#include "engine/platform/android_bridge.h"

#include <utility>

#include "engine/core/engine.h"
#include "engine/platform/null_activity.h"

namespace viza {

AndroidBridge::AndroidBridge(Engine& engine)
    : engine_(engine), activity_(std::make_unique<NullActivity>()) {}

AndroidBridge& AndroidBridge::of(Engine& engine) {
    return engine.required_service<AndroidBridge>("AndroidBridge");
}

void AndroidBridge::install(std::unique_ptr<ActivityBridge> activity) {
    if (activity) {
        // Null never gets this far, so activity_ always points to a back end.
        activity_ = std::move(activity);
    }
}

void AndroidBridge::frame_start() {
    activity_->frame_start();
    // Comes second so that answers the back end has just queued go out in this same frame.
    answers_.deliver(engine_);
}

}  // namespace viza
