#include "app/autoplay/autoplay_missions.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/autoplay/autoplay.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/collider.h"
#include "engine/ui/widgets.h"
#include "game/common/hud_paths.h"
#include "game/player/viza_controller.h"
#include "game/progress/points_script.h"
#include "game/school/bikini_club_npc_script.h"
#include "game/school/nerd_npc_script.h"
#include "game/school/sport_club_npc_script.h"

namespace viza::autoplay_missions {

namespace {

constexpr double frame_s = 1.0 / 60.0;
constexpr int left_thumb = 1;  // the stick's finger; taps use finger 0
constexpr const char* clubs[3] = {"Nerd", "Sport", "Bikini"};
// The gym, behind the sport club's door: the bot goes in only once the door opens for her.
constexpr float gym_x0 = 6, gym_z0 = 26, gym_x1 = 30, gym_z1 = 46;
// The teacher sees a drawn weapon entering this far (her zone), and the bot keeps clear by more.
constexpr float teacher_zone = 4.0f;
constexpr float teacher_keep_clear = 9.0f;

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

Vec3 ground(Vec3 v) {
    return {v.x, 0, v.z};
}

float across(Vec3 a, Vec3 b) {
    return glm::length(ground(a - b));
}

struct Student {
    GameObject* go = nullptr;
    int club = 0;
    std::int32_t health = 0;
};

// What the bot sees and does in the school, frame by frame.
class SchoolBot {
public:
    explicit SchoolBot(Autoplay& bot) : bot_(bot), e_(bot.engine()) {}
    ~SchoolBot() { release(); }

    Autoplay& bot() { return bot_; }
    Engine& engine() { return e_; }
    VizaController* player() {
        GameObject* p = e_.find("Player");
        return p ? p->get_component<VizaController>() : nullptr;
    }
    Vec3 position() {
        GameObject* p = e_.find("Player");
        return p ? p->transform().position() : Vec3(NAN);
    }
    GameObject* teacher() { return e_.find_path("School/Sensei"); }
    bool controls_shown() {
        GameObject* ui = e_.find_path(hud::controls);
        return ui && ui->active_in_hierarchy();
    }
    bool window_shown() { return bot_.is_visible(hud::message_close); }
    // The warning counter as the HUD last showed it (read also while the HUD is hidden).
    std::string warnings() {
        GameObject* go = e_.find_path(hud::warning_label);
        TextWidget* label = go ? go->get_component<TextWidget>() : nullptr;
        return label ? label->text() : std::string();
    }
    bool drawn() {
        VizaController* p = player();
        return p && p->withdrawSword;
    }
    bool attacking() {
        VizaController* p = player();
        if (!p || !p->PlayerAnim) {
            return false;
        }
        const std::string& s = p->PlayerAnim->current_state_name();
        return s.rfind("Atk", 0) == 0 || s == "sheathing" || s == "withdrawing" || s == "Special";
    }

    std::vector<Student> students() {
        std::vector<Student> out;
        for (int club = 0; club < 3; ++club) {
            GameObject* group = e_.find_path(std::string("School/Students/") + clubs[club]);
            if (!group) {
                continue;
            }
            for (Transform* t : group->transform().children()) {
                GameObject& go = t->game_object();
                if (!go.active_in_hierarchy()) {
                    continue;
                }
                Student s{&go, club, 0};
                if (auto* n = go.get_component<NerdNPCScript>()) {
                    s.health = n->Health;
                } else if (auto* sp = go.get_component<SportClubNPCScript>()) {
                    s.health = sp->Health;
                } else if (auto* b = go.get_component<BikiniClubNPCScript>()) {
                    s.health = b->Health;
                }
                out.push_back(s);
            }
        }
        return out;
    }

    // One frame of the game.
    void frame() { bot_.frames(frame_s); }
    void wait(double seconds) {
        release();
        bot_.frames(seconds);
    }
    bool tap(std::string_view path) {
        std::string error;
        return bot_.tap(std::string(path), error);
    }

