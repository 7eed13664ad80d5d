#pragma once

#include "engine/core/object.h"

namespace viza {

class Animator;
class Behaviour;
class Collider;

// What every door behaviour shares: the door's own controller and its bool "Open".
namespace door_open {

// The animation controller on the door's object; an error line naming the door when it has none
// (the door then stays as it is).
Ref<Animator> controller_of(Behaviour& door);

// Whether `other` belongs to the door itself (its own object or one below it: the leaves). A door
// whose volume holds its own leaves would otherwise count them as someone at the door and never
// close.
bool is_part_of_door(const Behaviour& door, const Collider& other);

// Sets "Open" on `anim`; does nothing when the door has no controller (reported at set-up).
void set(const Ref<Animator>& anim, bool open);

}  // namespace door_open
}  // namespace viza
