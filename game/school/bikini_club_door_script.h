#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Animator;
class Collider;

// The bikini club's door ("BikiniClubDoorScript"): open for anyone, on entering. Any collider
// entering sets "Open", any collider leaving clears it; with two inside and one leaving, the door
// stays shut until someone enters again. The door's own leaves are nobody.
class BikiniClubDoorScript : public Behaviour {
protected:
    void start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    Ref<Animator> anim;
};

}  // namespace viza
