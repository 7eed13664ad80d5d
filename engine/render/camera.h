#pragma once

#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

class Engine;

// A half-line in world space; `direction` has length 1.
struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};
    Vec3 point_at(float distance) const { return origin + direction * distance; }
};

// Where a world point lands on the screen, or why it lands nowhere.
struct ScreenPoint {
    enum class Status {
        ok,             // in front of the camera: `pixels` and `depth` are valid
        behind,         // in the camera's plane or behind it; `depth` is valid, `pixels` are not
        no_projection,  // the camera has no projection (screen without size, unusable clips)
        no_camera,      // there is no main camera (Camera::main_world_to_screen only)
    };
    Status status = Status::no_camera;
    Vec2 pixels{0, 0};  // screen pixels, origin bottom-left, y up (like touches)
    float depth = 0;    // world units along the camera's forward, from the camera

    bool ok() const { return status == Status::ok; }
};

// A perspective camera on a scene object. It looks along its object's forward (+z) with its up
// (+y) up; the object's scale is ignored. The screen is the engine's (Application's screen size),
// which also gives the aspect ratio.
//
// The main camera, the one that draws, is the enabled camera (enabled, object active in the
// hierarchy) with the highest `depth`; at equal depth the one enabled first. With none, nothing
// is drawn.
//
// Matrices follow OpenGL: the view matrix takes world points to eye space (x right, y up, looking
// down -z, so it mirrors the engine's z axis and turns the winding of triangles around); the
// projection takes eye space to clip space with depth -1 at the near plane and +1 at the far one.
//
// A camera without a projection (a screen without width or height; a field of view not in
// (0, 180); near not above 0; far not beyond near; anything non-finite) answers every question
// with "no projection" rather than a NaN.
class Camera : public Behaviour {
public:
    static void describe(TypeInfo<Camera>& t);

    float field_of_view = 60.0f;                  // vertical, degrees
    float near_clip = 0.3f;                       // world units
    float far_clip = 1000.0f;                     // world units
    float depth = 0.0f;                           // the enabled camera with the highest depth draws
    Color background{0.55f, 0.72f, 0.88f, 1.0f};  // where no shape is drawn
    // With an alpha above 0 the background is a sky: `background` at the horizon shading to
    // this colour straight up.
    Color sky{0, 0, 0, 0};

    // The screen's width over its height; 0 for a screen without size.
    float aspect() const;
    bool has_projection() const;

    // World -> eye space. Defined whatever the screen.
    glm::mat4 view_matrix() const;
    // Eye -> clip space; nullopt without a projection.
    std::optional<glm::mat4> projection_matrix() const;

    // A world point in screen pixels, with its depth in front of the camera.
    ScreenPoint world_to_screen(Vec3 world) const;
    // The ray from the camera through a screen pixel (origin bottom-left), starting on the near
    // plane. Pixels off the screen give rays outside the view. nullopt without a projection.
    std::optional<Ray> screen_point_to_ray(Vec2 pixels) const;
    // Inside the view: in front between the near and far planes and within the screen's edges
    // (edges included). False without a projection.
    bool is_in_view(Vec3 world) const;

    // The main camera of `engine`, or nullptr.
    static Camera* main(Engine& engine);
    // world_to_screen of the main camera; Status::no_camera when there is none.
    static ScreenPoint main_world_to_screen(Engine& engine, Vec3 world);

protected:
    void on_enable() override;
    void on_disable() override;

private:
    // Width and height of the screen; nullopt when the projection is unusable.
    std::optional<Vec2> usable_screen() const;
};

}  // namespace viza
