#pragma once

#include <span>
#include <vector>

#include "engine/model/model.h"

namespace viza {

// One node's local transform in a pose: translate(t) * rotate(r) * scale(s).
struct NodePose {
    Vec3 translation{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
};

// A pose of a whole model: one entry per node, in node order.
using Pose = std::vector<NodePose>;

// Every node at rest (the transforms the file gives them).
void rest_pose(const Model& model, Pose& pose);

// Writes what `clip` says at `seconds` onto `pose` (which must hold one entry per node; the
// properties the clip does not animate keep their values). `seconds` is clamped into the clip's
// keys: before the first key a channel holds its first value, after the last its last. Between
// keys: linear channels interpolate in a straight line (rotations by shortest-arc slerp), step
// channels hold the earlier key's value until the next key's time.
void sample_clip(const ModelClip& clip, float seconds, Pose& pose);

// `into` becomes mix(into, other, weight) node by node: translations and scales in a straight
// line, rotations by shortest-arc slerp. weight 0 keeps `into`, 1 gives `other`.
void blend_pose(Pose& into, const Pose& other, float weight);

// Each node's matrix in the model's space (parents times children), for a pose of this model.
void world_matrices(const Model& model, const Pose& pose, std::vector<glm::mat4>& world);

// The matrices the skinned shader takes for `skin`, one per joint:
// world[joint j] * inverse_bind[j], with `world` from world_matrices. At rest they are the
// identity (for a skin whose inverse bind matrices match the rest pose).
void skinning_matrices(const ModelSkin& skin, std::span<const glm::mat4> world,
                       std::vector<glm::mat4>& out);

glm::mat4 node_matrix(const NodePose& p);

}  // namespace viza
