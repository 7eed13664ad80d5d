#include "app/run/stop_signals.h"

#include <signal.h>

#include <csignal>
#include <memory>

#include "engine/core/engine.h"
#include "engine/platform/application.h"

namespace viza {

namespace {

volatile std::sig_atomic_t stop_signal = 0;

extern "C" void record_stop_signal(int signal) {
    stop_signal = signal;
}

}  // namespace

void StopOnSignal::attach(Engine& engine) {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = record_stop_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        return true;
    }();
    (void)installed;
    engine.add_service(std::make_unique<StopOnSignal>(engine));
}

int StopOnSignal::received() {
    return stop_signal;
}

void StopOnSignal::frame_start() {
    if (stop_signal != 0) {
        Application::of(engine_).quit();
    }
}

}  // namespace viza
