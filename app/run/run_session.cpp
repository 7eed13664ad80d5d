#include "app/run/run_session.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "app/run/game_setup.h"
#include "app/run/run_hash.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"

namespace viza {

// Writes the replay as the run goes, into FILE.part beside the file; the finished file replaces
// FILE only at the end, so a run that is cut short leaves the old file (if any) untouched and a
// .part without its end line, which the replay refuses as truncated.
class ReplayRecorder {
public:
    explicit ReplayRecorder(std::filesystem::path file)
        : file_(std::move(file)), part_(file_.string() + ".part") {}

    bool open(std::uint64_t seed, const std::string& scene) {
        out_.open(part_, std::ios::binary | std::ios::trunc);
        out_ << replay_header_line(seed, scene);
        return static_cast<bool>(out_);
    }
    // Frame k's real duration, as the engine's clock reads it at the start of frame k.
    void frame_started(double seconds) {
        ++frame_;
        if (seconds != last_seconds_) {
            out_ << replay_frame_time_line(frame_, seconds);
            last_seconds_ = seconds;
        }
    }
    void touch(const TouchEvent& e) { out_ << replay_touch_line(frame_, e); }
    bool finish(std::string& error) {
        out_ << replay_end_line(frame_);
        out_.close();
        std::error_code ec;
        if (!out_) {
            error = "cannot write " + part_.string();
        } else {
            std::filesystem::rename(part_, file_, ec);
            if (ec) {
                error = "cannot put " + file_.string() + " in place: " + ec.message();
            }
        }
        return error.empty();
    }
    const std::filesystem::path& part() const { return part_; }

private:
    std::filesystem::path file_, part_;
    std::ofstream out_;
    std::int64_t frame_ = 0;
    double last_seconds_ = 1.0 / 60.0;
};

namespace {

// Passes the inner clock's readings on and tells the recorder each one.
class RecordingClock : public Clock {
public:
    RecordingClock(std::unique_ptr<Clock> inner, std::shared_ptr<ReplayRecorder> recorder)
        : inner_(std::move(inner)), recorder_(std::move(recorder)) {}
    double tick() override {
        const double s = inner_->tick();
        recorder_->frame_started(s);
        return s;
    }

private:
    std::unique_ptr<Clock> inner_;
    std::shared_ptr<ReplayRecorder> recorder_;
};

// The frame times of a recording, frame by frame.
class ReplayClock : public Clock {
public:
    explicit ReplayClock(std::vector<ReplayFile::FrameTime> times) : times_(std::move(times)) {}
    double tick() override {
        ++frame_;
        while (next_ < times_.size() && times_[next_].frame <= frame_) {
            seconds_ = times_[next_++].seconds;
        }
        return seconds_;
    }

private:
    std::vector<ReplayFile::FrameTime> times_;
    std::size_t next_ = 0;
    std::int64_t frame_ = 0;
    double seconds_ = 1.0 / 60.0;
};

}  // namespace

RunSession::RunSession(const Options& options) : options_(options) {}

RunSession::~RunSession() = default;

bool RunSession::start(std::unique_ptr<Clock> clock, const ReplayFile* replay) {
    EngineConfig config = game_config(options_);
    if (replay) {
        config.seed = replay->seed;
        if (options_.profile.empty()) {
            config.profile_dir.clear();  // a fresh profile, as a recording from one expects
        }
        clock = std::make_unique<ReplayClock>(replay->frame_times);
    }
    if (!clock) {
        clock = std::make_unique<SimulatedClock>();
    }
    const std::string scene = replay && !replay->scene.empty() ? replay->scene : options_.scene;
    if (!options_.record.empty()) {
        recorder_ = std::make_shared<ReplayRecorder>(options_.record);
        if (!recorder_->open(config.seed, scene)) {
            std::fprintf(stderr, "viza: cannot write the recording %s: %s\n",
                         recorder_->part().c_str(), std::strerror(errno));
            return false;
        }
        clock = std::make_unique<RecordingClock>(std::move(clock), recorder_);
    }
    config.clock = std::move(clock);
    engine_ = make_game_engine(std::move(config), options_);
    if (options_.hash) {
        hash_ = &engine_->add_service(std::make_unique<RunHash>(*engine_));
    }
    // Touch input exists from the start in every run, so that recording changes nothing of the
    // order in which the services run.
    UiSystem& ui = UiSystem::of(*engine_);
    if (recorder_) {
        ui.set_delivery_observer([rec = recorder_](const TouchEvent& e) { rec->touch(e); });
    }
    SceneManager& scenes = SceneManager::of(*engine_);
    const std::string first = scene.empty() ? scenes.scene_name(0) : scene;
    if (!scenes.load_now(first)) {
        std::fprintf(stderr, "viza: cannot start in scene \"%s\"\n", first.c_str());
        return false;
    }
    return true;
}

bool RunSession::finish(std::FILE* out) {
    bool ok = true;
    if (recorder_) {
        std::string error;
        if (!recorder_->finish(error)) {
            std::fprintf(stderr, "viza: %s\n", error.c_str());
            ok = false;
        }
        recorder_.reset();
    }
    if (hash_) {
        std::fprintf(out, "%s\n", hash_->line().c_str());
    }
    return ok;
}

}  // namespace viza
