#include "engine/platform/android_bridge.h"

#include <utility>

namespace viza {

AndroidBridge::AndroidBridge(Engine& engine, DesktopAdHostConfig host) : engine_(engine) {
    auto desktop = std::make_unique<DesktopAdHost>(engine_, answers_, std::move(host));
    desktop_host_ = desktop.get();
    activity_ = std::move(desktop);
}

void AndroidBridge::install(std::unique_ptr<ActivityBridge> activity) {
    if (!activity) {
        return;
    }
    desktop_host_ = dynamic_cast<DesktopAdHost*>(activity.get());
    activity_ = std::move(activity);
}

void AndroidBridge::frame_start() {
    activity_->frame_start();
    answers_.deliver(engine_);
}

}  // namespace viza
