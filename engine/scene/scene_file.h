#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/field_traits.h"
#include "engine/math/math.h"

namespace viza {

class TypeRegistry;
struct TypeInfoBase;
struct FieldInfo;

// A scene file that cannot be loaded. The message names the file, the object path and the field.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One field a scene gives a component: the type's field and the value as the file holds it. The
// value is the parsed file's own (SceneDesc::documents), never a copy.
struct FieldValue {
    const FieldInfo* field = nullptr;
    const Json* value = nullptr;
};

struct ComponentDesc {
    const TypeInfoBase* type = nullptr;
    bool enabled = true;
    // Every field the component's object, its templates and their overrides set, each once (the
    // last word wins), in the order of the fields' names, which is the order they are read in.
    std::vector<FieldValue> fields;
};

// One object of a parsed scene, templates already expanded.
struct ObjectDesc {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0, 0, 0};
    Vec3 rotation{0, 0, 0};  // (pitch, yaw, roll) in degrees
    Vec3 scale{1, 1, 1};
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
};

struct SceneDesc {
    std::string file;  // for messages
    std::string name;
    std::vector<ObjectDesc> objects;
    // Runtime templates (the "prefabs" section): built with the scene but never part of it. Each
    // root's name is its key in the section; roots are always active.
    std::vector<ObjectDesc> prefabs;
    Json extra = Json::object();  // top-level sections other services read (navigation, ...)
    // The parsed JSON the field values point into (the file's root, then a named copy of each
    // prefab), kept alive for as long as any copy of this description.
    std::vector<std::shared_ptr<const Json>> documents;
};

// Limits on what a scene file may hold, so that a crafted or broken file is an error and not a
// stack overflow or an allocation that never ends. Real scenes stay far below them.
inline constexpr int scene_max_value_depth = 256;    // arrays and objects inside each other
inline constexpr int scene_max_object_depth = 100;   // objects inside objects, templates expanded
inline constexpr int scene_max_template_chain = 32;  // templates expanding templates, ancestors too
inline constexpr std::size_t scene_max_objects = 250'000;  // objects, templates expanded
// Geometry: every object, and every length its components hold (float and vector3 fields: a
// collider's centre, size, radius, height), lies within this many world units of the origin, as
// far as the positions, rotations and scales of the object and its parents can take it. Far past
// any school, and far inside what the physics and navigation builds handle in float precision.
// The navigation cache holds its meshes to the same bound.
inline constexpr double scene_max_coordinate = 1e5;
inline constexpr std::size_t scene_max_name_bytes = 256;     // an object's name or tag
inline constexpr std::size_t scene_max_string_bytes = 4096;  // any string or key in the file

// The "navigation" section (what the navigation mesh is built for, see NavSettings): each of
// these keys, when given, holds a number above 0 and at most `max`. The mesh build derives its
// voxel sizes and cell counts from them, so a value past the bound (an agent a kilometre tall, a
// radius of 1e30) would overflow them or make a grid that never ends; it is refused here, before
// the build sees it. The scenes of the game use a fraction of each bound. Other keys of the
// section are the navigation service's to read.
struct SceneNavigationBound {
    std::string_view key;
    double max;
    std::string_view unit;
};
inline constexpr SceneNavigationBound scene_navigation_bounds[] = {
    {"agent_radius", 5, "world units"},   // kept clear of walls
    {"agent_height", 10, "world units"},  // headroom
    {"step_height", 5, "world units"},    // highest ledge stepped up
    {"max_slope", 90, "degrees"},         // steepest walkable floor
};

// Parses a scene file's text. Checks the JSON (errors give line and column), its nesting and the
// limits above, the object keys, component types and field names against `registry`, and
// expands templates (a missing one or a cycle is an error). Positions, rotations and scales must
// be finite, and the geometry within scene_max_coordinate (one error naming the first object
// beyond it, before the physics or navigation build could see it), and the "navigation" section an
// object whose numbers keep scene_navigation_bounds. Names in error messages are
// cut to a readable length. Field values and references are checked when the scene is built. Every
// walk is bounded by the limits, so nothing here or in the builder recurses deeper than they allow.
// Reads only `registry`, so it may run on a worker thread.
SceneDesc parse_scene(std::string_view text, const std::string& file, const TypeRegistry& registry);

// Line and column (both from 1) of a byte offset in `text`.
std::pair<int, int> line_and_column(std::string_view text, std::size_t offset);

}  // namespace viza
