#include "game/school/sensei_script.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_empty.h"
#include "game/common/game_sounds.h"
#include "game/player/viza_controller.h"

namespace viza {

namespace {
// Shared by all teachers. Speed and Action are set on the teacher's own controller, Special and
// CurrentSpeed on the player's.
const std::int32_t speed_id = Animator::id_of("Speed");
const std::int32_t action_id = Animator::id_of("Action");
const std::int32_t special_id = Animator::id_of("Special");
const std::int32_t current_speed_id = Animator::id_of("CurrentSpeed");
}  // namespace

void SenseiScript::describe(TypeInfo<SenseiScript>& t) {
    t.field("points", &SenseiScript::points)
        .field("destPoint", &SenseiScript::destPoint)
        .field("agent", &SenseiScript::agent)
        .field("Player", &SenseiScript::Player)
        .field("blockingPanel", &SenseiScript::blockingPanel)
        .field("Warnings", &SenseiScript::Warnings)
        .field("WarningLabel", &SenseiScript::WarningLabel)
        .operation("OnConversationStart", &SenseiScript::OnConversationStart)
        .operation("OnConversationEnd", &SenseiScript::OnConversationEnd)
        .operation("StartAction", &SenseiScript::StartAction)
        .operation("StartPlayerAnimation", &SenseiScript::StartPlayerAnimation)
        .operation("RemoveWarnings", &SenseiScript::RemoveWarnings)
        .operation("ShowRewardedAdsRemoveWarnings", &SenseiScript::ShowRewardedAdsRemoveWarnings);
}

void SenseiScript::start() {
    Log& log = engine().log();
    const std::string who = "SenseiScript on \"" + game_object().name() + "\": ";
    agent = game_object().get_component<NavMeshAgent>();
    if (agent) {
        agent->auto_braking = false;
    } else {
        log.error(who + "no NavMeshAgent; the teacher stays where it is");
    }
    anim = game_object().get_component<Animator>();
    if (!anim) {
        log.error(who + "no Animator");
    }
    Player = engine().find("Player");
    vizaScript = Player ? Player->get_component<VizaController>() : nullptr;
    if (!vizaScript) {
        log.error(who + "no \"Player\" with a VizaController; the teacher catches nobody");
    }
    GotoNextPoint();
}

// Sends the agent to destPoint and then moves the index on, so between calls destPoint names the
// point after the one being walked to. With three points and destPoint 2 it goes to the third and
// leaves 0. The empty check also keeps `% count` from dividing by zero.
void SenseiScript::GotoNextPoint() {
    if (points.empty() || !agent) {
        return;
    }
    const auto count = static_cast<std::int32_t>(points.size());
    if (destPoint < 0 || destPoint >= count) {
        // C++ `%` keeps the sign of the dividend, hence the two steps. With 4 points, -1 gives -1,
        // then 3; 5 gives 1, then 5, then 1.
        const std::int32_t wrapped = ((destPoint % count) + count) % count;
        engine().log().error("SenseiScript on \"" + game_object().name() + "\": destPoint " +
                             std::to_string(destPoint) + " is outside the route of " +
                             std::to_string(count) + " points; taken as " +
                             std::to_string(wrapped));
        destPoint = wrapped;
    }
    if (Transform* point = points[static_cast<std::size_t>(destPoint)].get()) {
        agent->set_destination(point->position());
    } else {
        engine().log().error("SenseiScript on \"" + game_object().name() + "\": route point " +
                             std::to_string(destPoint) + " is missing");
    }
    // Moves on past a missing point too, so one gap does not hold up the route.
    destPoint = (destPoint + 1) % count;
}

void SenseiScript::update() {
    NavMeshAgent* a = agent.get();
    if (!a) {
        return;
    }
    senseiSpeed = a->speed;
    // Read before GotoNextPoint can change the destination, because the catch test needs the
    // distance to the spot just reached. With 0.4 left the teacher already gets its next route
    // point, and 0.4 still counts as a catch.
    const float remaining = a->remaining_distance();
    if (remaining < 0.5f) {
        GotoNextPoint();
    }
    Animator* controller = anim.get();
    if (controller) {
        controller->set_float(speed_id, senseiSpeed);
    }
    if (controller && controller->is_in_state("Special")) {
        if (VizaController* viza = vizaScript.get()) {
            viza->withdrawSword = false;
            if (viza->UI) {
                viza->UI->set_active(false);
            }
        }
        player_faces_teacher();
        if (Player) {
            transform().look_at(Player->transform().position());
        }
    }
    // Clearing `violation` makes this one catch per sighting, not one per frame within the
    // distance. It also keeps the test below, which a distance of exactly 1 would pass too, from
    // setting hurry_speed over after_catch_speed.
    if (remaining <= catch_distance && violation) {
        if (controller) {
            controller->set_trigger(action_id);
        }
        engine().log().info("Action");
        violation = false;
        a->speed = after_catch_speed;
    }
    if (a->remaining_distance() >= catch_distance && violation) {
        a->speed = hurry_speed;
    }
}

void SenseiScript::on_trigger_enter(Collider& other) {
    GameObject& who = other.game_object();
    VizaController* viza = vizaScript.get();
    if (who.name() != "Player" || !viza || !viza->withdrawSword || !agent) {
        return;
    }
    agent->speed = sighting_speed;
    agent->set_destination(who.transform().position());
    violation = true;
    GameSounds::play(&game_object(), GameSound::alert);
}

void SenseiScript::StartPlayerAnimation() {
    VizaController* viza = vizaScript.get();
    if (viza && viza->PlayerAnim) {
        viza->PlayerAnim->set_trigger(special_id);
    }
}

void SenseiScript::StartAction() {
    if (Warnings < INT32_MAX) {
        ++Warnings;
    }
    if (WarningLabel) {
        WarningLabel->set_text(std::to_string(Warnings) + "/3");
    } else {
        engine().log().error("SenseiScript: WarningLabel is not set; the warnings are not shown");
    }
    // A revive counts the catch afresh: its own sound stands for both.
    GameSounds::play(&game_object(), reviving_                       ? GameSound::revive
                                     : Warnings > warnings_tolerated ? GameSound::game_over
                                                                     : GameSound::caught);
    if (Warnings > warnings_tolerated) {
        if (blockingPanel) {
            blockingPanel->set_active(true);
        } else {
            engine().log().error("SenseiScript: blockingPanel is not set; no game-over panel");
        }
        engine().log().info("游戏失败");
        if (AdEmpty* bridge = AdEmpty::Instance.get()) {
            bridge->ADShowChaPing();
        }
        engine().time().set_time_scale(0);
        return;
    }
    if (Player) {
        Player->transform().set_position(player_spot);
    }
    if (agent) {
        agent->warp(teacher_spot);
    }
    player_faces_teacher();
    if (VizaController* viza = vizaScript.get()) {
        viza->PressWithdraw();
        viza->Disable = true;
        viza->currentSpeed = 2.5f;
        if (viza->PlayerAnim) {
            viza->PlayerAnim->set_float(current_speed_id, 0);
        }
        viza->ShowWindow("被老师抓住了,下次小心!");
    }
}

void SenseiScript::RemoveWarnings() {
    engine().time().set_time_scale(1);
    Warnings = 0;
    if (blockingPanel) {
        blockingPanel->set_active(false);
    }
    reviving_ = true;
    StartAction();
    reviving_ = false;
}

void SenseiScript::OnConversationStart() {
    engine().log().info("OnConversationStart");
    if (agent) {
        agent->speed = 0;
    }
}

void SenseiScript::OnConversationEnd() {
    if (agent) {
        agent->speed = after_conversation_speed;
    }
}

void SenseiScript::player_faces_teacher() {
    if (GameObject* player = Player.get()) {
        Transform& p = player->transform();
        const Vec3 me = transform().position();
        // The target takes the player's own height, so she turns without tilting: a teacher at
        // (4.5, 0, 15.058) and a player at height 0.3 give (4.5, 0.3, 15.058).
        p.look_at({me.x, p.position().y, me.z});
    }
}

}  // namespace viza
