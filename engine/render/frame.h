#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/widget.h"

namespace viza {

class TextWidget;
struct Model;

// What one frame draws, as plain data: filled from the scene by build_frame (frame_builder.h),
// drawn by a renderer. Nothing here needs a graphics context, so headless tests can check what
// would be drawn and where.
//
// Spaces: shapes and particles in world space (the engine's axes), seen through `camera`'s
// OpenGL matrices; HUD items in screen pixels, origin bottom-left, y up.
//
// Lifetime: the string views point into the scene's widgets and stay valid until the scene
// changes (the next frame step at the latest). Draw the frame before stepping again.

struct FrameCamera {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    Vec3 position{0, 0, 0};

    // The six planes of the view, each pointing inwards and normalised: a point p is inside when
    // dot(plane.xyz, p) + plane.w >= 0 for all six, and that sum is its distance from the plane.
    std::array<Vec4, 6> view_planes() const {
        const glm::mat4 m = glm::transpose(projection * view);
        std::array<Vec4, 6> planes;
        for (int i = 0; i < 3; ++i) {
            planes[2 * i] = m[3] + m[i];
            planes[2 * i + 1] = m[3] - m[i];
        }
        for (Vec4& p : planes) {
            const float len = glm::length(Vec3(p));
            p = len > 0 ? p / len : Vec4(0, 0, 0, 1);
        }
        return planes;
    }
};

// A directional light. `direction` is the way the light travels (unit length), `color` already
// times the light's intensity; `ambient` is the share of a shape's own colour that its unlit side
// keeps, tinted by `sky` on surfaces facing up and by `ground` on those facing down (a hemisphere;
// both white: a plain ambient share). With `shadows`, opaque shapes cast shadows from this light
// over the first `shadow_distance` metres in front of the camera.
struct FrameLight {
    Vec3 direction = glm::normalize(Vec3(-0.3f, -1.0f, 0.5f));
    Color color{1, 1, 1, 1};
    float ambient = 0.35f;
    Color sky{1, 1, 1, 1};
    Color ground{1, 1, 1, 1};
    bool shadows = false;
    float shadow_distance = 40.0f;
};

// One shape: `model` places the shape's centre (the object's world matrix times its `center`
// offset); `size` is the extent in those axes (see MeshRenderer for what each shape makes of it).
// `texture` names an image under the assets folder (empty: the plain colour), repeated every
// `tile` metres along the surface in world space and multiplied by `color`. A solid shape casts
// a shadow unless `casts_shadow` is false (a floor that nothing stands under).
struct FrameShape {
    MeshShape shape = MeshShape::box;
    glm::mat4 model{1.0f};
    Vec3 size{1, 1, 1};
    Color color;
    std::string_view texture;
    float tile = 1.0f;
    bool casts_shadow = true;
};

// Text standing in the world (a sign): laid out centred in a `size` metres rectangle in the x-y
// plane of `model`, letters `letter_height` metres tall, read by someone standing on the side its
// +z points to (see WorldText).
struct FrameText {
    glm::mat4 model{1.0f};
    Vec2 size{1, 1};
    float letter_height = 0.3f;
    Color color;
    std::string_view text;
};

// A ribbon swept by a moving edge (a blade): `points` pairs of positions from the newest to the
// oldest, each pair the edge's two ends at one moment, fading from `color`'s alpha to 0 along it.
struct FrameTrail {
    std::size_t first = 0;  // into Frame::trail_points, two entries per moment
    std::size_t count = 0;  // moments
    Color color;
};

// One model drawn at its object. Its matrices, from `first_matrix` in Frame::model_matrices, are
// world matrices (the object's world matrix already applied), laid out from the model alone:
// first one per node of Model::mesh_nodes (where that node's rigid meshes are drawn), then for
// each skin of Model::skins its joints' skinning matrices (skinning_matrices, engine/model/pose.h).
// `model` is owned by the engine's ModelLibrary, which keeps every model it loaded until the
// engine ends, so the pointer outlives the frame; so is `far`, the model's far level of detail
// (ModelLibrary::far: the same nodes and skins, fewer triangles, posed by the same matrices), or
// nullptr when it has none.
struct FrameModel {
    const Model* model = nullptr;
    const Model* far = nullptr;
    std::uint32_t first_matrix = 0;
    Color tint{1, 1, 1, 1};  // multiplies every material's colour
    float flash = 0;         // 0 to 1: how far the lit colour is drawn towards white
    // A ball around the posed model in world space (Model::bounds_* placed by the object).
    Vec3 bounds_center{0, 0, 0};
    float bounds_radius = 0;
    // False for a model just outside the camera's view, whose shadow may still fall into it:
    // drawn into the sun's shadow map only.
    bool in_view = true;
};

// One particle of an effect's burst: a square facing the camera, `size` metres across, its alpha
// fading from the effect's to 0 over the particle's lifetime.
struct FrameParticle {
    Vec3 position{0, 0, 0};
    float size = 0.1f;
    Color color;
};

// One widget of the HUD, back to front. `rect` is in pixels; `color` carries the widget's final
// alpha.
struct HudItem {
    enum class Kind {
        panel,      // a sprite or a button: the rectangle in its colour (`sprite` names its image)
        label,      // text laid out in the rectangle
        bar,        // a progress bar: filled from the left edge to `value` of its width
        scrollbar,  // a track with a handle of `handle_size` of it at `value`
    };
    Kind kind = Kind::panel;
    UiRect rect;
    Color color;
    std::string_view sprite;  // panel: the sprite's name (empty for buttons)
    std::string_view text;    // label: UTF-8
    float font_pixels = 0;    // label: the font's size on screen
    float value = 0;          // bar, scrollbar: 0 to 1
    float handle_size = 0;    // scrollbar
    bool vertical = true;     // scrollbar
    bool enabled = true;      // panel of a button: false draws it as switched off
    bool button = false;      // panel: the widget is a button
    // label: how far the lines are moved up in the rectangle (pixels) and whether they are cut
    // at its edges, for a text that scrolls (see Text).
    float scroll = 0;
    bool clip = false;
    // label: the widget the text comes from, to hand its measured content height back to (see
    // report_text_heights). Valid as long as `text` is.
    TextWidget* source = nullptr;
};

struct Frame {
    int width = 0;  // screen pixels
    int height = 0;
    // false when there is no main camera or it has no projection: no shapes or particles then.
    bool has_camera = false;
    FrameCamera camera;
    FrameLight light;
    Color clear_color{0.08f, 0.08f, 0.1f, 1};
    // With `sky_gradient`, the background shades from clear_color at the horizon to `sky` straight
    // up (the camera's sky colour); otherwise it is clear_color throughout.
    bool sky_gradient = false;
    Color sky{0, 0, 0, 1};
    std::vector<FrameShape> shapes;
    std::vector<FrameText> texts;
    std::vector<FrameTrail> trails;
    std::vector<Vec3> trail_points;
    std::vector<FrameModel> models;
    std::vector<glm::mat4> model_matrices;
    std::vector<FrameParticle> particles;
    std::vector<HudItem> hud;

    // Empties the lists and keeps their storage, for the next frame.
    void clear();
};

}  // namespace viza
