#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"
#include "engine/time/routine.h"

namespace viza {

class Animator;
struct AnimatorController;
class FancyCamera;
class GameObject;
class Joystick;
class Rigidbody;
class SphereCollider;
class Text;
class Transform;
class UILabel;

// The player on "Player" (tagged "Player", with a rigid body): the one owner of her state in the
// school scene. It dresses the character model in the equipped wardrobe items, steers her by the
// joystick relative to the camera's view, holds the weapon stance with its two HUD buttons,
// starts attacks and switches the current weapon's hit volume, and keeps the three club respect
// counters that drive the missions.
//
// Weapons, in `Weapon` order: "A_CosplaySword", "B_Kendo", "C_Katana", "D_Scythe", each tagged
// "Weapon" with a trigger sphere (its hit volume). `currenhtWeapon` is the current weapon's index
// and the number of missions completed. The three missions in order: 5 nerds, 10 sport club
// girls, 15 bikini club girls; each completion requests an interstitial, announces the new weapon
// in the message window, switches the HUD to the next counter and hint, and draws the next weapon.
//
// The character model's controller provides the floats "IdleStatus", "CurrentSpeed" and
// "Turning", the triggers "Withdrawing", "Sheathing", "Attack 1", "Attack 2", "Attack 3" (and
// "Special", set by students and the teacher) and the layer-0 states "Atk1", "Atk2", "Atk3",
// "withdrawing" and "sheathing", in which she turns on the spot but does not run.
//
// Who calls what: the HUD buttons call the Press* operations and ReleaseActionButton; the
// animation-event relay on the model calls StopAttack, OnAnimEnd and the slash effects; club
// students call the respect counters and use `PlayerAnim` and `UI`; the teacher reads and clears
// `withdrawSword`, sets `Disable` and `currentSpeed`, and calls PressWithdraw and ShowWindow;
// conversations call OnConversationStart and OnConversationEnd by name.
//
// Faults in the scene data never crash: an index that addresses nothing (the equipped accessory
// or glasses, `currenhtWeapon` in a stance or attack operation, the HUD group of a mission) skips
// that step with one error line; `currenhtWeapon` still advances at a mission's end. Without a
// progress store (the school scene started on its own) she wears the default items (index 0),
// with an error line.
class VizaController : public Behaviour {
public:
    static void describe(TypeInfo<VizaController>& t);

    static constexpr float SPEED_DAMP = 0.1f;      // seconds, damping of "CurrentSpeed"
    static constexpr float ROTATION_DAMP = 0.25f;  // seconds, damping of "Turning"

    // The quotas of the three missions.
    static constexpr double nerd_quota = 5;
    static constexpr double sport_quota = 10;
    static constexpr double bikini_quota = 15;

    // --- scene data and state other scripts use, in this order ---------------------------
    Ref<GameObject> Fcamera;              // carries the FancyCamera
    Ref<Joystick> joystickScript;         // the on-screen stick
    std::vector<Ref<GameObject>> Weapon;  // found in the model at set-up, in hierarchy order
    std::int32_t currenhtWeapon = 0;      // index into Weapon; missions completed
    Ref<GameObject> WithdrawingButton;    // shown while drawn; puts the weapon away
    Ref<GameObject> SheathingButton;      // shown while put away; draws the weapon
    Ref<GameObject> UI;                   // the root of the on-screen controls
    Ref<UILabel> NerdLabel, SportLabel, BikiniLabel, HintsLabel;
    std::vector<Ref<GameObject>> LabelGroups;  // HUD group per mission: 0 nerd, 1 sport, 2 bikini
    Ref<GameObject> effectToPlay_1, effectToPlay_2;  // slash effect templates
    Ref<GameObject> instancePlace;                   // where slash effects appear
    std::vector<Ref<GameObject>> PlayerSkins;        // the character models, by uniform index
    Ref<GameObject> Player;                          // the model shown; the equipped skin at set-up
    Ref<Animator> PlayerAnim;                        // the model's controller, found at set-up
    float Speed = 0;          // units/s at full deflection; 5, or 0 in attack and stance states
    float rotationSpeed = 0;  // turning gain per second; 5 from the first frame tick on
    float currentSpeed = 0;   // the joystick's deflection, 0 to 1, of the last frame tick
    double nerdRespect = 0;
    double sportClubRespect = 0;
    double bikiniClubRespect = 0;
    bool isPressedActionButton = false;  // while the HUD action button is held
    bool withdrawSword = false;          // weapon drawn
    bool Disable = false;                // true while the frame tick steers her; set at set-up
    Ref<GameObject> window;              // the message window
    Ref<Text> windowInfo;                // its text

