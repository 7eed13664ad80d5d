#include "engine/render/camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/math/trig.h"
#include "engine/platform/application.h"
#include "engine/render/render_system.h"

namespace viza {

void Camera::describe(TypeInfo<Camera>& t) {
    t.field("field_of_view", &Camera::field_of_view)
        .field("near_clip", &Camera::near_clip)
        .field("far_clip", &Camera::far_clip)
        .field("depth", &Camera::depth)
        .field("background", &Camera::background)
        .field("sky", &Camera::sky);
}

void Camera::on_enable() {
    RenderSystem::of(engine()).add_camera(*this);
}

void Camera::on_disable() {
    RenderSystem::of(engine()).remove_camera(*this);
}

float Camera::aspect() const {
    const Application& app = Application::of(engine());
    if (app.screen_width() <= 0 || app.screen_height() <= 0) {
        return 0.0f;
    }
    return static_cast<float>(app.screen_width()) / static_cast<float>(app.screen_height());
}

std::optional<Vec2> Camera::usable_screen() const {
    const Application& app = Application::of(engine());
    const bool clips_ok = std::isfinite(field_of_view) && field_of_view > 0.0f &&
                          field_of_view < 180.0f && std::isfinite(near_clip) && near_clip > 0.0f &&
                          std::isfinite(far_clip) && far_clip > near_clip;
    if (!clips_ok || app.screen_width() <= 0 || app.screen_height() <= 0) {
        return std::nullopt;
    }
    return Vec2(static_cast<float>(app.screen_width()), static_cast<float>(app.screen_height()));
}

bool Camera::has_projection() const {
    return usable_screen().has_value();
}

glm::mat4 Camera::view_matrix() const {
    const Transform& t = transform();
    // The conjugate equals the inverse only for a unit quaternion, hence the normalising. Scale is
    // never read, so a scaled object doesn't distort the view.
    const glm::mat4 rotation_inverse = glm::mat4_cast(glm::conjugate(glm::normalize(t.rotation())));
    // glm::translate multiplies on the right: a point is first moved by -position, then rotated.
    const glm::mat4 world_to_camera = glm::translate(rotation_inverse, -t.position());
    // The engine's camera looks along +z; OpenGL's eye looks along -z.
    return glm::scale(glm::mat4(1.0f), Vec3(1, 1, -1)) * world_to_camera;
}

std::optional<glm::mat4> Camera::projection_matrix() const {
    const auto screen = usable_screen();
    if (!screen) {
        return std::nullopt;
    }
    // glm::perspective's matrix, with the engine's own tan (the same bits on every machine).
    const float top = near_clip * math::tan(glm::radians(field_of_view) * 0.5f);
    const float right = top * (screen->x / screen->y);
    return glm::frustum(-right, right, -top, top, near_clip, far_clip);
}

ScreenPoint Camera::world_to_screen(Vec3 world) const {
    ScreenPoint out;
    const auto screen = usable_screen();
    if (!screen) {
        out.status = ScreenPoint::Status::no_projection;
        return out;
    }
    const Vec4 eye = view_matrix() * Vec4(world, 1.0f);
    out.depth = -eye.z;
    // Written as a negation so that a NaN depth also counts as behind. Past this test clip.w,
    // which equals the depth, is above 0 and can be divided by.
    if (!(out.depth > 0.0f)) {
        out.status = ScreenPoint::Status::behind;
        return out;
    }
    const Vec4 clip = *projection_matrix() * eye;
    const Vec2 ndc = Vec2(clip.x, clip.y) / clip.w;
    // Maps -1..1 to 0..size: on a screen 800 wide, x = 0 lands on pixel 400 and x = 1 on 800.
    out.pixels = (ndc * 0.5f + 0.5f) * *screen;
    out.status = ScreenPoint::Status::ok;
    return out;
}

std::optional<Ray> Camera::screen_point_to_ray(Vec2 pixels) const {
    const auto screen = usable_screen();
    if (!screen || !std::isfinite(pixels.x) || !std::isfinite(pixels.y)) {
        return std::nullopt;
    }
    const Vec2 ndc = pixels / *screen * 2.0f - 1.0f;
    const float half_height = math::tan(glm::radians(field_of_view) * 0.5f);
    // The point on the plane one unit in front of the camera, in the camera's own axes.
    const Vec3 local(ndc.x * half_height * (screen->x / screen->y), ndc.y * half_height, 1.0f);
    const Transform& t = transform();
    const Quat rotation = glm::normalize(t.rotation());
    Ray ray;
    ray.origin = t.position() + rotation * (local * near_clip);
    ray.direction = glm::normalize(rotation * local);
    return ray;
}

bool Camera::is_in_view(Vec3 world) const {
    const ScreenPoint p = world_to_screen(world);
    // world_to_screen also accepts points nearer than the near plane or beyond the far one, so the
    // depth range is tested here.
    if (!p.ok() || p.depth < near_clip || p.depth > far_clip) {
        return false;
    }
    const auto screen = usable_screen();
    return p.pixels.x >= 0.0f && p.pixels.y >= 0.0f && p.pixels.x <= screen->x &&
           p.pixels.y <= screen->y;
}

Camera* Camera::main(Engine& engine) {
    return RenderSystem::of(engine).main_camera();
}

ScreenPoint Camera::main_world_to_screen(Engine& engine, Vec3 world) {
    if (Camera* camera = main(engine)) {
        return camera->world_to_screen(world);
    }
    // A default ScreenPoint already carries Status::no_camera.
    return {};
}

}  // namespace viza
