#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "game/school/club_student.h"

namespace viza {

class Animator;
class GameObject;
class NavMeshAgent;
class PointsScript;
class Transform;
class VizaController;

// A sport club student (see ClubStudent): hurt from the kendo sword on; the cosplay sword is a
// wrong weapon, answered with its "Action". When hit, the player turns to face it. A defeat counts
// callSportRespect.
class SportClubNPCScript : public ClubStudent<SportClubNPCScript> {
public:
    static void describe(TypeInfo<SportClubNPCScript>& t);
    static const ClubRules rules;

    // "Special" on the player; the "Action" clip calls it by name.
    void StartPlayerAnimation() { start_player_animation(); }
    // Called by the "Action" clip; the sport club girl makes no sound of her own.
    void StartSound() {}

    // Scene data and what set-up finds, in this order.
public:
    std::vector<Ref<Transform>> points;  // the route, visited in order, cyclically
private:
    std::int32_t destPoint = 0;  // index into points of the next point
    Ref<NavMeshAgent> agent;

public:
    std::int32_t Health = 3;  // hurting hits left before the defeat
private:
    Ref<Animator> anim;
    Ref<VizaController> vizaScript;

public:
    Ref<GameObject> Player;  // "Player", found at set-up
private:
    Ref<PointsScript> PScript;

public:
    Ref<GameObject> CountmMnager;   // "PointsManager", found at set-up
    Ref<GameObject> effectToPlay;   // the slash effect's template
    Ref<GameObject> instancePlace;  // where the slash effect appears
    Ref<GameObject> Weapon;         // the weapon of the last hit

private:
    friend class ClubStudent<SportClubNPCScript>;
};

}  // namespace viza
