#include "app/autoplay.h"

#include <cmath>
#include <cstdio>

#include "app/game_setup.h"
#include "engine/platform/application.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"

namespace viza {

namespace {
constexpr double frame_s = 1.0 / 60.0;

// The widget a finger would aim at on the object at `path`: one that takes touches, visible.
Widget* target_at(Engine& engine, const std::string& path) {
    GameObject* go = engine.find_path(path);
    if (!go || !go->active_in_hierarchy()) {
        return nullptr;
    }
    // An object can carry several widgets, so the first that passes all the tests wins. The
    // empty-rectangle test matters because callers aim at the centre.
    for (Widget* w : go->get_components<Widget>()) {
        if (w->accepts_touches() && w->is_visible() && !w->screen_rect().empty()) {
            return w;
        }
    }
    return nullptr;
}
}  // namespace

Autoplay::Autoplay(Engine& engine) : engine_(engine) {}

std::function<bool(Engine&)> Autoplay::in_scene(int index) {
    return [index](Engine& e) { return e.scenes().active_scene_index() == index; };
}

std::function<bool(Engine&)> Autoplay::visible(std::string path) {
    // The path is looked up again on every call, so a widget created after the step was added is
    // still found.
    return [path](Engine& e) { return target_at(e, path) != nullptr; };
}

std::function<bool(Engine&)> Autoplay::in_scene_and_visible(int index, std::string path) {
    return [index, path](Engine& e) {
        return e.scenes().active_scene_index() == index && target_at(e, path) != nullptr;
    };
}

void Autoplay::frames(double seconds) {
    const long n = std::max(1L, std::lround(seconds / frame_s));
    for (long i = 0; i < n && !engine_.app().quit_requested(); ++i) {
        engine_.frame();
    }
}

bool Autoplay::run_frames_until(const std::function<bool(Engine&)>& ready, double seconds) {
    const long n = std::lround(seconds / frame_s);
    for (long i = 0; i <= n; ++i) {
        if (!ready || ready(engine_)) {
            return true;
        }
        if (engine_.app().quit_requested()) {
            return false;
        }
        engine_.frame();
    }
    return false;
}

bool Autoplay::tap(const std::string& path, std::string& error) {
    Widget* w = target_at(engine_, path);
    if (!w) {
        error = "no visible button at \"" + path + "\"";
        return false;
    }
    // The centre is copied before any frame runs, so the release needs no widget pointer, which
    // the press may have made stale.
    const Vec2 centre = w->screen_rect().center();
    UiSystem& ui = UiSystem::of(engine_);
    ui.touch_down(0, centre);
    // A frame between press and release lets the game see them as separate events. Finger 0 leaves
    // finger 1 free to hold the stick.
    engine_.frame();
    ui.touch_up(0, centre);
    engine_.frame();
    return true;
}

bool Autoplay::play(std::string& report) {
    int done = 0;
    for (const Step& s : steps_) {
        if (!run_frames_until(s.ready, s.timeout_s)) {
            report = "autoplay: step " + std::to_string(done + 1) + " \"" + s.name +
                     "\" did not happen within " + std::to_string(static_cast<int>(s.timeout_s)) +
                     " s";
            return false;
        }
        frames(s.settle_s);
        if (!s.tap.empty()) {
            std::string error;
            if (!tap(s.tap, error)) {
                report =
                    "autoplay: step " + std::to_string(done + 1) + " \"" + s.name + "\": " + error;
                return false;
            }
        }
        std::fprintf(stderr, "autoplay: %s\n", s.name.c_str());
        ++done;
    }
    report = "autoplay: " + std::to_string(done) + " of " + std::to_string(steps_.size()) +
             " steps done";
    return true;
}

int run_autoplay(const Options& options) {
    auto engine = start_game(options);
    if (!engine) {
        return 1;
    }
    SceneManager& scenes = engine->scenes();
    Autoplay bot(*engine);
    Autoplay::add_game_flow(bot);
    std::string report;
    const bool ok = bot.play(report);
    engine->frame();  // the last frame saves what changed
    std::printf("%s; ended in scene \"%s\" after %.1f s of play, coins %d\n", report.c_str(),
                scenes.active_scene_name().c_str(), engine->time().real_time(),
                engine->prefs().get_int("SavedCoins"));
    return ok ? 0 : 1;
}

}  // namespace viza