    // The left thumb pushes the stick toward `dir` on the ground (as the view shows it).
    void push(Vec3 dir) {
        GameObject* rig = e_.find("CameraRig");
        if (!rig || glm::length(ground(dir)) < 1e-4f) {
            release();
            return;
        }
        const Vec3 f = glm::normalize(ground(rig->transform().forward()));
        const Vec3 r = glm::normalize(ground(rig->transform().right()));
        const Vec3 d = glm::normalize(ground(dir));
        const Vec2 screen = glm::normalize(Vec2{glm::dot(d, r), glm::dot(d, f)}) * 150.0f;
        if (!held_) {
            UiRect pad;
            if (!controls_shown() || !bot_.screen_rect_of(hud::stick, pad)) {
                return;
            }
            press_ = pad.min + pad.size() * Vec2{0.4f, 0.3f};
            bot_.touches().down(left_thumb, press_);
            held_ = true;
            last_push_ = Vec2(0);
        }
        // A thumb moves only when it has somewhere new to go.
        if (glm::length(screen - last_push_) > 4.0f) {
            bot_.touches().move(left_thumb, press_ + screen);
            last_push_ = screen;
        }
    }
    void release() {
        if (held_) {
            bot_.touches().up(left_thumb, press_ + last_push_);
            held_ = false;
        }
    }

    // Steers one frame along the navigation mesh toward `goal`; false when there is no way.
    bool walk_to(Vec3 goal) {
        const Vec3 at = position();
        if (path_age_ <= 0 || across(goal, path_goal_) > 0.5f || path_.empty()) {
            path_ = NavWorld::of(e_).find_path(at, goal);
            path_goal_ = goal;
            path_age_ = 15;
        }
        --path_age_;
        while (!path_.empty() && across(path_.front(), at) < 0.4f && path_.size() > 1) {
            path_.erase(path_.begin());
        }
        Vec3 next = path_.empty() ? goal : path_.front();
        if (path_.size() == 1) {
            next = goal;  // the last leg aims at the goal itself, which may move
        }
        // Held up at a doorway (a swinging leaf pushes the player about, so she moves without
        // getting on): straight through the middle of the nearest door, from the side she is on.
        if (through_frames_ > 0) {
            --through_frames_;
            next = through_;
        } else if (GameObject* door = held_up_at_door(at)) {
            const Vec3 centre = door->transform().position();
            const Vec3 normal = ground(door->transform().forward());
            const float side = glm::dot(ground(next - centre), normal) >= 0 ? 1.0f : -1.0f;
            through_ = centre + normal * (side * 2.0f);
            through_frames_ = 120;
            next = through_;
        }
        // Stuck against something (a shut door, a wall corner): step aside for a moment.
        if (stuck_frames_ > 90) {
            const Vec3 d = ground(next - at);
            next = at + Vec3(-d.z, 0, d.x) * (side_ ? 1.0f : -1.0f);
            if (stuck_frames_ > 120) {
                stuck_frames_ = 0;
                side_ = !side_;
                path_age_ = 0;
            }
        }
        push(next - at);
        frame();
        const float moved = across(position(), at);
        stuck_frames_ = moved < 0.01f ? stuck_frames_ + 1 : std::max(0, stuck_frames_ - 2);
        return !path_.empty();
    }

    // Lets the HUD come back after a window or an animation that hid it.
    bool settle() {
        if (window_shown()) {
            release();
            bot_.frames(0.3);  // a player reads it first
            tap(hud::message_close);
            return true;
        }
        if (!controls_shown()) {
            release();
            frame();
            return true;
        }
        return false;
    }

