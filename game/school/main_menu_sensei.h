#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Animator;

// The main menu's teacher figure. It only holds its animation controller (with the trigger
// "Hello"), which the roll call sets off at its last name; no behaviour of its own.
class MainMenuSensei : public Behaviour {
public:
    static void describe(TypeInfo<MainMenuSensei>& t);

    Ref<Animator> anim;  // scene data
};

}  // namespace viza
