#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Animator;
class Collider;
class GameObject;
class VizaController;

// The sport club's door ("SportClubDoorScript"): it opens for the player only, once she has
// beaten two sport club girls (`sportClubRespect` 2 or more), and only as she enters; reaching 2
// while standing inside opens nothing until she leaves and enters again. Her leaving closes it
// whatever the respect; other colliders neither open nor close it.
//
// `Player` is the object named "Player", looked up at set-up with its VizaController. Without
// them (one error line) the door stays shut.
class SportClubDoorScript : public Behaviour {
public:
    static void describe(TypeInfo<SportClubDoorScript>& t);

    static constexpr double respect_needed = 2;

protected:
    void start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    Ref<Animator> anim;
    Ref<VizaController> vizaScript;

public:
    Ref<GameObject> Player;
};

}  // namespace viza
