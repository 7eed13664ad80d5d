#pragma once

#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/time/routine.h"
#include "game/school/club_rules.h"

namespace viza {

class CapsuleCollider;
struct AnimatorController;
class Collider;
class GameObject;

// The life of a club student, shared by the three clubs' behaviours (NerdNPCScript,
// SportClubNPCScript, BikiniClubNPCScript), which hold the fields in their own orders and give
// their ClubRules as `Self::rules`.
//
// Walking: the navigation agent visits `points` in order, cyclically (the next one once the
// remaining distance is below 0.5; see ClubRules::reached), at 2.5 units/s whenever the
// controller is in "Idle" and at the scene's speed until then. "CurrentSpeed" follows the
// agent's speed setting. In "Damaged" and "Cry" the student stands (speed 0).
//
// Hits: a collider of one of the player's weapons entering the student's volume. A hurting one
// spawns the slash effect, lowers `Health` and sets "Damaged"; at 0 or less (again at every
// further hurting hit, as long as the capsule is on) the store pays the defeat reward, the
// capsule goes off, the club's respect counter counts, "Cry" goes on and the walk-away starts:
// 10 s of game time later "Cry" goes off and the student runs on at 4 ("Called" in the log). A
// wrong weapon (sport and bikini clubs) costs nothing and sets "Action": while that state lasts
// student and player stand facing each other and the player's controls stay hidden. Either way
// the weapon's hit volume goes off, so one swing counts once. The capsule comes back as soon as
// the student is within 5 of its current point.
//
// Respawn: entering a volume tagged "StatusBox" while defeated warps the student to one of four
// spots (a roll of 1 to 4 with the game's random numbers), with `Health` 3, speed 2.5 and "Cry"
// off; the route goes on from `destPoint`.
//
// Needs on its object a NavMeshAgent, an Animator and a CapsuleCollider; in the scene an object
// named "Player" with a VizaController and "PointsManager" with the PointsScript. A missing one
// is one error line at set-up, and the steps that need it are skipped (a defeat still counts
// respect without a store, and still pays without a player).
template <class Self>
class ClubStudent : public Behaviour {
public:
    static constexpr float walk_speed = 2.5f;
    static constexpr float run_speed = 4.0f;
    static constexpr double cry_seconds = 10;
    static constexpr float capsule_back_within = 5.0f;
    static constexpr std::int32_t full_health = 3;
    // Where defeated students come back, by roll 1 to 4.
    static constexpr Vec3 respawn_spots[4] = {
        {-1.5f, 1, -16}, {-1.5f, 1, 80}, {38.7f, 1, -15.56f}, {38.7f, 1, 68}};

    // A copy of `effectToPlay` at `instancePlace`, turned like the student. The copy removes
    // itself (the effect templates carry a self-removing behaviour).
    void PlaySlashEffect();

protected:
    void start() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;

    // "Special" on the player's controller (the student's "Action" clip calls it by name).
    void start_player_animation();

private:
    Self& self() { return static_cast<Self&>(*this); }
    void GotoNextPoint();
    void RandomPosition();
    Routine WalkAway();
    void hurt();
    void wrong_weapon();
    // The active object tagged "Weapon" (the player's current weapon), with its hit volume off.
    void take_weapon();
    void set_capsule(bool on);
    // The player turned to face the student on the level.
    void player_faces_student();
    void student_looks_at_player();

    Ref<CapsuleCollider> capsule_;
    // The controller's indices of the states the frame tick asks about, found again whenever the
    // Animator plays another controller (a loaded controller lives as long as the engine, so its
    // address is never another's). -1: the controller has no such state.
    struct StateIds {
        const AnimatorController* controller = nullptr;
        int idle = -1;
        int damaged = -1;
        int cry = -1;
        int action = -1;
    };
    StateIds states_;
};

}  // namespace viza
