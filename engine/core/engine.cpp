/*
 * Brings an engine up and takes it down. The constructor settles what the config left open, a
 * clock and a profile folder, and makes two empty scenes; services join later through add_service.
 * The destructor closes the scenes while the services still exist, since the callbacks of dying
 * objects may use them, and lets go of the services only afterwards.
 */
#include "engine/core/engine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace viza {

namespace {
std::filesystem::path fresh_temp_profile() {
    static std::atomic<int> counter{0};
    // The process id separates parallel runs, the counter separates engines within one process:
    // the second engine of process 812 gets "viza-profile-812-1".
    auto dir = std::filesystem::temp_directory_path() /
               ("viza-profile-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
}  // namespace

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), random_(config_.seed), routines_(*this) {
    // After this line config_.clock is null in both cases; clock_ holds the only clock.
    clock_ = config_.clock ? std::move(config_.clock) : std::make_unique<SimulatedClock>();
    log_.set_verbose(config_.verbose);
    if (config_.profile_dir.empty()) {
        config_.profile_dir = fresh_temp_profile();
        own_profile_ = true;
    }
    active_scene_ = std::make_unique<Scene>(Scene{"Untitled", -1, {}});
    persistent_scene_ = std::make_unique<Scene>(Scene{"DontDestroyOnLoad", -1, {}});
}

Engine::~Engine() {
    each_service("engine_stopping", &Service::engine_stopping);
    close_all_scenes();
    routines_.stop_all();
    each_service("engine_stopped", &Service::engine_stopped);
    // Last added, first gone: a service may use those added before it until its end.
    services_by_type_.clear();
    while (!services_.empty()) {
        services_.pop_back();
    }
    if (own_profile_) {
        // With an error_code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(config_.profile_dir, ec);
    }
}

void Engine::report_exception(const Component& c, const char* hook, const char* what) {
    log_.error(std::string("Exception in ") + c.type_name() + "." + hook + " on \"" +
               object_path(c.game_object()) + "\": " + what);
}

}  // namespace viza
