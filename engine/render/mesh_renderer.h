#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/field_traits.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"
#include "engine/render/flash.h"

namespace viza {

// The simple shapes the renderer knows. Each is centred on its origin in its own axes and fills
// `size` (see MeshRenderer).
enum class MeshShape { box, capsule, sphere, plane };

// "box", "capsule", "sphere", "plane"; nullopt for anything else.
std::optional<MeshShape> mesh_shape_from_name(std::string_view name);
const char* mesh_shape_name(MeshShape shape);

// Scene files name shapes by their names; an unknown one is a load error naming the field.
template <>
struct FieldTraits<MeshShape> {
    static constexpr const char* kind = "shape";
    static void read(const Json& j, MeshShape& v, GameObject&, RefResolver&) {
        if (!j.is_string()) {
            throw FieldError("expected a shape name, got " + std::string(j.type_name()));
        }
        const auto shape = mesh_shape_from_name(j.get<std::string>());
        if (!shape) {
            throw FieldError("unknown shape " + j.dump() + " (box, capsule, sphere or plane)");
        }
        v = *shape;
    }
    static Json write(const MeshShape& v) { return mesh_shape_name(v); }
    static void copy(const MeshShape& s, MeshShape& d, const CloneMap&) { d = s; }
};

// A solid-coloured shape drawn at its object ("MeshRenderer"), while enabled and active. The
// shape fills `size` in the object's local axes, offset by `center` (both scaled, turned and
// placed by the object's transform), so a renderer can sit beside a collider of the same size:
// - box: `size` is the whole extent along x, y and z;
// - sphere: an ellipsoid touching the faces of that box (a ball when the three agree);
// - capsule: upright along y, `size.y` the whole height tip to tip, `size.x` the diameter (a
//   height below the diameter draws a ball of that diameter);
// - plane: a flat rectangle of `size.x` by `size.z` facing up (+y), seen from above only.
// Fields: "shape" (default "box"), "color" (alpha below 1 is drawn see-through), "size"
// (default [1, 1, 1]), "center", "texture" (an image under the assets folder, e.g.
// "textures/wood.png", laid over the surfaces in world space and tinted by the colour; only a
// window loads it), "tile" (metres of surface one repeat of the texture covers, default 1) and
// "cast_shadows" (default true; false for floors, which only receive them).
// Sizes that are negative count as their absolute value.
//
// flash() whitens the shape for a moment (hit feedback); it costs nothing until drawn.
class MeshRenderer : public Behaviour {
public:
    static void describe(TypeInfo<MeshRenderer>& t);

    MeshShape shape = MeshShape::box;
    Color color;
    Vec3 size{1, 1, 1};
    Vec3 center{0, 0, 0};
    std::string texture;
    float tile = 1.0f;
    bool cast_shadows = true;

    // From now on for `seconds` of game time the shape is drawn whitened, fully at first and
    // fading to its own colour.
    void flash(double seconds);
    // How white the shape is drawn now, 0 to 1.
    float flash_amount() const;

private:
    Flash flash_;
};

}  // namespace viza
