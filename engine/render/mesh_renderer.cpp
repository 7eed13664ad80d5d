#include "engine/render/mesh_renderer.h"

#include "engine/core/engine.h"

namespace viza {

namespace {
// A shape without a row here can't be read by name.
constexpr std::pair<MeshShape, const char*> shape_names[] = {
    {MeshShape::box, "box"},
    {MeshShape::capsule, "capsule"},
    {MeshShape::sphere, "sphere"},
    {MeshShape::plane, "plane"},
};
}  // namespace

std::optional<MeshShape> mesh_shape_from_name(std::string_view name) {
    for (const auto& [shape, shape_name] : shape_names) {
        // Case counts: "Box" matches nothing and ends as a FieldError on load.
        if (name == shape_name) {
            return shape;
        }
    }
    return std::nullopt;
}

const char* mesh_shape_name(MeshShape shape) {
    for (const auto& [s, name] : shape_names) {
        if (s == shape) {
            return name;
        }
    }
    // Reached only by a value without a row, which then reads back as a box.
    return "box";
}

void MeshRenderer::describe(TypeInfo<MeshRenderer>& t) {
    t.field("shape", &MeshRenderer::shape)
        .field("color", &MeshRenderer::color)
        .field("size", &MeshRenderer::size)
        .field("center", &MeshRenderer::center)
        .field("texture", &MeshRenderer::texture)
        .field("tile", &MeshRenderer::tile)
        .field("cast_shadows", &MeshRenderer::cast_shadows);
}

void MeshRenderer::flash(double seconds) {
    flash_.start(engine().time().time(), seconds);
}

float MeshRenderer::flash_amount() const {
    return flash_.amount(engine().time().time());
}

}  // namespace viza
