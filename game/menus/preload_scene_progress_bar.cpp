#include "game/menus/preload_scene_progress_bar.h"

#include "engine/core/engine.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"
#include "game/menus/preloader_tween.h"

namespace viza {

void PreloadSceneProgressBar::describe(TypeInfo<PreloadSceneProgressBar>& t) {
    t.field("_ProgressBar", &PreloadSceneProgressBar::_ProgressBar)
        .field("_LevelToLoad", &PreloadSceneProgressBar::_LevelToLoad)
        .field("UseStoredLevelName", &PreloadSceneProgressBar::UseStoredLevelName)
        .field("PreloadHigh", &PreloadSceneProgressBar::PreloadHigh)
        .field("PreloadLow", &PreloadSceneProgressBar::PreloadLow)
        .field("StartPreload", &PreloadSceneProgressBar::StartPreload)
        .field("Tweened", &PreloadSceneProgressBar::Tweened);
}

void PreloadSceneProgressBar::start() {
    if (UseStoredLevelName) {
        _LevelToLoad = Preferences::of(engine()).get_string("LoadLevel");
    }
    if (PreloadHigh) {
        SceneManager::of(engine()).set_background_priority(LoadPriority::high);
    }
    if (PreloadLow) {
        SceneManager::of(engine()).set_background_priority(LoadPriority::low);
    }
    if (StartPreload) {
        start_routine(LoadingSequence());
    }
}

void PreloadSceneProgressBar::update() {
    if (!StartPreload) {
        return;
    }
    // Looked up on every tick, not once: scene data or a script may set `StartPreload` or point
    // `_ProgressBar` at the bar after the first frame, and the bar must follow from then on.
    UIProgressBar* bar = _ProgressBar ? _ProgressBar->get_component<UIProgressBar>() : nullptr;
    if (bar) {
        bar->set_value(loadProgress_);
        reported_no_bar_ = false;
    } else if (!reported_no_bar_) {
        reported_no_bar_ = true;
        engine().log().error("PreloadSceneProgressBar on \"" + object_path(game_object()) +
                             "\": _ProgressBar carries no UIProgressBar; no progress is shown");
    }
}

Routine PreloadSceneProgressBar::LoadingSequence() {
    // A handle: the component may be gone by the time the fades are due.
    Ref<PreloaderTween> tween = game_object().get_component<PreloaderTween>();
    engine().log().info("Loading Start");
    SceneManager& scenes = SceneManager::of(engine());
    // Checked here rather than left to load_async so that the fallback below names the cause.
    if (scenes.index_of(_LevelToLoad) < 0) {
        fall_back("no scene named \"" + _LevelToLoad + "\" in the build list");
        co_return;
    }
    async_ = scenes.load_async(_LevelToLoad);
    if (!async_) {
        fall_back("\"" + _LevelToLoad + "\" could not be started");
        co_return;
    }
    async_->set_allow_activation(false);
    while (!async_->is_done()) {
        loadProgress_ = async_->progress();
        if (loadProgress_ >= 0.9f) {
            loadProgress_ = 1;
            break;
        }
        co_await WaitNextFrame{};
    }
    if (async_->failed()) {
        fall_back("loading \"" + _LevelToLoad + "\" failed");
        co_return;
    }
    co_await WaitSeconds{2};
    if (tween) {
        tween->StartTween();
    } else {
        engine().log().error("PreloadSceneProgressBar on \"" + object_path(game_object()) +
                             "\": no PreloaderTween on the same object; the screen never fades");
    }
    if (!Tweened) {
        co_return;
    }
    co_await WaitSeconds{3};
    async_->set_allow_activation(true);
    while (!async_->is_done()) {
        co_await WaitNextFrame{};
    }
    // Reached only when activation failed: a successful one replaced this scene and ended the
    // sequence with it.
    fall_back("activating \"" + _LevelToLoad + "\" failed");
}

void PreloadSceneProgressBar::fall_back(const std::string& why) {
    engine().log().error(std::string("Loading screen: ") + why + "; going back to \"" +
                         fallback_scene + "\"");
    engine().time().set_time_scale(1);
    SceneManager::of(engine()).load(fallback_scene);
}

}  // namespace viza
