#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/model/model.h"

namespace viza {

// What a model file may hold at most. Far above what the cast needs (a character is a few
// hundred kilobytes, about 5,000 triangles and 20 joints), far below what would exhaust a
// phone's memory or the skinned shader.
struct ModelLimits {
    std::size_t max_file_bytes = 8u << 20;
    int max_joints = max_skin_joints;
    std::size_t max_vertices = 1u << 18;  // over the whole model
    std::size_t max_indices = 3u << 18;
    std::size_t max_keys = 1u << 18;  // animation keys over every clip
    int max_json_depth = 64;
};

// Builds a Model from the bytes of a binary glTF 2.0 file (.glb: a 12-byte header, a JSON
// chunk, an optional binary chunk). `file` names it in messages and in Model::file.
//
// What is read: meshes of triangle lists (POSITION, NORMAL, TEXCOORD_0, JOINTS_0, WEIGHTS_0 and
// the indices, float or normalised integer accessors as glTF allows), materials (the base colour
// factor and texture; images stay encoded), the node tree, skins (joints, inverse bind
// matrices) and animations (translation, rotation, scale; linear and step; a cubic spline is
// read as linear through its keys). Cameras, lights, morph targets and extensions are ignored.
//
// Axes: the file's are glTF's (right-handed, y up, a model facing +z); the Model's are the
// engine's (left-handed), mirrored in x so that a character's right hand stays on its right.
// Triangles keep cross(b - a, c - a) pointing outwards.
//
// Refused, with nullptr and `error` set to one line that begins with `file` and says what is
// wrong: an empty, truncated or oversized file (over limits.max_file_bytes), a header or chunk
// that is not a binary glTF 2.0, JSON nested deeper than the limit or not valid, any index that
// points outside its list (accessors, buffer views, buffers, nodes, meshes, materials, images,
// skins, samplers), an accessor that reaches past its buffer view or has the wrong type for its
// use, a vertex index past the primitive's vertices, a joint index past its skin, a node tree
// with a cycle or a node with two parents, a skin with more joints than limits.max_joints,
// primitives other than triangle lists, sparse accessors, external files (every buffer and
// image must be inside the .glb), and more vertices, indices or keys than the limits.
// Never throws for bad input and never reads another file.
std::shared_ptr<const Model> load_glb(std::span<const std::uint8_t> bytes, std::string file,
                                      std::string& error, const ModelLimits& limits = {});

// Decodes a material's image (PNG or JPEG) to RGBA8, top row first, into `rgba`. False with
// `error` set when the bytes are no image or the image is larger than 4096 x 4096.
bool decode_model_image(const ModelImage& image, int& width, int& height,
                        std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace viza
