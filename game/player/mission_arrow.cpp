#include "game/player/mission_arrow.h"

#include <cmath>
#include <optional>

#include "engine/core/engine.h"
#include "engine/math/trig.h"
#include "engine/platform/application.h"
#include "engine/prefs/preferences.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "engine/ui/widgets.h"
#include "game/player/viza_controller.h"
#include "game/school/bikini_club_npc_script.h"
#include "game/school/nerd_npc_script.h"
#include "game/school/sport_club_npc_script.h"

namespace viza {

namespace {
// The clubs' HUD colours, by mission.
const Color club_colours[3] = {
    {0.35f, 0.45f, 0.85f, 1}, {0.95f, 0.55f, 0.2f, 1}, {0.95f, 0.45f, 0.7f, 1}};
// Students are judged by the middle of their figure.
constexpr float body_height = 1.0f;
}  // namespace

void MissionArrow::describe(TypeInfo<MissionArrow>& t) {
    t.field("Arrow", &MissionArrow::Arrow)
        .field("Glyph", &MissionArrow::Glyph)
        .field("Disc", &MissionArrow::Disc)
        .field("margin", &MissionArrow::margin)
        .field("marginTop", &MissionArrow::marginTop)
        .field("marginBottom", &MissionArrow::marginBottom)
        .field("show", &MissionArrow::show);
}

const char* MissionArrow::glyph_for(Vec2 d) {
    static const char* const arrows[8] = {"→", "↗", "↑", "↖", "←", "↙", "↓", "↘"};
    if (!(glm::length(d) > 1e-6f)) {
        return arrows[6];
    }
    const float turns = math::atan2(d.y, d.x) / (2.0f * 3.14159265f);
    const int sector = static_cast<int>(std::lround(turns * 8.0f)) & 7;
    return arrows[sector];
}

Vec2 MissionArrow::screen_direction(Vec3 local) {
    if (local.z > 0) {
        return {local.x, local.y};
    }
    // Behind the camera the way on screen is a turn: to the side the student is on. Pointing
    // down would put the arrow on the girl, who stands just below the centre.
    return {local.x < 0 ? -1.0f : 1.0f, 0.0f};
}

Vec2 MissionArrow::edge_point(Vec2 d, const UiRect& band) {
    if (!(band.min.x <= 0 && band.min.y <= 0 && band.max.x >= 0 && band.max.y >= 0)) {
        return {0, 0};
    }
    if (!(glm::length(d) > 1e-6f)) {
        d = {0, -1};
    }
    float t = INFINITY;
    if (std::abs(d.x) > 1e-6f) {
        t = std::min(t, (d.x > 0 ? band.max.x : -band.min.x) / std::abs(d.x));
    }
    if (std::abs(d.y) > 1e-6f) {
        t = std::min(t, (d.y > 0 ? band.max.y : -band.min.y) / std::abs(d.y));
    }
    return d * t;
}

void MissionArrow::start() {
    if (Preferences::of(engine()).get_int("ShowMissionArrow", 1) == 0) {
        show = false;
    }
    player_ = engine().find("Player");
    controller_ = player_ ? player_->get_component<VizaController>() : nullptr;
    engine().for_each_object([&](GameObject& go) {
        if (auto* n = go.get_component<NerdNPCScript>()) {
            students_.push_back({&go, &n->Health, 0});
        } else if (auto* s = go.get_component<SportClubNPCScript>()) {
            students_.push_back({&go, &s->Health, 1});
        } else if (auto* b = go.get_component<BikiniClubNPCScript>()) {
            students_.push_back({&go, &b->Health, 2});
        }
    });
    hide();
}

void MissionArrow::hide() {
    if (Arrow && Arrow->active_self()) {
        Arrow->set_active(false);
    }
}

void MissionArrow::update() {
    Camera* camera = Camera::main(engine());
    if (!show || !Arrow || !player_ || !controller_ || !camera) {
        hide();
        return;
    }
    const int club = controller_->currenhtWeapon;
    if (club < 0 || club > 2) {
        hide();
        return;
    }
    const Application& app = Application::of(engine());
    const Vec2 screen(static_cast<float>(app.screen_width()),
                      static_cast<float>(app.screen_height()));
    const Vec3 from = player_->transform().position();
    // Camera::world_to_screen, with its two matrices built once for every student rather than
    // once each: the same operations in the same order, so the same pixels.
    const glm::mat4 view = camera->view_matrix();
    const std::optional<glm::mat4> projection = camera->projection_matrix();
    const auto in_sight = [&](Vec3 at) {
        if (!projection) {
            return false;
        }
        const Vec4 eye = view * Vec4(at, 1.0f);
        if (!(-eye.z > 0.0f)) {
            return false;  // behind the camera
        }
        const Vec4 clip = *projection * eye;
        const Vec2 pixels = (Vec2(clip.x, clip.y) / clip.w * 0.5f + 0.5f) * screen;
        return pixels.x >= 0 && pixels.y >= 0 && pixels.x <= screen.x && pixels.y <= screen.y;
    };
    const GameObject* nearest = nullptr;
    float best = INFINITY;
    for (const Student& s : students_) {
        const GameObject* go = s.object.get();
        if (s.club != club || !go || !go->active_in_hierarchy() || *s.health <= 0) {
            continue;
        }
        const Vec3 at = go->transform().position() + Vec3(0, body_height, 0);
        if (in_sight(at)) {
            hide();  // one is in sight: no need to point
            return;
        }
        const float d = glm::distance(from, at);
        if (d < best) {
            best = d;
            nearest = go;
        }
    }
    if (!nearest || !(screen.y > 0)) {
        hide();
        return;
    }
    // The student seen from the camera: x to the right, y up, whether in front or behind.
    const Transform& eye = camera->transform();
    const Vec3 local = glm::inverse(eye.rotation()) *
                       (nearest->transform().position() + Vec3(0, body_height, 0) - eye.position());
    const Vec2 direction = screen_direction(local);
    // The margins count from the safe area's edges (a notch, a home indicator), not the glass's.
    const UiRect safe = screen_layout_rect(app.screen_width(), app.screen_height(),
                                           UiSystem::of(engine()).safe_area());
    const UiRect band{{safe.min.x + margin, safe.min.y + marginBottom},
                      {safe.max.x - margin, safe.max.y - marginTop}};
    const Vec2 at = edge_point(direction, band);
    if (!Arrow->active_self()) {
        Arrow->set_active(true);
    }
    Arrow->transform().set_local_position({at.x, at.y, 0});
    if (Glyph) {
        Glyph->set_text(glyph_for(direction));
    }
    if (Disc) {
        Disc->set_color(club_colours[club]);
    }
}

}  // namespace viza
