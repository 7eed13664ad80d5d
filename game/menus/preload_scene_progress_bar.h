#pragma once

#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/time/routine.h"

namespace viza {

class AsyncLoad;

// The loading screen's loader: loads `_LevelToLoad` in the background while the progress bar on
// `_ProgressBar` fills, holds the loaded scene back, lets the PreloaderTween on the same object
// fade the screen out, and then lets the engine switch to the loaded scene.
//
// On its first frame: `UseStoredLevelName` replaces `_LevelToLoad` by the preference
// "LoadLevel"; `PreloadHigh`, then `PreloadLow` set the engine's background loading priority
// (low wins when both are set); `StartPreload` starts the loading sequence. Without it nothing is
// loaded and the screen stays.
//
// Every frame tick on which `StartPreload` is set (whenever it was set) the bar on `_ProgressBar`
// shows the progress; a `_ProgressBar` without a UIProgressBar is one error line.
//
// Loading sequence (a timed sequence on this behaviour; it ends with the loading scene):
//   "Loading Start" is logged; the background load starts with activation held back; every frame
//   the bar follows the load's progress until it reaches 0.9 (loaded and waiting), when it jumps
//   to 1; 2 game seconds later PreloaderTween::StartTween fades the screen (1 s) and sets
//   `Tweened`; 3 game seconds later activation is allowed and the engine replaces this scene.
//   If `Tweened` is still unset at that point the sequence ends and the scene is never activated.
//
// Scene names are looked up in the build list only, by exact name. An empty or unknown name
// (for instance `UseStoredLevelName` with no "LoadLevel" ever written), or a load that fails,
// would leave the player on this screen for ever: it is logged as an error naming the scene and
// the game goes back to "MainMenuScene" at time scale 1 instead.
class PreloadSceneProgressBar : public Behaviour {
public:
    static void describe(TypeInfo<PreloadSceneProgressBar>& t);

    // Scene data. `_ProgressBar` carries the UIProgressBar that shows the progress.
    Ref<GameObject> _ProgressBar;
    std::string _LevelToLoad;
    bool UseStoredLevelName = false;
    bool PreloadHigh = false;
    bool PreloadLow = false;
    bool StartPreload = false;
    // Set by PreloaderTween::StartTween once the fades have started.
    bool Tweened = false;

    // Progress shown by the bar, 0 to 1.
    float load_progress() const { return loadProgress_; }

    // Where a failed or impossible load leads.
    static constexpr const char* fallback_scene = "MainMenuScene";

protected:
    void start() override;
    void update() override;

private:
    Routine LoadingSequence();
    void fall_back(const std::string& why);

    float loadProgress_ = 0;
    std::shared_ptr<AsyncLoad> async_;
    bool reported_no_bar_ = false;  // the missing bar is one error line, not one a frame
};

}  // namespace viza
