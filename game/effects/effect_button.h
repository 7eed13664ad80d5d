#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

class ModelSwapper;

// A button's operation "PressEffect": plays what the selected model does. The selected model is
// the one `swapper` shows, or `target` when there is no swapper. A model whose animation
// controller has the trigger `trigger` plays its attack (the trigger is set); any other model
// (a weapon, a prop) gets a copy of the `effect` template at `effectOffset` from its origin, in
// its own axes, which removes itself as every spawned effect does.
//
// No model, or a model with neither an attack nor an effect to play, is an error line and plays
// nothing.
class EffectButton : public Behaviour {
public:
    static void describe(TypeInfo<EffectButton>& t);

    Ref<ModelSwapper> swapper;
    Ref<GameObject> target;
    std::string trigger = "Play";
    Ref<GameObject> effect;
    Vec3 effectOffset{0, 0.8f, 0};

    void PressEffect();
};

}  // namespace viza
