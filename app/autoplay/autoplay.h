#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/run/options.h"
#include "app/touch/touch_gestures.h"
#include "engine/ui/widget.h"

namespace viza {

class Engine;

// A player bot for the headless game. It sees the screen the way a player does (which scene is
// up, which buttons are visible and where) and acts only by touching the screen, through the
// touch gestures (app/touch/touch_gestures.h) with a frame of the game between their events:
// a tap goes where touch_target aims, and a button counts as shown when it could be tapped. It
// never calls into the game's behaviours.
class Autoplay {
public:
    // One thing the bot does: wait (at most `timeout_s` of game frames) until `ready` holds, then
    // tap the widget at `tap` (a scene path; empty: just wait).
    struct Step {
        std::string name{};
        std::function<bool(Engine&)> ready{};
        std::string tap{};
        double timeout_s = 15;
        double settle_s = 0.5;  // look at the screen this long before acting, as a player would
        // A longer action, after the tap: "" when it went as expected, or what did not.
        std::function<std::string(Autoplay&)> act{};
    };

    explicit Autoplay(Engine& engine);

    void add(Step step) { steps_.push_back(std::move(step)); }
    // Plays every step in order; stops at the first one that cannot be done. Returns whether all
    // were done; `report` says how far it came.
    bool play(std::string& report);

    // Conditions for steps.
    static std::function<bool(Engine&)> in_scene(int index);
    static std::function<bool(Engine&)> visible(std::string path);
    static std::function<bool(Engine&)> in_scene_and_visible(int index, std::string path);

    // The steps of the newest whole flow of the game.
    static void add_game_flow(Autoplay& bot);
    // `--autoplay caught`: a new game in which the teacher catches the player four times.
    static void add_caught_flow(Autoplay& bot);
    // `--autoplay --seconds S`: a new game, then S seconds in the school (the missions, then
    // walking about), checking that the school does not grow.
    static void add_soak_flow(Autoplay& bot, double seconds);

    // What a player's eyes and fingers do, for actions. Taps use finger 0.
    bool tap(const std::string& path, std::string& error);
    // Gestures whose every step is a frame of the bot (ending the play once the game quits).
    TouchGestures& touches() { return touches_; }
    // Runs frames for `seconds` of the simulated clock (at least one). Every frame of the bot goes
    // through here or run_frames_until; once the game has quit, they end the play (see play).
    void frames(double seconds);
    void run_frames(long count);
    // The frames `seconds` of the simulated clock take (at least one).
    static long frame_count(double seconds);
    bool run_frames_until(const std::function<bool(Engine&)>& ready, double seconds);
    bool is_visible(const std::string& path);
    // The text a label at `path` shows; "" when there is none.
    std::string text_at(const std::string& path);
    // Whether the button at `path` can be pressed (shown and enabled).
    bool can_press(const std::string& path);
    // The screen rectangle (pixels) of the widget a tap on `path` aims at; false when there is
    // none (see touch_target).
    bool screen_rect_of(const std::string& path, UiRect& rect);
    Engine& engine() { return engine_; }
    // Notes the actions leave for the summary line.
    void note(std::string text) { notes_.push_back(std::move(text)); }
    const std::vector<std::string>& notes() const { return notes_; }

private:
    struct Quit {};  // thrown by frame() once the game has quit, caught by play()
    void frame();

    Engine& engine_;
    TouchGestures touches_;
    std::vector<Step> steps_;
    std::vector<std::string> notes_;
};

// Coins, owned and equipped items, as the summary line reports them.
std::string progress_summary(Engine& engine);

// `viza --headless --autoplay`: starts the game in the first scene, lets the bot play the whole
// flow through touch input, prints a one-line summary. Non-zero when a step did not happen.
int run_autoplay(const Options& options);

}  // namespace viza
