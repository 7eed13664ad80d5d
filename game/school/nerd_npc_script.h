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

// A nerd club student (see ClubStudent): hurt by all four weapons, so it has no answer to a
// wrong one; it picks its next route point already at a remaining distance of exactly 0.5; when
// hit it looks at the player, who turns to face it. A defeat counts callNerdRespect.
class NerdNPCScript : public ClubStudent<NerdNPCScript> {
public:
    static void describe(TypeInfo<NerdNPCScript>& t);
    static const ClubRules rules;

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
    Ref<GameObject> Player;         // "Player", found at set-up
    Ref<GameObject> Weapon;         // the weapon of the last hit
    Ref<GameObject> effectToPlay;   // the slash effect's template
    Ref<GameObject> instancePlace;  // where the slash effect appears
private:
    Ref<PointsScript> PScript;

public:
    Ref<GameObject> CountmMnager;  // "PointsManager", found at set-up

private:
    friend class ClubStudent<NerdNPCScript>;
};

}  // namespace viza
