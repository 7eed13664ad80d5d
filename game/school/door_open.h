#pragma once

#include "engine/core/object.h"

namespace viza {

class Animator;
class Behaviour;

// What every door behaviour shares: the door's own controller and its bool "Open".
namespace door_open {

// The animation controller on the door's object; an error line naming the door when it has none
// (the door then stays as it is).
Ref<Animator> controller_of(Behaviour& door);

// Sets "Open" on `anim`; does nothing when the door has no controller (reported at set-up).
void set(const Ref<Animator>& anim, bool open);

}  // namespace door_open
}  // namespace viza
