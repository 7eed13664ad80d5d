/*
 * Gives the door behaviours stateless helpers to find their controller, recognise their own
 * colliders and switch "Open".
 */
#include "game/school/door_open.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"

namespace viza::door_open {

namespace {
const std::int32_t open_id = Animator::id_of("Open");
}

Ref<Animator> controller_of(Behaviour& door) {
    Animator* anim = door.game_object().get_component<Animator>();
    if (!anim) {
        door.engine().log().error("door \"" + door.game_object().name() + "\" (" +
                                  door.type_name() +
                                  ") has no animation controller: it cannot open");
    }
    return anim;
}

// Climbs the parent chain from the collider's transform. For leaf, hinge, door it matches at the
// third step; a collider on the door itself matches at once, and passing the root means a
// stranger.
bool is_part_of_door(const Behaviour& door, const Collider& other) {
    for (const Transform* t = &other.transform(); t; t = t->parent()) {
        if (t == &door.transform()) {
            return true;
        }
    }
    return false;
}

void set(const Ref<Animator>& anim, bool open) {
    if (Animator* a = anim.get()) {
        a->set_bool(open_id, open);
    }
}

}  // namespace viza::door_open
