#include "app/autoplay/autoplay_school.h"

#include <cmath>
#include <cstdio>

#include "app/autoplay/autoplay.h"
#include "engine/core/engine.h"
#include "game/common/hud_paths.h"

namespace viza::autoplay_school {

namespace {
// Fingers apart from the tap finger (0), so a held stick and a drag never get mixed up.
constexpr int left_thumb = 1;
constexpr int right_thumb = 2;

std::string format_float(const char* fmt, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

// What the bot sees of the world: where she stands and where the view looks.
Vec3 player_position(Engine& e) {
    GameObject* p = e.find("Player");
    return p ? p->transform().position() : Vec3{NAN, NAN, NAN};
}
float view_yaw(Engine& e) {
    GameObject* rig = e.find("CameraRig");
    return rig ? rig->transform().euler_angles().y : NAN;
}
}  // namespace

std::string run_with_stick(Autoplay& bot, Vec2 push, double hold_s, float min_distance) {
    Engine& e = bot.engine();
    UiRect pad;
    if (!bot.screen_rect_of(hud::stick, pad)) {
        return "the stick is not on screen";
    }
    const Vec2 press = pad.min + pad.size() * Vec2{0.4f, 0.3f};
    const Vec3 before = player_position(e);
    bot.touches().drag(left_thumb, press, push, 6, Autoplay::frame_count(hold_s));
    bot.run_frames(Autoplay::frame_count(0.5) - 1);  // the drag's last frame was the first
    const float moved = glm::distance(before, player_position(e));
    if (!(moved >= min_distance)) {
        return "after holding the stick for " + format_float("%.1f", hold_s) +
               " s she moved only " + format_float("%.2f", moved) + " units";
    }
    bot.note("ran " + format_float("%.1f", moved) + " units with the stick");
    return "";
}

std::string turn_view(Autoplay& bot, Vec2 pixels, int moves) {
    Engine& e = bot.engine();
    UiRect area;
    if (!bot.screen_rect_of(hud::view_area, area)) {
        return "the view's drag area is not on screen";
    }
    const Vec2 from = area.min + area.size() * Vec2{0.3f, 0.5f};
    const float before = view_yaw(e);
    bot.touches().drag(right_thumb, from, pixels, moves);
    bot.run_frames(Autoplay::frame_count(0.2) - 1);
    const float turned = math::delta_angle(before, view_yaw(e));
    if (!(std::abs(turned) > 1)) {
        return "a drag of " + format_float("%.0f", pixels.x) + " px did not turn the view";
    }
    bot.note("turned the view " + format_float("%.0f", turned) + " degrees");
    return "";
}

std::string draw_attack_put_away(Autoplay& bot, int attacks) {
    std::string error;
    if (!bot.tap(hud::draw_button, error)) {
        return error;
    }
    if (!bot.run_frames_until(Autoplay::visible(hud::put_away_button), 1)) {
        return "drawing the weapon did not bring up the put-away button";
    }
    bot.frames(1);
    for (int i = 0; i < attacks; ++i) {
        if (!bot.tap(hud::attack_button, error)) {
            return error;
        }
        bot.frames(1);
    }
    if (!bot.tap(hud::put_away_button, error)) {
        return error;
    }
    if (!bot.run_frames_until(Autoplay::visible(hud::draw_button), 1)) {
        return "putting the weapon away did not bring back the draw button";
    }
    bot.note("drew, attacked " + std::to_string(attacks) + " times, put away");
    return "";
}

void add_steps(Autoplay& bot) {
    bot.add({.name = "school: run with the stick",
             .ready = Autoplay::in_scene_and_visible(1, hud::stick),
             .act = [](Autoplay& b) {
                 return run_with_stick(b, {0, 120}, 2, 2);
             }});
    bot.add({.name = "school: turn the view",
             .ready = Autoplay::visible(hud::view_area),
             .act = [](Autoplay& b) {
                 return turn_view(b, {300, 0}, 6);
             }});
    bot.add({.name = "school: run the new way",
             .ready = Autoplay::visible(hud::stick),
             .act = [](Autoplay& b) {
                 return run_with_stick(b, {90, 90}, 1.5, 1.5);
             }});
    bot.add({.name = "school: draw, attack, put away",
             .ready = Autoplay::visible(hud::draw_button),
             .act = [](Autoplay& b) { return draw_attack_put_away(b, 3); }});
}

}  // namespace viza::autoplay_school
