#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Collider;
class GameObject;

// Vaduzo watches the player: every physics step in which the collider of the object named
// "Player" stays in her trigger volume she turns to look at the player. She keeps her last
// orientation when the player leaves. No greeting animation.
class VaduzoScript : public Behaviour {
public:
    static void describe(TypeInfo<VaduzoScript>& t);

    Ref<GameObject> Player;  // looked up by name at set-up

protected:
    void start() override;
    void on_trigger_stay(Collider& other) override;
};

}  // namespace viza
