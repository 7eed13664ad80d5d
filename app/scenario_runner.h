#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace viza {

// Runs a scenario: a plain-text file of steps, one a line, that drives the headless game and
// checks it. '#' starts a comment; arguments are separated by spaces, "double quotes" hold
// spaces (with \" and \\ inside). The steps:
//
//   pref int KEY N | pref string KEY "text"   set a preference (before start: as stored by an
//                                              earlier run)
//   start [SCENE]          start the application in SCENE (default: the build list's first)
//   restart [SCENE]        end every scene and persistent object, start again, same profile
//   scene NAME             start there, or load NAME at once when already running
//   load NAME              ask for a scene change at the end of the next frame
//   frames N | seconds S   run frames (1/60 s each unless `frame_time` changed it)
//   frame_time S           seconds per frame from now on
//   screen W H             the screen size in pixels (default 1920 x 1080)
//   timescale X            set the time scale
//   send PATH OPERATION [ARG]   message by name; ARG: "text", 3 (int), 2.5 (float), true/false
//   set PATH Type.field VALUE   VALUE in scene-file form: 3, 2.5, "text", true, [1, 2], "@Path"
//   mark NAME              remember the log position
//   expect active PATH true|false
//   expect field PATH Type.field OP VALUE [TOL]   OP: == != < <= > >=; numbers within TOL
//   expect position PATH X Y Z [TOL]  |  expect rotation PATH PITCH YAW ROLL [TOL_DEGREES]
//   expect timescale OP X  |  expect scene OP INDEX  |  expect pref KEY OP VALUE
//   expect log "text" | expect nolog "text"   a line containing text (since the start)
//   expect count "text" OP N [since MARK]     lines containing text
//   expect order "a" "b" ...                  lines containing a, then b, ... in that order
//
// Object paths run from a scene root ("UI Root/Gold/GoldLabel") and reach persistent objects.
// The log checks see every line the game writes, also those its log switch drops.
class ScenarioRunner {
public:
    // A word of a step; `quoted` tells "3" (a string) from 3 (a number).
    struct Word {
        std::string text;
        bool quoted = false;
    };
    using Args = std::vector<Word>;
    // A step: runs with its arguments; returns "" when it passed, or what went wrong.
    using StepFn = std::function<std::string(const Args&)>;

    ScenarioRunner(Options options, std::ostream& out);
    ~ScenarioRunner();

    // Runs every line; prints each failure with its line number and a final "N passed, N failed".
    // Returns 0 when every check passed and every step ran.
    int run_file(const std::filesystem::path& file);
    int run_text(const std::string& text, const std::string& name);

    // Adds a step word ("tap", "touch", ...) or an `expect` kind ("text", "anim", ...).
    void add_step(const std::string& word, StepFn fn) { steps_[word] = std::move(fn); }
    void add_check(const std::string& kind, StepFn fn) { checks_[kind] = std::move(fn); }

    Engine* engine() { return engine_.get(); }
    // "" while the application runs, else what a step that needs it should say.
    std::string need_engine() const;
    // The object at PATH, or nullptr with `error` set.
    GameObject* object_at(const std::string& path, std::string& error);
    // The component of type Type on PATH and its field, from "Type.field"; "" or what is missing.
    std::string field_at(const std::string& path, const std::string& type_dot_field,
                         Component*& component, const FieldInfo*& field);
    // Lines recorded since `mark` (index into the record).
    const std::vector<LogLine>& lines() const { return lines_; }

private:
    std::string start(const std::string& scene);
    std::string stop();
    std::string run_frames(long count);
    void add_builtin_steps();

    Options options_;
    std::ostream& out_;
    std::filesystem::path profile_;
    bool own_profile_ = false;
    std::unique_ptr<Engine> engine_;
    double frame_time_ = 1.0 / 60.0;
    int screen_w_ = 1920, screen_h_ = 1080;
    std::vector<LogLine> lines_;
    std::map<std::string, std::size_t> marks_;
    std::map<std::string, StepFn> steps_;
    std::map<std::string, StepFn> checks_;
    int passed_ = 0;
    int failed_ = 0;
};

// Splits a scenario line into words ("double quotes" keep spaces). Returns false on an
// unterminated quote.
bool split_scenario_line(const std::string& line, ScenarioRunner::Args& words);

}  // namespace viza
