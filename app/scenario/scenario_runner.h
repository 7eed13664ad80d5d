#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/run/options.h"
#include "app/scenario/scenario_values.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace viza {

// Runs a scenario: a plain-text file of steps, one a line, that drives the headless game and
// checks it. '#' starts a comment; arguments are separated by spaces, "double quotes" hold
// spaces (with \" and \\ inside). A quoted word is always text: "3" is not a number and "line"
// is not a keyword. PATH is an object path from a scene root ("UI Root/Gold/GoldLabel"),
// inactive objects and persistent objects included. OP is one of == != < <= > >=.
//
// Steps. One that cannot run (bad arguments, no such object, the application not started)
// fails the scenario; the rest still run.
//
//   pref int KEY N | pref string KEY "text"   set a preference (before start: as stored by an
//                                              earlier run)
//   start [SCENE]            start the application in SCENE (default: the build list's first)
//   restart [SCENE]          end every scene and persistent object, start again, same profile
//   stop                     end the application (the profile stays)
//   scene NAME               start there, or load NAME at once when already running
//   load NAME                ask for a scene change at the end of the next frame
//   frames N | seconds S     run frames (1/60 s each unless `frame_time` changed it); a quit
//                            request of the game ends them early
//   frame_time S             seconds per frame from now on (above 0, at most 60)
//   screen W H               the screen size in whole pixels, 1 to 16384 (default 1920 x 1080)
//   safe_area L R T B        safe-area insets in pixels (a notch), 0 0 0 0 by default
//   timescale X              set the time scale
//   send PATH OPERATION [ARG]    message by name; ARG: "text", 3 (int), 2.5 (float), true/false
//   set PATH Type.field VALUE    VALUE in scene-file form: 3, 2.5, "text", true, [1, 2], "@Path"
//   activate PATH true|false     set the object's own active flag
//   mark NAME                remember this moment for every `since NAME` below: the log
//                            position, the animation triggers set so far, the tweens played so
//                            far and the sounds played so far
//   anim_mark NAME | audio_mark NAME   the same moment for the animation or the audio checks only
//   touch down|move|up ID X Y          one touch event in screen pixels (origin bottom-left)
//   tap PATH                           a touch down and up where touch_target aims (the centre
//                                      of the object's first widget that takes touches; refused
//                                      when it is hidden, disabled or empty), one frame each;
//                                      it lands on whatever is in front, as a finger would
//   drag ID X1 Y1 X2 Y2 FRAMES         touch down, FRAMES moves in a straight line, touch up
//   warp PATH X Y Z                    put the NavMeshAgent on PATH at the mesh point there
//   place PATH X Y Z [YAW]             put the object at that world position (a rigid body
//                                      goes with it), turned to YAW degrees about the up axis
//
// Checks. Each counts as passed or failed; a failure prints the line and the actual value.
//
//   expect KIND ARGS...                the check KIND below, now
//   until KIND ARGS... [max SECONDS]   run frames until `expect KIND ARGS...` holds (checked
//                                      first before any frame, then after each); default 10 s of
//                                      frames; on timeout it fails with the last actual value
//
// KIND, with its arguments:
//
//   active PATH true|false             active in the hierarchy (it and all its parents)
//   active_self PATH true|false        the object's own flag, whatever its parents say
//   field PATH Type.field OP VALUE [TOL]   any registered field; VALUE as for `set` (an object
//                                      or component reference reads as its path, none as null);
//                                      numbers within TOL (default 1e-4)
//   position PATH X Y Z [TOL]          world position, TOL in world units (default 0.001)
//   rotation PATH PITCH YAW ROLL [TOL] world rotation, TOL in degrees (default 0.1)
//   scale PATH X Y Z [TOL]             local scale (what scale tweens move; default TOL 0.001)
//   components TYPE OP N               live components of the registered type TYPE, enabled or
//                                      not, on active or inactive objects, in the loaded scene
//                                      and the persistent objects (`components AdEmpty == 1`)
//   timescale [OP] X  |  scene [OP] INDEX   the time scale; the active scene's build index
//   pref KEY OP VALUE                  a stored preference ("text" compares as a string)
//   nopref KEY                         KEY is absent from the store
//
//   The log checks see every line the game writes, also those its log switch drops. They take
//   line patterns: [line] [info|error] "text". Plain, a pattern matches a line containing text
//   at any level; `line` asks for the whole line to equal text; `info` or `error` asks for that
//   level. Each pattern carries its own words: `order line "a" "b"` has "b" as a plain pattern.
//
//   log PATTERN  |  nolog PATTERN      some line matches (since the start); none does
//   line [info|error] "text"           a whole line equal to text (the same as `log line ...`)
//   count PATTERN OP N [since MARK]    how many lines match
//   order PATTERN PATTERN ... [since MARK]   lines match the patterns in this order (others
//                                      may come between)
//
//   text PATH "text"                   the label or text element shows exactly text
//   colour PATH R G B A [TOL]          the widget's colour, channels 0 to 1 (default TOL 0.01)
//   enabled PATH true|false            the button takes clicks
//   progress PATH VALUE [TOL]          the progress bar's or scrollbar's value
//   tween PATH TYPE playing|stopped    the tween TYPE (UIScaleTween, UIAlphaTween, UIColorTween)
//                                      on PATH is running now
//   tween PATH TYPE played OP N [since MARK]   how many times it was told to play (a pop that
//                                      restarts counts each time)
//   onscreen PATH                      the widgets on PATH lie wholly inside the screen
//   apart PATH PATH                    their rectangles share no area
//   blocked X Y                        a touch there reaches a shown blocking panel, nothing
//                                      beneath it (scenario_layout_steps.h)
//
//   anim PATH PARAM OP VALUE [TOL]     a float, int or bool parameter of the Animator on PATH
//   trigger PATH NAME set|unset        the trigger is set now (no transition took it yet)
//   trigger PATH NAME fired|quiet since MARK   it was, or was not, set after the mark
//   fired PATH TRIGGER OP N since MARK       how many times it was set after the mark
//   state PATH "Name"                  the current state of layer 0
//
//   navmesh X Y Z [TOL]                the navigation mesh has a point within TOL metres across
//                                      (default 0.05) of (X, Z), between Y - 2 and Y + 2
//   navmesh_none X Y Z                 no mesh point within 1 m across
//
//   played PATH "CLIP" OP N [since MARK]     sounds started by the AudioSource at PATH with the
//                                      clip ("sounds/step.wav"); PATH as the record keeps it, so
//                                      the object need not exist any more
//   playing PATH true|false            the AudioSource at PATH is playing
//   audio_paused true|false            the global audio pause
//
// A scenario that cannot be read (missing, a folder or a device, over 16 MiB) or that holds no
// step fails. The run ends with "N passed, N failed" and returns 0 only when every check passed
// and every step ran.
class ScenarioRunner {
public:
    using Word = ScenarioWord;
    using Args = std::vector<Word>;
    // A step or check: runs with its arguments; returns "" when it passed, or what went wrong.
    // A result that begins with "usage:" is a mistake in the scenario, which `until` does not
    // wait out.
    using StepFn = std::function<std::string(const Args&)>;
    // Called by `mark NAME`, so that each kind of check can remember the moment its own way.
    using MarkFn = std::function<void(const std::string& name)>;

