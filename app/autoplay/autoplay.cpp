#include "app/autoplay/autoplay.h"

#include <cmath>
#include <cstdio>

#include "app/run/run_session.h"
#include "engine/audio/audio_system.h"
#include "engine/platform/application.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widget.h"
#include "engine/ui/widgets.h"
#include "game/progress/points_script.h"
#include "game/progress/progress_keys.h"
#include "game/progress/saved_bools.h"

namespace viza {

namespace {
constexpr double frame_s = 1.0 / 60.0;
}  // namespace

Autoplay::Autoplay(Engine& engine) : engine_(engine), touches_(engine, [this] { frame(); }) {}

std::function<bool(Engine&)> Autoplay::in_scene(int index) {
    return [index](Engine& e) { return SceneManager::of(e).active_scene_index() == index; };
}

std::function<bool(Engine&)> Autoplay::visible(std::string path) {
    return [path](Engine& e) { return static_cast<bool>(touch_target(e, path)); };
}

std::function<bool(Engine&)> Autoplay::in_scene_and_visible(int index, std::string path) {
    return [index, path](Engine& e) {
        return SceneManager::of(e).active_scene_index() == index &&
               static_cast<bool>(touch_target(e, path));
    };
}

// Every frame the bot runs comes through here: once the game has quit (or a signal asked it to),
// no step can happen any more, and the play ends instead of spinning in a step's loop.
void Autoplay::frame() {
    if (Application::of(engine_).quit_requested()) {
        throw Quit{};
    }
    engine_.frame();
}

long Autoplay::frame_count(double seconds) {
    return std::max(1L, std::lround(seconds / frame_s));
}

void Autoplay::frames(double seconds) {
    run_frames(frame_count(seconds));
}

void Autoplay::run_frames(long count) {
    for (long i = 0; i < count; ++i) {
        frame();
    }
}

bool Autoplay::run_frames_until(const std::function<bool(Engine&)>& ready, double seconds) {
    const long n = std::lround(seconds / frame_s);
    for (long i = 0; i <= n; ++i) {
        if (!ready || ready(engine_)) {
            return true;
        }
        frame();
    }
    return false;
}

bool Autoplay::tap(const std::string& path, std::string& error) {
    error = touches_.tap(path);
    return error.empty();
}

bool Autoplay::is_visible(const std::string& path) {
    return static_cast<bool>(touch_target(engine_, path));
}

std::string Autoplay::text_at(const std::string& path) {
    GameObject* go = engine_.find_path(path);
    TextWidget* label = go && go->active_in_hierarchy() ? go->get_component<TextWidget>() : nullptr;
    return label ? label->text() : std::string();
}

bool Autoplay::can_press(const std::string& path) {
    if (!is_visible(path)) {
        return false;
    }
    auto* button = engine_.find_path(path)->get_component<UIButton>();
    return !button || button->is_enabled();
}

bool Autoplay::screen_rect_of(const std::string& path, UiRect& rect) {
    const TouchTarget target = touch_target(engine_, path);
    if (!target) {
        return false;
    }
    rect = target.widget->screen_rect();
    return true;
}

bool Autoplay::play(std::string& report) {
    int done = 0;
    for (const Step& s : steps_) {
        const std::string which =
            "autoplay: step " + std::to_string(done + 1) + " \"" + s.name + "\"";
        try {
            if (!run_frames_until(s.ready, s.timeout_s)) {
                report = which + " did not happen within " +
                         std::to_string(static_cast<int>(s.timeout_s)) + " s";
                return false;
            }
            frames(s.settle_s);
            std::string error;
            if (!s.tap.empty() && !tap(s.tap, error)) {
                report = which + ": " + error;
                return false;
            }
            if (s.act && !(error = s.act(*this)).empty()) {
                report = which + ": " + error;
                return false;
            }
        } catch (const Quit&) {
            report = which + ": the game quit (" + std::to_string(done) + " of " +
                     std::to_string(steps_.size()) + " steps done)";
            return false;
        }
        std::fprintf(stderr, "autoplay: %s\n", s.name.c_str());
        ++done;
    }
    report = "autoplay: " + std::to_string(done) + " of " + std::to_string(steps_.size()) +
             " steps done";
    for (const std::string& n : notes_) {
        report += "; " + n;
    }
    return true;
}

std::string progress_summary(Engine& engine) {
    // Read from what the game saved and holds; the bot only reports it.
    Preferences& prefs = Preferences::of(engine);
    auto owned = [&](const char* key) {
        auto values = saved_bools::decode(prefs.get_string(key));
        int count = 0;
        for (bool v : values.value_or(std::vector<bool>{})) {
            count += v ? 1 : 0;
        }
        return std::to_string(count);
    };
    std::string line = "coins " + std::to_string(prefs.get_int(progress_keys::SavedCoins)) +
                       "; owned: uniforms " + owned(progress_keys::uniforBools) + ", glasses " +
                       owned(progress_keys::glassesBools) + ", accessories " +
                       owned(progress_keys::accessoryBools);
    if (PointsScript* store = PointsScript::instance.get()) {
        line += "; equipped: uniform " + std::to_string(store->hearUniformIndex) + ", glasses " +
                std::to_string(store->hearGlassesIndex) + ", accessory " +
                std::to_string(store->hearAccessoryIndex);
    }
    return line;
}

int run_autoplay(const Options& options) {
    RunSession session(options);
    if (!session.start()) {
        return 1;
    }
    Engine* engine = &session.engine();
    SceneManager& scenes = SceneManager::of(*engine);
    Autoplay bot(*engine);
    if (options.autoplay_mode == "caught") {
        Autoplay::add_caught_flow(bot);
    } else if (options.seconds) {
        Autoplay::add_soak_flow(bot, *options.seconds);
    } else {
        Autoplay::add_game_flow(bot);
    }
    std::string report;
    const bool ok = bot.play(report);
    engine->frame();  // the last frame saves what changed
    const NullAudioBackend* heard = AudioSystem::of(*engine).null_backend();
    std::printf("%s; ended in scene \"%s\" after %.1f s of play; %s; %s%s\n", report.c_str(),
                scenes.active_scene_name().c_str(), engine->time().real_time(),
                progress_summary(*engine).c_str(),
                heard ? heard->summary().c_str() : "sounds: not recorded",
                RunSession::stop_note().c_str());
    return RunSession::exit_code(session.finish() && ok);
}

}  // namespace viza