    // --- operations ------------------------------------------------------------------------
    // Opens the message window with `info`.
    void ShowWindow(std::string info);
    void PressActionButton() { isPressedActionButton = true; }
    void ReleaseActionButton() { isPressedActionButton = false; }
    // Puts the weapon away and lets go of the action button.
    void OnConversationStart();
    // Puts the weapon away: the put-away button gives way to the draw button, the weapon goes
    // 1 s later (the one current then; nothing cancels that).
    void PressWithdraw();
    // Sets an attack trigger while drawn ("Attack 1" or "Attack 2" at random, "Attack 3" with
    // the scythe) and, drawn or not, switches the current weapon's hit volume on.
    void PressAttack();
    // The attack's end: the current weapon's hit volume goes off.
    void StopAttack();
    // Draws the current weapon, its hit volume off until an attack.
    void PressSheathing();
    // Makes weapon `nummber` current and the only one shown.
    void WeaponCheck(std::int32_t nummber);
    // Brings the on-screen controls back.
    void OnAnimEnd();
    // A copy of the effect template at `instancePlace`, turned like the player. Never removed
    // by the controller: the templates remove their own copies.
    void PlaySlashEffect_1();
    void PlaySlashEffect_2();

    // Missions. Each counter logs, counts up to its quota, shows "n/quota", and at the quota
    // completes its mission once (later calls only log that it is done).
    void callNerdRespect();
    void callSportRespect();
    void callBikiniRespect();
    // The mission's end: ad, window, HUD group off, next weapon, controls back, weapon drawn.
    void MissionOver();
    // Controls back and steering on; the HUD group and hint of the mission at hand.
    void OnConversationEnd();

protected:
    void start() override;
    void update() override;

private:
    // Waits 1 s of game time, then hides the weapon current at that moment.
    Routine DisableSword();

    // The entry of Weapon at `index`; nullptr with an error line naming `what` when there is
    // none.
    GameObject* weapon_at(std::int32_t index, const char* what);
    // The hit volume of the current weapon, or nullptr (error line).
    SphereCollider* weapon_collider(const char* what);
    void set_weapon_collider(bool on, const char* what);
    // Shows the one object tagged `tag` in the model at `index`, hides the others, and writes
    // the index line of the set-up.
    void dress(const char* tag, int index, const char* index_name);
    void spawn_effect(const Ref<GameObject>& effect, const char* name);
    void count(double& counter, double quota, const Ref<UILabel>& label, const char* suffix,
               bool& conquered, const char* done_line);
    void show_group(std::size_t index, const char* why);

    // Whether the player's current state holds her still (an attack, drawing, putting away).
    bool holds_still_now();

    Ref<Rigidbody> cachedRigidbody;
    Ref<Transform> cachedTransform;
    Ref<FancyCamera> fancyCamera;
    // Per state of the player's controller (base layer), whether it holds her still: found by
    // name once, and again whenever the Animator plays another controller (a loaded controller
    // lives as long as the engine, so its address is never another's).
    struct StillStates {
        const AnimatorController* controller = nullptr;
        std::vector<bool> states;
    };
    StillStates still_;
    bool conquerNerd = false;
    bool conquerSport = false;
    bool conquerBikini = false;
};

}  // namespace viza
