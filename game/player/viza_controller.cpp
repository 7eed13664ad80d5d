#include "game/player/viza_controller.h"

#include <charconv>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/standard_ui.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_empty.h"
#include "game/common/game_sounds.h"
#include "game/common/tags.h"
#include "game/player/fancy_camera.h"
#include "game/player/heading.h"
#include "game/player/joystick.h"
#include "game/progress/points_script.h"

namespace viza {

namespace {
// OnConversationEnd() picks among these three by `currenhtWeapon`: 1, 2 and 3 in this order.
constexpr const char* hint_sport = "提示：用剑道剑击败穿运动鞋的女孩,不要误伤其他学生。";
constexpr const char* hint_bikini = "提示：用武士刀打败穿运动背心的女孩,获得终极武器。";
constexpr const char* hint_final = "现在你是学校之王,你可以随心所欲。感谢您的游玩";

// The shortest decimal that reads back as `value`: whole numbers without a decimal point.
std::string shortest(double value) {
    // The shortest form of a double has at most 24 characters, so 32 bytes are enough and the
    // error code needs no check. to_chars writes no terminator, hence the string is built from the
    // end pointer.
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

const std::int32_t current_speed_id = Animator::id_of("CurrentSpeed");
const std::int32_t turning_id = Animator::id_of("Turning");

// update() sets `Speed` to 0 in these states. The names have to match the animator's states
// exactly, or she keeps running through the animation.
bool holds_still(const std::string& state) {
    return state == "Atk1" || state == "Atk2" || state == "Atk3" || state == "withdrawing" ||
           state == "sheathing";
}

// Every object of `root`'s hierarchy (itself included, inactive ones too) tagged `tag`, a parent
// before its children and children in sibling order.
std::vector<GameObject*> tagged_in(GameObject& root, const char* tag) {
    std::vector<GameObject*> out;
    // The `true` takes in inactive objects. start() and dress() hide objects by tag, and skipping
    // hidden ones would shift the indices that the equipped items and `currenhtWeapon` rely on.
    for (Transform* t : root.get_components_in_children<Transform>(true)) {
        if (t->game_object().compare_tag(tag)) {
            out.push_back(&t->game_object());
        }
    }
    return out;
}
}  // namespace

void VizaController::describe(TypeInfo<VizaController>& t) {
    // Values given for `Weapon` and `PlayerAnim` do not last, because start() replaces both.
    // `Player` keeps its given value when no skin matches the equipped index.
    t.field("Fcamera", &VizaController::Fcamera)
        .field("joystickScript", &VizaController::joystickScript)
        .field("Weapon", &VizaController::Weapon)
        .field("currenhtWeapon", &VizaController::currenhtWeapon)
        .field("WithdrawingButton", &VizaController::WithdrawingButton)
        .field("SheathingButton", &VizaController::SheathingButton)
        .field("UI", &VizaController::UI)
        .field("NerdLabel", &VizaController::NerdLabel)
        .field("SportLabel", &VizaController::SportLabel)
        .field("BikiniLabel", &VizaController::BikiniLabel)
        .field("HintsLabel", &VizaController::HintsLabel)
        .field("LabelGroups", &VizaController::LabelGroups)
        .field("effectToPlay_1", &VizaController::effectToPlay_1)
        .field("effectToPlay_2", &VizaController::effectToPlay_2)
        .field("instancePlace", &VizaController::instancePlace)
        .field("PlayerSkins", &VizaController::PlayerSkins)
        .field("Player", &VizaController::Player)
        .field("PlayerAnim", &VizaController::PlayerAnim)
        .field("Speed", &VizaController::Speed)
        .field("rotationSpeed", &VizaController::rotationSpeed)
        .field("currentSpeed", &VizaController::currentSpeed)
        .field("nerdRespect", &VizaController::nerdRespect)
        .field("sportClubRespect", &VizaController::sportClubRespect)
        .field("bikiniClubRespect", &VizaController::bikiniClubRespect)
        .field("isPressedActionButton", &VizaController::isPressedActionButton)
        .field("withdrawSword", &VizaController::withdrawSword)
        .field("Disable", &VizaController::Disable)
        .field("window", &VizaController::window)
        .field("windowInfo", &VizaController::windowInfo)
        .operation("ShowWindow", &VizaController::ShowWindow)
        .operation("PressActionButton", &VizaController::PressActionButton)
        .operation("ReleaseActionButton", &VizaController::ReleaseActionButton)
        .operation("OnConversationStart", &VizaController::OnConversationStart)
        .operation("PressWithdraw", &VizaController::PressWithdraw)
        .operation("PressAttack", &VizaController::PressAttack)
        .operation("StopAttack", &VizaController::StopAttack)
        .operation("PressSheathing", &VizaController::PressSheathing)
        .operation("WeaponCheck", &VizaController::WeaponCheck)
        .operation("OnAnimEnd", &VizaController::OnAnimEnd)
        .operation("PlaySlashEffect_1", &VizaController::PlaySlashEffect_1)
        .operation("PlaySlashEffect_2", &VizaController::PlaySlashEffect_2)
        .operation("callNerdRespect", &VizaController::callNerdRespect)
        .operation("callSportRespect", &VizaController::callSportRespect)
        .operation("callBikiniRespect", &VizaController::callBikiniRespect)
        .operation("MissionOver", &VizaController::MissionOver)
        .operation("OnConversationEnd", &VizaController::OnConversationEnd);
}

// --- set-up and frame tick ----------------------------------------------------------------

void VizaController::start() {
    Log& log = engine().log();
    Disable = true;
    // The buttons start in the put-away stance, in line with `withdrawSword` being false and
    // "IdleStatus" being 0.
    WithdrawingButton->set_active(false);
    SheathingButton->set_active(true);

    cachedRigidbody = game_object().get_component<Rigidbody>();
    cachedTransform = &transform();

    PointsScript* store = PointsScript::instance.get();
    if (!store) {
        log.error(
            "VizaController: no progress store (\"PointsManager\"); wearing the default "
            "items");
    }
    const int uniform = store ? store->hearUniformIndex : 0;
    log.error("PointsScript.instance.hearUniformIndex = " + std::to_string(uniform));
    // With index 2 and four skins, entries 0, 1 and 3 are hidden and `Player` becomes entry 2. An
    // index that matches no entry hides them all and leaves `Player` as it was.
    for (std::size_t i = 0; i < PlayerSkins.size(); ++i) {
        GameObject* skin = PlayerSkins[i].get();
        if (!skin) {
            log.error("VizaController: PlayerSkins entry " + std::to_string(i) + " is empty");
            continue;
        }
        // Widening to a signed type keeps the comparison honest: a negative index matches no entry
        // instead of turning into a large unsigned number.
        if (static_cast<long long>(i) == uniform) {
            Player = skin;
            skin->set_active(true);
        } else {
            skin->set_active(false);
        }
    }

    // Has to follow the skin loop, since the animator, the wardrobe items and the weapons are all
    // looked up in the model chosen there.
    PlayerAnim = Player->get_component<Animator>();
    PlayerAnim->set_float("IdleStatus", 0);
    fancyCamera = Fcamera->get_component<FancyCamera>();

    dress(Tags::Accessories, store ? store->hearAccessoryIndex : 0, "hearAccessoryIndex");
    dress(Tags::Glasses, store ? store->hearGlassesIndex : 0, "hearGlassesIndex");

    // Emptied first, so that entries already in the list cannot shift the indices. Each weapon
    // starts hidden and stays so until WeaponCheck() shows one.
    Weapon.clear();
    for (GameObject* w : tagged_in(*Player, Tags::Weapon)) {
        w->set_active(false);
        Weapon.emplace_back(w);
    }
}

// With three tagged objects, index 1 shows the second and hides the other two. Index -1 or 3 hides
// all three, and the log line then gives their number in place of a name.
void VizaController::dress(const char* tag, int index, const char* index_name) {
    const std::vector<GameObject*> found = tagged_in(*Player, tag);
    for (std::size_t i = 0; i < found.size(); ++i) {
        found[i]->set_active(static_cast<long long>(i) == index);
    }
    std::string line = std::string("PointsScript.instance.") + index_name + " = " +
                       std::to_string(index) + " | name = ";
    if (index >= 0 && static_cast<std::size_t>(index) < found.size()) {
        line += found[index]->name();
    } else {
        line += "(nothing: the model has " + std::to_string(found.size()) + " objects tagged " +
                tag + ")";
    }
    engine().log().error(line);
}

void VizaController::update() {
    if (Disable) {
        const float dt = engine().time().delta_time();
        const Vec2 d = joystickScript->GetDirection();
        currentSpeed = glm::length(d);
        const Transform& view = fancyCamera->transform();
        const float t =
            heading::turn(d, heading::ground(view.forward()), heading::ground(view.right()),
                          heading::ground(cachedTransform->forward()));
        PlayerAnim->set_float(current_speed_id, currentSpeed, SPEED_DAMP, dt);
        PlayerAnim->set_float(turning_id, t, ROTATION_DAMP, dt);
        cachedTransform->rotate(vec3::up, t * rotationSpeed * dt, Space::self);
        cachedRigidbody->set_velocity(cachedTransform->forward() * currentSpeed * Speed);
    }
    Speed = holds_still_now() ? 0.0f : 5.0f;
    rotationSpeed = 5;
}

bool VizaController::holds_still_now() {
    Animator& anim = *PlayerAnim;
    if (const AnimatorController* c = anim.controller(); c != still_.controller) {
        still_.controller = c;
        still_.states.clear();
        if (c && !c->layers.empty()) {
            for (const auto& state : c->layers[0].states) {
                still_.states.push_back(holds_still(state.name));
            }
        }
    }
    const int state = anim.current_state(0);
    return state >= 0 && static_cast<std::size_t>(state) < still_.states.size() &&
           still_.states[static_cast<std::size_t>(state)];
}

// --- stance and attacks ---------------------------------------------------------------------

GameObject* VizaController::weapon_at(std::int32_t index, const char* what) {
    // An index out of range and an empty entry end the same way, in the one error line below.
    // Callers therefore only test for nullptr and log nothing themselves.
    if (index >= 0 && static_cast<std::size_t>(index) < Weapon.size()) {
        if (GameObject* w = Weapon[index].get()) {
            return w;
        }
    }
    engine().log().error(std::string("VizaController.") + what + ": no weapon at index " +
                         std::to_string(index) + " (" + std::to_string(Weapon.size()) +
                         " weapons)");
    return nullptr;
}

SphereCollider* VizaController::weapon_collider(const char* what) {
    GameObject* w = weapon_at(currenhtWeapon, what);
    if (!w) {
        return nullptr;
    }
    // Looked up on each call rather than cached, because `currenhtWeapon` may have changed since
    // the last one.
    auto* c = w->get_component<SphereCollider>();
    if (!c) {
        engine().log().error(std::string("VizaController.") + what + ": weapon \"" + w->name() +
                             "\" has no SphereCollider");
    }
    return c;
}

void VizaController::set_weapon_collider(bool on, const char* what) {
    if (SphereCollider* c = weapon_collider(what)) {
        c->set_enabled(on);
    }
}

void VizaController::PressSheathing() {
    WithdrawingButton->set_active(true);
    SheathingButton->set_active(false);
    withdrawSword = true;
    // Passing the current index shows the weapon again after DisableSword() has hidden it. At a
    // mission's end the index has already moved on, so this is where the new weapon appears.
    WeaponCheck(currenhtWeapon);
    PlayerAnim->set_trigger("Sheathing");
    PlayerAnim->set_float("IdleStatus", 1);
    // PressAttack() switches the hit volume on even while the weapon is put away, so drawing has
    // to switch it off or the weapon would come out already able to hit.
    set_weapon_collider(false, "PressSheathing");
}

void VizaController::PressWithdraw() {
    SheathingButton->set_active(true);
    WithdrawingButton->set_active(false);
    // The wait lives in a routine so that the trigger and "IdleStatus" below are not held up by
    // it.
    start_routine(DisableSword());
    // Cleared at once, not after the wait, so PressAttack() sets no attack trigger while the
    // weapon is still visible and being put away.
    withdrawSword = false;
    PlayerAnim->set_trigger("Withdrawing");
    PlayerAnim->set_float("IdleStatus", 0);
}

Routine VizaController::DisableSword() {
    co_await WaitSeconds{1};
    if (GameObject* w = weapon_at(currenhtWeapon, "DisableSword")) {
        w->set_active(false);
    }
}

// The index is stored before it is checked. With four weapons, WeaponCheck(7) keeps 7 as the
// current index, hides all four and logs one error line.
void VizaController::WeaponCheck(std::int32_t nummber) {
    currenhtWeapon = nummber;
    for (std::size_t i = 0; i < Weapon.size(); ++i) {
        if (GameObject* w = Weapon[i].get()) {
            w->set_active(static_cast<long long>(i) == nummber);
        }
    }
    weapon_at(nummber, "WeaponCheck");  // only for its error line when nothing was shown
}

void VizaController::PressAttack() {
    if (withdrawSword) {
        // Index 3 and above has a single attack, while indices 0 to 2 share two.
        if (currenhtWeapon > 2) {
            PlayerAnim->set_trigger("Attack 3");
        } else {
            // Both ends are included, so the result is 1 or 2 and completes the trigger name
            // "Attack 1" or "Attack 2".
            const int n = engine().random().range_inclusive(1, 2);
            PlayerAnim->set_trigger("Attack " + std::to_string(n));
        }
    }
    // The volume stays on until StopAttack() or PressSheathing() switches it off.
    set_weapon_collider(true, "PressAttack");
}

void VizaController::StopAttack() {
    set_weapon_collider(false, "StopAttack");
}

void VizaController::spawn_effect(const Ref<GameObject>& effect, const char* name) {
    if (!effect) {
        engine().log().error(std::string("VizaController: no ") + name + " to spawn");
        return;
    }
    // The position comes from `instancePlace` but the rotation from the player, so the slash
    // follows her heading and not the way that object is turned.
    GameObject* copy = engine().instantiate(*effect, instancePlace->transform().position(),
                                            transform().rotation());
    // A template parked in the scene is inactive; its copies are meant to be seen.
    if (copy && !copy->active_self()) {
        copy->set_active(true);
    }
}

void VizaController::PlaySlashEffect_1() {
    spawn_effect(effectToPlay_1, "effectToPlay_1");
}
void VizaController::PlaySlashEffect_2() {
    spawn_effect(effectToPlay_2, "effectToPlay_2");
}

// --- small operations -----------------------------------------------------------------------

void VizaController::ShowWindow(std::string info) {
    // Only opens the window, as nothing in this controller closes it. A second call replaces the
    // text.
    window->set_active(true);
    windowInfo->set_text(std::move(info));
}

void VizaController::OnAnimEnd() {
    UI->set_active(true);
}

void VizaController::OnConversationStart() {
    PressWithdraw();
    isPressedActionButton = false;
}

// --- missions -------------------------------------------------------------------------------

void VizaController::count(double& counter, double quota, const Ref<UILabel>& label,
                           const char* suffix, bool& conquered, const char* done_line) {
    // With a counter of 4 and a quota of 5, this call makes it 5, writes "5/5" and goes on to
    // complete the mission below. The next call skips this block, so the counter never passes the
    // quota.
    if (counter < quota) {
        counter += 1;
        label->set_text(shortest(counter) + suffix);
    }
    // Exact comparison works because the counter moves in steps of 1 and small whole numbers are
    // exact in a double. A start value of 0.5 would go from 4.5 to 5.5 and never match a quota of
    // 5.
    if (counter == quota) {
        if (conquered) {
            engine().log().info(done_line);
        } else {
            // `conquered` is set only after this returns, so nothing called from MissionOver() may
            // call the same counter again, or the mission would complete twice.
            MissionOver();
            conquered = true;
        }
    }
}

void VizaController::callNerdRespect() {
    // Logged before counting, so the line shows the values as they were: the first call of a new
    // game writes "0,0,0".
    engine().log().info(shortest(nerdRespect) + "," + shortest(sportClubRespect) + "," +
                        shortest(bikiniClubRespect));
    // The "/5" is separate text and does not follow `nerd_quota`, so a new quota needs both
    // changed. The same holds for the other two counters.
    count(nerdRespect, nerd_quota, NerdLabel, "/5", conquerNerd, "书呆任务已完成");
}

void VizaController::callSportRespect() {
    count(sportClubRespect, sport_quota, SportLabel, "/10", conquerSport, "运动女任务已完成");
}

void VizaController::callBikiniRespect() {
    count(bikiniClubRespect, bikini_quota, BikiniLabel, "/15", conquerBikini, "泳衣女任务已完成");
}

void VizaController::MissionOver() {
    engine().log().info("完成任务,弹出任务结束面板");
    if (AdEmpty* ads = AdEmpty::Instance.get()) {
        ads->ADShowChaPing();
    } else {
        engine().log().error(
            "VizaController.MissionOver: no ad bridge (AdEmpty) for the "
            "interstitial");
    }
    ShowWindow("完成任务,已获得新武器");
    GameSounds::play(&game_object(), GameSound::mission_complete);
    const std::int32_t finished = currenhtWeapon;
    if (finished >= 0 && static_cast<std::size_t>(finished) < LabelGroups.size() &&
        LabelGroups[finished]) {
        LabelGroups[finished]->set_active(false);
    } else {
        engine().log().error("VizaController.MissionOver: no HUD group at index " +
                             std::to_string(finished));
    }
    currenhtWeapon += 1;
    OnConversationEnd();
    PressSheathing();
}

void VizaController::show_group(std::size_t index, const char* why) {
    // The index is unsigned, so the upper bound is the only range test needed.
    if (index < LabelGroups.size() && LabelGroups[index]) {
        LabelGroups[index]->set_active(true);
    } else {
        engine().log().error(std::string("VizaController.OnConversationEnd: no HUD group ") +
                             std::to_string(index) + " for " + why);
    }
}

void VizaController::OnConversationEnd() {
    engine().log().info("对话结束");
    UI->set_active(true);
    Disable = true;
    // Conversations end here too, not only missions, so the same step may run repeatedly and just
    // shows the current group and hint again. Index 0 leaves the HUD as it is, and index 3 has a
    // hint but no counter group.
    if (currenhtWeapon == 1) {
        show_group(1, "the sport club");
        HintsLabel->set_text(hint_sport);
    }
    if (currenhtWeapon == 2) {
        show_group(2, "the bikini club");
        HintsLabel->set_text(hint_bikini);
    }
    if (currenhtWeapon == 3) {
        HintsLabel->set_text(hint_final);
    }
}

}  // namespace viza
