#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace viza {

// A character, weapon or prop as plain data: meshes, materials, the node tree, at most one
// skeleton per skinned mesh and the animation clips, as the glTF loader (gltf_loader.h) builds
// it. Read-only once built and shared by everything that draws or poses it; nothing here needs
// a graphics context.
//
// Axes and units are the engine's: y up, metres, a character's feet at y = 0 facing +z.

// The most joints one skin may have; the skinned shader keeps this many matrices per draw.
inline constexpr int max_skin_joints = 64;

// One vertex as the renderer uploads it. `joints` index the skin's joint list (not nodes);
// `weights` add up to 1 for a skinned vertex and are all 0 for a rigid one.
struct ModelVertex {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0, 0};
    std::uint8_t joints[4] = {0, 0, 0, 0};
    float weights[4] = {0, 0, 0, 0};
};

// The decoded size of a texture is known only once it is decoded (decode_model_image), which the
// renderer does and headless runs never do: here the image stays as the file carried it.
struct ModelImage {
    std::string mime_type;  // "image/png" or "image/jpeg"
    std::vector<std::uint8_t> encoded;
};

struct ModelMaterial {
    Color base_color{1, 1, 1, 1};
    int image = -1;  // index into Model::images, or -1
};

// A triangle list with one material, drawn at its node (rigid) or bent by its node's skin.
struct ModelPrimitive {
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices;  // every index < vertices.size(), a multiple of 3 of them
    int material = -1;                   // index into Model::materials, or -1 (white)
};

struct ModelMesh {
    std::string name;
    std::vector<ModelPrimitive> primitives;
};

// Local transform at rest; a node's matrix is translate(t) * rotate(r) * scale(s).
struct ModelNode {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    Vec3 translation{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    int mesh = -1;  // index into Model::meshes
    int skin = -1;  // index into Model::skins (with a mesh only)
};

// A skeleton: joint j of a skinned vertex is node joints[j]; inverse_bind[j] takes the model's
// space into that joint's space at rest.
struct ModelSkin {
    std::string name;
    std::vector<int> joints;
    std::vector<glm::mat4> inverse_bind;
};

enum class ClipPath { translation, rotation, scale };
enum class ClipInterpolation { linear, step };

// One animated property of one node. `values` holds one entry per time (xyz for translation and
// scale, xyzw for a rotation quaternion); times are seconds, increasing.
struct ClipChannel {
    int node = 0;
    ClipPath path = ClipPath::translation;
    ClipInterpolation interpolation = ClipInterpolation::linear;
    std::vector<float> times;
    std::vector<Vec4> values;
};

struct ModelClip {
    std::string name;
    float duration = 0;  // seconds: the last key of any channel
    std::vector<ClipChannel> channels;
};

struct Model {
    std::string file;  // as the scene named it ("models/viza.glb")
    std::vector<ModelNode> nodes;
    // Every node once, each after its parent, so world matrices can be computed in one pass.
    std::vector<int> order;
    std::vector<ModelMesh> meshes;
    std::vector<ModelMaterial> materials;
    std::vector<ModelImage> images;
    std::vector<ModelSkin> skins;
    std::vector<ModelClip> clips;
    // The nodes that draw a mesh, in node order.
    std::vector<int> mesh_nodes;
    // Unique for the life of the process, so a renderer can tell models apart even when one is
    // freed and another is built at the same address.
    std::uint64_t serial = 0;
    std::size_t triangle_count = 0;
    // A ball around every vertex at rest, in the model's space, grown by a margin for what the
    // clips move (a raised arm, a swung blade): what a renderer may cull by.
    Vec3 bounds_center{0, 0, 0};
    float bounds_radius = 0;

    // -1 when there is none of that name.
    int find_node(std::string_view name) const;
    int find_clip(std::string_view name) const;
};

}  // namespace viza