    void draw() {
        if (!drawn() && bot_.is_visible(hud::draw_button)) {
            tap(hud::draw_button);
        }
    }
    void put_away() {
        if (drawn() && bot_.is_visible(hud::put_away_button)) {
            tap(hud::put_away_button);
        }
    }
    float teacher_distance() {
        GameObject* t = teacher();
        return t ? across(t->transform().position(), position())
                 : std::numeric_limits<float>::infinity();
    }

private:
    Autoplay& bot_;
    Engine& e_;
    bool held_ = false;
    Vec2 press_{0};
    Vec2 last_push_{0};
    std::vector<Vec3> path_;
    Vec3 path_goal_{NAN};
    int path_age_ = 0;
    int stuck_frames_ = 0;
    bool side_ = false;
    // How long the player has been by the same door.
    GameObject* by_door_ = nullptr;
    int by_door_frames_ = 0;
    Vec3 through_{0};
    int through_frames_ = 0;

    // The door the player has been by for two seconds of frames without getting through.
    GameObject* held_up_at_door(Vec3 at) {
        GameObject* door = nearest_door(at);
        if (door != by_door_) {
            by_door_ = door;
            by_door_frames_ = 0;
        }
        if (!door || ++by_door_frames_ < 120) {
            return nullptr;
        }
        by_door_frames_ = 0;
        return door;
    }
    // The school door within 2 units of `at`, if any.
    GameObject* nearest_door(Vec3 at) {
        GameObject* doors = e_.find_path("School/Doors");
        GameObject* best = nullptr;
        float best_d = 2.0f;
        if (!doors) {
            return nullptr;
        }
        for (int i = 0; i < doors->transform().child_count(); ++i) {
            GameObject& d = doors->transform().child(i)->game_object();
            const float dist = across(d.transform().position(), at);
            if (dist < best_d) {
                best_d = dist;
                best = &d;
            }
        }
        return best;
    }
};

bool in_gym(Vec3 p) {
    return p.x > gym_x0 && p.x < gym_x1 && p.z > gym_z0 && p.z < gym_z1;
}

double respect(VizaController& p, int club) {
    return club == 0 ? p.nerdRespect : club == 1 ? p.sportClubRespect : p.bikiniClubRespect;
}

// Defeats the students of the current weapon's mission until the mission is over.
std::string play_mission(SchoolBot& s, int club, double quota, double timeout_s) {
    Engine& e = s.engine();
    const double until = e.time().real_time() + timeout_s;
    VizaController* p = s.player();
    if (!p) {
        return "no player in the school";
    }
    GameObject* target = nullptr;
    while (e.time().real_time() < until) {
        p = s.player();
        if (!p) {
            return "the player is gone";
        }
        if (p->currenhtWeapon > club) {
            s.release();
            return "";
        }
        if (s.bot().is_visible(hud::game_over_panel)) {
            return "the game ended (" + s.warnings() + " warnings) in the " +
                   std::string(clubs[club]) + " mission";
        }
        if (s.settle()) {
            continue;
        }
        // The nearest student of the club still standing; the gym only once its door lets her in.
        const Vec3 at = s.position();
        const bool gym_open = p->sportClubRespect >= 2;
        float best = std::numeric_limits<float>::infinity();
        target = nullptr;
        std::vector<Student> all = s.students();
        for (const Student& st : all) {
            const Vec3 q = st.go->transform().position();
            if (st.club != club || st.health <= 0 || (!gym_open && in_gym(q) && !in_gym(at))) {
                continue;
            }
            const float d = across(q, at);
            if (d < best) {
                best = d;
                target = st.go;
            }
        }
        if (!target) {
            s.wait(0.5);  // everyone is crying or away: wait for them to come back
            continue;
        }
        const Vec3 goal = target->transform().position();
        const bool teacher_near = s.teacher_distance() < teacher_keep_clear;
        if (teacher_near) {
            s.put_away();
        } else if (best < 6) {
            s.draw();
        }
        if (best < 0.45f && s.drawn() && !s.attacking()) {
            // Another club's student as close would be hit too, and the wrong weapon hides the
            // controls: wait for her to pass.
            bool crowded = false;
            for (const Student& st : all) {
                crowded = crowded ||
                          (st.club != club && across(st.go->transform().position(), at) < 1.2f);
            }
            if (!crowded) {
                s.release();
                s.tap(hud::attack_button);
                continue;
            }
        }
        if (s.attacking()) {
            s.release();
            s.frame();
            continue;
        }
        s.walk_to(goal);
    }
    s.release();
    return std::string("the ") + clubs[club] + " mission was not over within " +
           fmt("%.0f", timeout_s) + " s (" + fmt("%.0f", respect(*p, club)) + " of " +
           fmt("%.0f", quota) + " defeated)";
}

// Walks into the teacher's zone with the weapon drawn and waits for her to catch the player.
std::string be_caught(SchoolBot& s, double timeout_s) {
    Engine& e = s.engine();
    const double until = e.time().real_time() + timeout_s;
    const std::string before = s.warnings();
    // Out of her zone first: only an entry with the weapon drawn is seen.
    bool entered = false;
    while (e.time().real_time() < until) {
        if (s.warnings() != before) {
            s.release();
            // The catch ends with the caught message and the controls coming back.
            while (e.time().real_time() < until && (s.settle() || !s.controls_shown())) {
            }
            return "";
        }
        if (s.bot().is_visible(hud::game_over_panel)) {
            return "";  // the fourth catch: no message, the game is over
        }
        if (s.settle()) {
            continue;
        }
        GameObject* t = s.teacher();
        if (!t) {
            return "no teacher in the school";
        }
        const float d = s.teacher_distance();
        if (entered) {
            s.wait(0.1);  // seen: she comes to the spot
            continue;
        }
        if (!s.drawn()) {
            if (d < teacher_zone + 3) {
                // Too near to be seen coming in: step away from her first.
                const Vec3 away = s.position() + (s.position() - t->transform().position());
                s.walk_to(away);
                continue;
            }
            s.release();
            s.draw();
            continue;
        }
        if (d < teacher_zone - 1.5f) {
            entered = true;
            s.release();
            continue;
        }
        s.walk_to(t->transform().position());
    }
    s.release();
    return "the teacher did not catch the player within " + fmt("%.0f", timeout_s) + " s";
}

}  // namespace

std::string play_missions(Autoplay& bot) {
    SchoolBot s(bot);
    if (std::string e = play_mission(s, 0, VizaController::nerd_quota, 600); !e.empty()) {
        return e;
    }
    // Once on purpose: the teacher, the warning, the caught message, and on again.
    if (std::string e = be_caught(s, 120); !e.empty()) {
        return e;
    }
    bot.note("caught once (" + s.warnings() + ")");
    if (std::string e = play_mission(s, 1, VizaController::sport_quota, 900); !e.empty()) {
        return e;
    }
    if (std::string e = play_mission(s, 2, VizaController::bikini_quota, 1200); !e.empty()) {
        return e;
    }
    VizaController* p = s.player();
    if (!p || p->currenhtWeapon != 3) {
        return "the missions did not all end";
    }
    // The reward of the last mission comes out: the scythe.
    s.settle();
    bot.frames(1.5);
    GameObject* scythe = bot.engine().find("D_Scythe");
    if (!scythe || !p->withdrawSword) {
        return "the scythe was not drawn at the end";
    }
    bot.note("the scythe drawn");
    return "";
}

std::string get_caught(Autoplay& bot, int times) {
    SchoolBot s(bot);
    for (int i = 0; i < times; ++i) {
        if (std::string e = be_caught(s, 120); !e.empty()) {
            return e + " (catch " + std::to_string(i + 1) + ")";
        }
    }
    return "";
}

namespace {
int count_objects(Engine& e) {
    int n = 0;
    e.for_each_object([&](GameObject&) { ++n; });
    return n;
}
}  // namespace

std::string soak(Autoplay& bot, double seconds) {
    SchoolBot s(bot);
    Engine& e = bot.engine();
    const double start = e.time().real_time();
    bot.frames(60);
    const int after_minute = count_objects(e);
    std::string missions = play_missions(bot);
    if (!missions.empty()) {
        return missions;
    }
    // Then a stroll from route point to route point, weapon away, until the time is up.
    std::vector<Vec3> points;
    e.for_each_object([&](GameObject& go) {
        Transform* parent = go.transform().parent();
        if (parent && parent->parent() && parent->parent()->parent() &&
            parent->parent()->parent()->game_object().name() == "Routes" && go.name() == "P1") {
            points.push_back(go.transform().position());
        }
    });
    std::size_t next = 0;
    while (e.time().real_time() - start < seconds && !points.empty()) {
        if (s.settle()) {
            continue;
        }
        s.put_away();
        const Vec3 goal = points[next % points.size()];
        const double leg_until = e.time().real_time() + 60;
        while (across(s.position(), goal) > 1.0f && e.time().real_time() < leg_until &&
               e.time().real_time() - start < seconds) {
            if (!s.settle()) {
                s.walk_to(goal);
            }
        }
        next += 7;  // a stride through the list, so the walks cross the school
    }
    s.release();
    const int at_end = count_objects(e);
    bot.note("objects after 1 min " + std::to_string(after_minute) + ", after " +
             fmt("%.0f", (e.time().real_time() - start) / 60) + " min " + std::to_string(at_end));
    if (at_end > after_minute) {
        return "the school grew from " + std::to_string(after_minute) + " to " +
               std::to_string(at_end) + " objects";
    }
    return "";
}

std::string summary(Autoplay& bot) {
    SchoolBot s(bot);
    VizaController* p = s.player();
    if (!p) {
        return "no school";
    }
    std::string line = "missions " + std::to_string(p->currenhtWeapon) + "; defeats: nerds " +
                       fmt("%.0f", p->nerdRespect) + ", sport " + fmt("%.0f", p->sportClubRespect) +
                       ", bikini " + fmt("%.0f", p->bikiniClubRespect);
    if (PointsScript* store = PointsScript::instance.get()) {
        line += "; coins " + std::to_string(store->coinsCount);
    }
    line += "; warnings " + s.warnings();
    line += "; simulated " + fmt("%.1f", bot.engine().time().real_time() / 60.0) + " min";
    return line;
}

void add_mission_steps(Autoplay& bot) {
    bot.add({.name = "school: three missions",
             .ready = Autoplay::in_scene_and_visible(1, hud::stick),
             .timeout_s = 10,
             .act = [](Autoplay& b) {
                 std::string e = play_missions(b);
                 b.note(summary(b));
                 return e;
             }});
}

void add_soak_steps(Autoplay& bot, double seconds) {
    bot.add({.name = "school: missions, then walking for the rest of the time",
             .ready = Autoplay::in_scene_and_visible(1, hud::stick),
             .timeout_s = 10,
             .act = [seconds](Autoplay& b) {
                 std::string e = soak(b, seconds);
                 b.note(summary(b));
                 return e;
             }});
}

void add_caught_steps(Autoplay& bot) {
    bot.add({.name = "school: caught four times",
             .ready = Autoplay::in_scene_and_visible(1, hud::stick),
             .timeout_s = 10,
             .act = [](Autoplay& b) { return get_caught(b, 4); }});
    bot.add({.name = "game over: the panel, time stopped, the continue offer",
             .ready =
                 [](Engine& e) {
                     return e.time().time_scale() == 0 && e.find_path(hud::game_over_panel) &&
                            e.find_path(hud::game_over_panel)->active_in_hierarchy();
                 },
             .timeout_s = 5,
             .act = [](Autoplay& b) -> std::string {
                 if (!b.can_press(hud::continue_button)) {
                     return "no continue offer on the game-over panel";
                 }
                 SchoolBot s(b);
                 if (s.warnings() != "4/3") {
                     return "the warnings read \"" + s.warnings() + "\", not 4/3";
                 }
                 b.note(summary(b) + "; game over, time scale 0, continue offered");
                 return "";
             }});
}

}  // namespace viza::autoplay_missions
