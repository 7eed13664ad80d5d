#include "app/run/run_session.h"

#include <csignal>
#include <utility>

#include "app/run/game_setup.h"
#include "app/run/output_file.h"
#include "app/run/run_hash.h"
#include "app/run/stop_signals.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"

namespace viza {

// Writes the replay as the run goes, into FILE.part beside the file (OutputFile); the finished
// file replaces FILE only at the end, so a run that is killed leaves the old file (if any)
// untouched and a .part without its end line, which the replay refuses as truncated.
class ReplayRecorder {
public:
    explicit ReplayRecorder(std::filesystem::path file) : file_(std::move(file)) {}

    bool open(std::uint64_t seed, const std::string& scene, std::string& error) {
        if (!out_.open(file_, error)) {
            error = "cannot write the recording: " + error;
            return false;
        }
        out_.write(replay_header_line(seed, scene));
        return true;
    }
    // Removes the unfinished .part: a start that failed leaves nothing behind.
    void abandon() { out_.abandon(); }
    // Frame k's real duration, as the engine's clock reads it at the start of frame k.
    void frame_started(double seconds) {
        ++frame_;
        if (seconds != last_seconds_) {
            out_.write(replay_frame_time_line(frame_, seconds));
            last_seconds_ = seconds;
        }
    }
    void touch(const TouchEvent& e) { out_.write(replay_touch_line(frame_, e)); }
    bool finish(std::string& error) {
        out_.write(replay_end_line(frame_));
        if (!out_.commit(error)) {
            error = "cannot write the recording: " + error;
            return false;
        }
        return true;
    }

private:
    std::filesystem::path file_;
    OutputFile out_;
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
    GameStart start;
    if (replay) {
        start.scene = replay->scene;
        start.fresh_profile = true;
        clock = std::make_unique<ReplayClock>(replay->frame_times);
    }
    if (!clock) {
        clock = std::make_unique<SimulatedClock>();
    }
    start.configure = [&](EngineConfig& config) -> std::string {
        if (replay) {
            config.seed = replay->seed;
        }
        if (!options_.record.empty()) {
            recorder_ = std::make_shared<ReplayRecorder>(options_.record);
            const std::string scene = !start.scene.empty() ? start.scene : options_.scene;
            if (std::string error; !recorder_->open(config.seed, scene, error)) {
                recorder_.reset();
                return error;
            }
            clock = std::make_unique<RecordingClock>(std::move(clock), recorder_);
        }
        config.clock = std::move(clock);
        return "";
    };
    start.attach = [this](Engine& engine) -> std::string {
        StopOnSignal::attach(engine);
        if (options_.hash) {
            hash_ = &engine.add_service(std::make_unique<RunHash>(engine));
        }
        // Touch input exists from the start in every run, so that recording changes nothing of
        // the order in which the services run.
        if (recorder_) {
            UiSystem::of(engine).set_delivery_observer(
                [rec = recorder_](const TouchEvent& e) { rec->touch(e); });
        }
        return "";
    };
    std::string error;
    engine_ = start_game(options_, std::move(start), error);
    if (!engine_) {
        hash_ = nullptr;
        if (recorder_) {
            recorder_->abandon();
            recorder_.reset();
        }
        std::fprintf(stderr, "viza: %s\n", error.c_str());
        return false;
    }
    return true;
}

int RunSession::exit_code(bool ok) {
    const int signal = StopOnSignal::received();
    return signal != 0 ? 128 + signal : ok ? 0 : 1;
}

std::string RunSession::stop_note() {
    const int signal = StopOnSignal::received();
    return signal == 0         ? ""
           : signal == SIGTERM ? ", stopped by SIGTERM"
           : signal == SIGINT  ? ", stopped by SIGINT"
                               : ", stopped by a signal";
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
