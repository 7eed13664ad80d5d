/*
 * Fades out the six parts of the loading screen and reports back to the loader on the same object.
 * PreloadSceneProgressBar calls StartTween once the load is ready, and the answer travels back
 * through its `Tweened` flag.
 */
#include "game/menus/preloader_tween.h"

#include <array>

#include "engine/core/engine.h"
#include "engine/ui/tween.h"
#include "game/menus/preload_scene_progress_bar.h"

namespace viza {

void PreloaderTween::describe(TypeInfo<PreloaderTween>& t) {
    t.field("FadeBackground", &PreloaderTween::FadeBackground)
        .field("FadeMapText", &PreloaderTween::FadeMapText)
        .field("FadeProgressBar", &PreloaderTween::FadeProgressBar)
        .field("FadeProgressForeground", &PreloaderTween::FadeProgressForeground)
        .field("FadeProgressThumb", &PreloaderTween::FadeProgressThumb)
        .field("FadeProgressLabel", &PreloaderTween::FadeProgressLabel)
        .operation("StartTween", &PreloaderTween::StartTween);
}

void PreloaderTween::StartTween() {
    // Each handle is paired with its field name so that the error line can say which one is unset.
    const std::array<std::pair<const char*, const Ref<GameObject>*>, 6> fades = {{
        {"FadeBackground", &FadeBackground},
        {"FadeMapText", &FadeMapText},
        {"FadeProgressBar", &FadeProgressBar},
        {"FadeProgressForeground", &FadeProgressForeground},
        {"FadeProgressThumb", &FadeProgressThumb},
        {"FadeProgressLabel", &FadeProgressLabel},
    }};
    for (const auto& [field, ref] : fades) {
        if (GameObject* go = ref->get()) {
            UIColorTween::begin(*go, 1.0f, Color{0, 0, 0, 0});
        } else {
            engine().log().error("PreloaderTween on \"" + object_path(game_object()) + "\": " +
                                 field + " is not set; that part of the screen does not fade");
        }
    }
    // The flag must be set before this call returns: LoadingSequence tests `Tweened` straight
    // after StartTween, with no wait between, and ends without allowing activation if it is still
    // false.
    if (auto* loader = game_object().get_component<PreloadSceneProgressBar>()) {
        loader->Tweened = true;
    } else {
        engine().log().error("PreloaderTween on \"" + object_path(game_object()) +
                             "\": no PreloadSceneProgressBar on the same object");
    }
}

}  // namespace viza
