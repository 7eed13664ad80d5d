#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

class Animator;

// Sets one parameter of an animation controller: on its first frame (with `onStart`, the
// default) and whenever "Apply" is called by name (a button, an animation event). `kind` is
// "float", "int", "bool" (`value` not 0 is true) or "trigger" (`value` unused). `animator` is
// the controller to set, by default the one on this object. A missing controller or an unknown
// kind is an error line and sets nothing; a parameter the controller lacks is the Animator's own
// error line.
class AnimatorParameterSetter : public Behaviour {
public:
    static void describe(TypeInfo<AnimatorParameterSetter>& t);

    Ref<Animator> animator;
    std::string parameter;
    std::string kind = "float";
    float value = 0;
    bool onStart = true;

    void Apply();

protected:
    void start() override;
};

}  // namespace viza
