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

// A bikini club student (see ClubStudent): hurt from the katana on; the cosplay and kendo
// swords are wrong weapons, answered with its "Action". When hit it looks at the player, who is
// not turned. A defeat counts callBikiniRespect.
class BikiniClubNPCScript : public ClubStudent<BikiniClubNPCScript> {
public:
    static void describe(TypeInfo<BikiniClubNPCScript>& t);
    static const ClubRules rules;

    // "Special" on the player; the "Action" clip calls it by name.
    void StartPlayerAnimation() { start_player_animation(); }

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
    friend class ClubStudent<BikiniClubNPCScript>;
};

}  // namespace viza
