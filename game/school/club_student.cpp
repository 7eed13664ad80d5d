#include "game/school/club_student.h"

#include <climits>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "game/common/game_sounds.h"
#include "game/common/tags.h"
#include "game/player/viza_controller.h"
#include "game/progress/points_script.h"
#include "game/school/bikini_club_npc_script.h"
#include "game/school/nerd_npc_script.h"
#include "game/school/sport_club_npc_script.h"

namespace viza {

namespace {
// Parameter names are turned into ids once, at program start. "Damaged", "Cry" and "Action" are
// also state names, which update() asks for by string: setting the parameter is the request, being
// in the state is the result.
const std::int32_t current_speed_id = Animator::id_of("CurrentSpeed");
const std::int32_t damaged_id = Animator::id_of("Damaged");
const std::int32_t cry_id = Animator::id_of("Cry");
const std::int32_t action_id = Animator::id_of("Action");
const std::int32_t special_id = Animator::id_of("Special");
}  // namespace

// A missing component or scene object is logged and set-up goes on, so the other methods test each
// handle before they use it.
template <class Self>
void ClubStudent<Self>::start() {
    Self& s = self();
    GameObject& go = game_object();
    Log& log = engine().log();
    const std::string who = std::string(type_name()) + " on \"" + go.name() + "\": ";
    s.agent = go.get_component<NavMeshAgent>();
    if (s.agent) {
        // Route points are passed through rather than stopped at, so the agent is not to brake on
        // its way into each one.
        s.agent->auto_braking = false;
    } else {
        log.error(who + "no NavMeshAgent; the student stays where it is");
    }
    s.anim = go.get_component<Animator>();
    if (!s.anim) {
        log.error(who + "no Animator");
    }
    capsule_ = go.get_component<CapsuleCollider>();
    if (!capsule_) {
        log.error(who + "no CapsuleCollider (its hit volume)");
    }
    s.Player = engine().find("Player");
    s.CountmMnager = engine().find("PointsManager");
    // `s` has a template-dependent type, so the compiler needs the word `template` before
    // get_component<...> here; `go` above is a plain GameObject and does not.
    s.PScript = s.CountmMnager ? s.CountmMnager->template get_component<PointsScript>() : nullptr;
    s.vizaScript = s.Player ? s.Player->template get_component<VizaController>() : nullptr;
    if (!s.vizaScript) {
        log.error(who + "no \"Player\" with a VizaController; defeats count no respect");
    }
    if (!s.PScript) {
        log.error(who + "no \"PointsManager\" with the PointsScript; defeats pay nothing");
    }
}

template <class Self>
void ClubStudent<Self>::update() {
    Self& s = self();
    NavMeshAgent* agent = s.agent.get();
    Animator* anim = s.anim.get();
    if (!agent || !anim) {
        return;
    }
    const float remaining = agent->remaining_distance();
    if (remaining <= capsule_back_within) {
        set_capsule(true);
    }
    if (Self::rules.reached(remaining)) {
        GotoNextPoint();
    }
    anim->set_float(current_speed_id, agent->speed);
    // Read once: nothing below changes the state (that happens when the Animator advances).
    if (const AnimatorController* c = anim->controller(); c != states_.controller) {
        states_ = {c, -1, -1, -1, -1};
        if (c) {
            states_.idle = c->find_state(0, "Idle");
            states_.damaged = c->find_state(0, "Damaged");
            states_.cry = c->find_state(0, "Cry");
            states_.action = c->find_state(0, "Action");
        }
    }
    const int state = anim->current_state();
    const bool damaged = state >= 0 && state == states_.damaged;
    if (damaged || (state >= 0 && state == states_.cry)) {
        agent->speed = 0;
    }
    if (state >= 0 && state == states_.idle) {
        agent->speed = walk_speed;
    }
    if (damaged) {
        if (Self::rules.damaged_student_looks) {
            student_looks_at_player();
        }
        if (Self::rules.damaged_player_faces) {
            player_faces_student();
        }
    }
    if (Self::rules.answers_wrong_weapon && state >= 0 && state == states_.action) {
        anim->set_bool(action_id, false);
        agent->speed = 0;
        player_faces_student();
        student_looks_at_player();
        if (VizaController* viza = s.vizaScript.get(); viza && viza->UI) {
            viza->UI->set_active(false);
        }
    }
}

// Sends the agent to points[destPoint], then moves the index on, so destPoint names the point
// after the one being walked to. With three points and destPoint 2, the agent goes to points[2]
// and destPoint becomes 0. The agent must exist; update(), the caller, has checked it.
template <class Self>
void ClubStudent<Self>::GotoNextPoint() {
    Self& s = self();
    if (s.points.empty()) {
        return;
    }
    // destPoint is kept in range by the modulo below; the check guards a value a caller broke.
    if (s.destPoint < 0 || static_cast<std::size_t>(s.destPoint) >= s.points.size()) {
        s.destPoint = 0;
    }
    if (Transform* point = s.points[static_cast<std::size_t>(s.destPoint)].get()) {
        s.agent->set_destination(point->position());
    } else {
        // The index still moves on after this, so a missing point is skipped and the next call
        // tries the one after it.
        engine().log().error(std::string(type_name()) + " on \"" + game_object().name() +
                             "\": route point " + std::to_string(s.destPoint) + " is missing");
    }
    s.destPoint = (s.destPoint + 1) % static_cast<std::int32_t>(s.points.size());
}

// Weapons are told by object name, the respawn volume by tag. The rules make hurting and wrong
// weapons exclude each other, so one entry runs at most one of hurt() and wrong_weapon().
template <class Self>
void ClubStudent<Self>::on_trigger_enter(Collider& other) {
    Self& s = self();
    GameObject& hit_by = other.game_object();
    const std::string& name = hit_by.name();
    if (Self::rules.hurts(name)) {
        hurt();
    }
    if (Self::rules.is_wrong_weapon(name)) {
        wrong_weapon();
    }
    // A student with Health left walks through the volume unchanged.
    if (hit_by.compare_tag(Tags::StatusBox) && s.Health <= 0) {
        RandomPosition();
        if (s.agent) {
            s.agent->speed = walk_speed;
        }
        s.Health = full_health;
        if (s.anim) {
            s.anim->set_bool(cry_id, false);
        }
    }
}

template <class Self>
void ClubStudent<Self>::hurt() {
    Self& s = self();
    PlaySlashEffect();
    s.Weapon = engine().find_with_tag(Tags::Weapon);
    if (s.Health > INT32_MIN) {  // hits on a defeated student go on counting down
        --s.Health;
    }
    if (s.anim) {
        s.anim->set_trigger(damaged_id);
    }
    GameSounds::play(&game_object(), s.Health <= 0 ? GameSound::defeat : GameSound::student_hit);
    if (s.Health <= 0) {
        if (s.PScript) {
            s.PScript->AddCoins();
        }
        set_capsule(false);
        if (s.vizaScript) {
            (s.vizaScript.get()->*Self::rules.respect)();
        }
        if (s.anim) {
            s.anim->set_bool(cry_id, true);
        }
        GameSounds::play(&game_object(), GameSound::cry);
        start_routine(WalkAway());
    }
    take_weapon();
}

template <class Self>
void ClubStudent<Self>::wrong_weapon() {
    Self& s = self();
    s.Weapon = engine().find_with_tag(Tags::Weapon);
    engine().log().info("Collision!");
    GameSounds::play(&game_object(), GameSound::wrong_weapon);
    if (s.anim) {
        s.anim->set_bool(action_id, true);
    }
    take_weapon();
}

template <class Self>
void ClubStudent<Self>::take_weapon() {
    // Without an active weapon (the hit came from a copy or a test collider) there is no hit
    // volume to switch off; the hit itself still counted.
    if (GameObject* weapon = self().Weapon.get()) {
        if (auto* volume = weapon->get_component<SphereCollider>()) {
            volume->set_enabled(false);
        }
    }
}

template <class Self>
void ClubStudent<Self>::PlaySlashEffect() {
    Self& s = self();
    GameObject* effect = s.effectToPlay.get();
    GameObject* place = s.instancePlace.get();
    if (!effect || !place) {
        // With both handles unset, only effectToPlay is named.
        engine().log().error(std::string(type_name()) + " on \"" + game_object().name() +
                             "\": " + (effect ? "instancePlace" : "effectToPlay") +
                             " is not set; no slash effect");
        return;
    }
    GameObject* copy =
        engine().instantiate(*effect, place->transform().position(), transform().rotation());
    // A template kept inactive in the scene gives an inactive copy: the effect is meant to show.
    if (copy && !copy->active_self()) {
        copy->set_active(true);
    }
}

// The roll is drawn before the agent is checked, so it uses up a random number even when there is
// nobody to warp. Roll 1 takes index 0, (-1.5, 1, -16); roll 4 takes index 3, (38.7, 1, 68).
template <class Self>
void ClubStudent<Self>::RandomPosition() {
    const int roll = engine().random().range_inclusive(1, 4);
    if (NavMeshAgent* agent = self().agent.get()) {
        agent->warp(respawn_spots[roll - 1]);
    }
}

// Runs as a coroutine: hurt() carries on at the first co_await, and the rest follows after the
// wait. The handles are tested after it, so they tell what exists then.
template <class Self>
Routine ClubStudent<Self>::WalkAway() {
    co_await WaitSeconds{cry_seconds};
    Self& s = self();
    if (s.agent) {
        s.agent->speed = run_speed;
    }
    if (s.anim) {
        s.anim->set_bool(cry_id, false);
    }
    engine().log().info("Called");
}

template <class Self>
void ClubStudent<Self>::start_player_animation() {
    VizaController* viza = self().vizaScript.get();
    if (viza && viza->PlayerAnim) {
        viza->PlayerAnim->set_trigger(special_id);
    }
}

// A missing capsule was reported by start(); it is passed over silently here because update()
// calls this on every frame near a point.
template <class Self>
void ClubStudent<Self>::set_capsule(bool on) {
    if (CapsuleCollider* c = capsule_.get()) {
        c->set_enabled(on);
    }
}

// The target takes the student's x and z but the player's own height, so the player turns without
// tilting. With the player at height 1 and the student at (4, 0.2, 7), the target is (4, 1, 7).
template <class Self>
void ClubStudent<Self>::player_faces_student() {
    if (GameObject* player = self().Player.get()) {
        Transform& p = player->transform();
        const Vec3 me = transform().position();
        p.look_at({me.x, p.position().y, me.z});
    }
}

// Uses the player's full position, so the student tilts when their heights differ.
template <class Self>
void ClubStudent<Self>::student_looks_at_player() {
    if (GameObject* player = self().Player.get()) {
        transform().look_at(player->transform().position());
    }
}

// The method bodies are in this .cpp, so other files can link only against the classes
// instantiated here. A further club needs its own line, with its header included above so that the
// class is complete.
template class ClubStudent<NerdNPCScript>;
template class ClubStudent<SportClubNPCScript>;
template class ClubStudent<BikiniClubNPCScript>;

}  // namespace viza
