#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

// Gives every tween on `target` (by default its own object) the duration `duration`, at awake,
// before any of them plays its first frame, and again whenever "Apply" is called by name. With
// `includeChildren` the tweens of the whole hierarchy below take it too. A duration that is
// negative or not finite is an error line and changes nothing.
class TweenDurationSetter : public Behaviour {
public:
    static void describe(TypeInfo<TweenDurationSetter>& t);

    float duration = 1.0f;
    Ref<GameObject> target;
    bool includeChildren = false;

    void Apply();

protected:
    void awake() override { Apply(); }
};

}  // namespace viza
