#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

// The loading screen's fade-out, on the same object as its PreloadSceneProgressBar. Each of the
// six fields names an object carrying a UI toolkit widget (background, map text, bar, bar
// foreground, thumb, label).
class PreloaderTween : public Behaviour {
public:
    static void describe(TypeInfo<PreloaderTween>& t);

    Ref<GameObject> FadeBackground;
    Ref<GameObject> FadeMapText;
    Ref<GameObject> FadeProgressBar;
    Ref<GameObject> FadeProgressForeground;
    Ref<GameObject> FadeProgressThumb;
    Ref<GameObject> FadeProgressLabel;

    // Starts a 1-second colour tween to transparent black (0, 0, 0, 0) on each of the six
    // objects, in field order, then sets `Tweened` on the PreloadSceneProgressBar of this
    // object. A missing object is an error line and is skipped; the others still fade and
    // `Tweened` is still set, so the scene change is not held up by a cosmetic fault.
    void StartTween();
};

}  // namespace viza