    // The largest scenario file read, in bytes.
    static constexpr std::uintmax_t max_file_size = 16u << 20;
    // A week of frames at 60 a second: a longer run is a typing mistake, not a test.
    static constexpr double max_run_frames = 7 * 24 * 3600 * 60.0;
    // How long `until` waits without `max`, in seconds of frames.
    static constexpr double default_until_seconds = 10;

    ScenarioRunner(Options options, std::ostream& out);
    ~ScenarioRunner();

    // Runs every line; prints each failure with its line number and a final "N passed, N failed".
    // Returns 0 when every check passed and every step ran.
    int run_file(const std::filesystem::path& file);
    int run_text(const std::string& text, const std::string& name);

    // Adds a step word ("tap", "touch", ...) or a check kind ("text", "anim", ...).
    void add_step(const std::string& word, StepFn fn) { steps_[word] = std::move(fn); }
    void add_check(const std::string& kind, StepFn fn) { checks_[kind] = std::move(fn); }
    void add_mark_hook(MarkFn fn) { mark_hooks_.push_back(std::move(fn)); }

    // --- for the steps ----------------------------------------------------------------------
    Engine* engine() { return engine_.get(); }
    // "" while the application runs, else what a step that needs it should say.
    std::string need_engine() const;
    // Starts the application in `scene` (the build list's first when empty); "" or what failed.
    std::string start(const std::string& scene);
    void stop();
    // Runs `count` frames, fewer when the game asks to quit.
    std::string run_frames(long count);
    double frame_time() const { return frame_time_; }
    void set_frame_time(double seconds);
    void set_screen(int width, int height);
    const std::filesystem::path& profile() const { return profile_; }

    // The object at PATH, or nullptr with `error` set.
    GameObject* object_at(const std::string& path, std::string& error);
    // The component of type Type on PATH and its field, from "Type.field"; "" or what is missing.
    std::string field_at(const std::string& path, const std::string& type_dot_field,
                         Component*& component, const FieldInfo*& field);

    // Every log line since the start (across restarts), and the positions `mark` remembered.
    const std::vector<LogLine>& lines() const { return lines_; }
    // The log position of mark `name`, or "" and `error` set.
    bool log_mark(const std::string& name, std::size_t& position, std::string& error) const;
    // Runs every mark hook and remembers the log position.
    void mark(const std::string& name);

private:
    std::string expect(const Args& a);
    std::string until(const Args& a);

    Options options_;
    std::ostream& out_;
    std::filesystem::path profile_;
    bool own_profile_ = false;
    std::string run_stopped_;  // why the scenario cannot go on at all (an unusable profile)
    std::unique_ptr<Engine> engine_;
    double frame_time_ = 1.0 / 60.0;
    int screen_w_ = 1920, screen_h_ = 1080;
    std::vector<LogLine> lines_;
    std::map<std::string, std::size_t> marks_;
    std::vector<MarkFn> mark_hooks_;
    std::map<std::string, StepFn> steps_;
    std::map<std::string, StepFn> checks_;
    int passed_ = 0;
    int failed_ = 0;
};

// Splits a scenario line into words ("double quotes" keep spaces). Returns false on an
// unterminated quote.
bool split_scenario_line(const std::string& line, ScenarioRunner::Args& words);

}  // namespace viza
