#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

class Animator;
class Collider;
class GameObject;
class NavMeshAgent;
class Transform;
class UILabel;
class VizaController;

// The teacher on patrol ("SenseiScript"). Its navigation agent walks `points` in order,
// cyclically (the next one once less than 0.5 is left). When the player walks into the teacher's
// trigger volume with her weapon drawn (entering, not being inside when she draws it), the
// teacher hurries to the spot where it saw her (speed 5, then 3 while 1 or more away) and
// catches her there, wherever she is by then: its "Action" plays, and while its "Special" state
// lasts the player stands facing it with her weapon flag off and her controls hidden. The
// animation then calls StartPlayerAnimation and StartAction by name.
//
// StartAction counts a warning on `WarningLabel` ("1/3" .. "3/3"): player and teacher are put
// back at their fixed spots (player_spot, teacher_spot), her weapon is put away and the message
// window says she was caught. The fourth catch ("4/3") ends the game instead: `blockingPanel`
// shows, one interstitial is requested and game time stops. RemoveWarnings (the game-over
// panel's continue offer calls it after a rewarded ad) clears the count, resumes time and counts
// the current catch afresh, so the label reads "1/3". A conversation stops the teacher (speed 0);
// its end sets speed 3.
//
// Scene faults: `destPoint` outside the route wraps into range with one error line; a missing
// player, controller, label or panel is one error line and skips the steps that need it.
class SenseiScript : public Behaviour {
public:
    static void describe(TypeInfo<SenseiScript>& t);

    static constexpr float sighting_speed = 5.0f;
    static constexpr float hurry_speed = 3.0f;
    static constexpr float after_catch_speed = 2.5f;
    static constexpr float after_conversation_speed = 3.0f;
    static constexpr float catch_distance = 1.0f;
    static constexpr std::int32_t warnings_tolerated = 3;
    static constexpr Vec3 player_spot{4.475f, 0, 16.902f};
    static constexpr Vec3 teacher_spot{4.5f, 0, 15.058f};

    // Scene data and what set-up finds, in this order.
    std::vector<Ref<Transform>> points;  // the patrol route
    std::int32_t destPoint = 0;          // index into points of the next point
    Ref<NavMeshAgent> agent;             // found at set-up

private:
    Ref<Animator> anim;
    Ref<VizaController> vizaScript;

public:
    Ref<GameObject> Player;  // "Player", found at set-up

private:
    float senseiSpeed = 0;
    bool violation = false;  // on the way to where it saw a drawn weapon
    bool reviving_ = false;  // StartAction runs for RemoveWarnings

public:
    Ref<GameObject> blockingPanel;  // the game-over panel
    std::int32_t Warnings = 0;
    Ref<UILabel> WarningLabel;

    void OnConversationStart();
    void OnConversationEnd();
    // A catch: one more warning, and either the player put back or the game over.
    void StartAction();
    // "Special" on the player's controller.
    void StartPlayerAnimation();
    void RemoveWarnings();
    // Kept for the scenes that bind it; does nothing.
    void ShowRewardedAdsRemoveWarnings() {}

protected:
    void start() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;

private:
    void GotoNextPoint();
    void player_faces_teacher();
};

}  // namespace viza
