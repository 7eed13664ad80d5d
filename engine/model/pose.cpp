#include "engine/model/pose.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math/math.h"

namespace viza {

void rest_pose(const Model& model, Pose& pose) {
    pose.resize(model.nodes.size());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& n = model.nodes[i];
        pose[i] = {n.translation, n.rotation, n.scale};
    }
}

namespace {

Quat as_quat(const Vec4& v) {
    return Quat(v.w, v.x, v.y, v.z);
}

Quat shortest_slerp(const Quat& a, Quat b, float t) {
    if (glm::dot(a, b) < 0) {
        b = -b;
    }
    return math::slerp(a, b, t);  // the engine's own: the same bits on every machine
}

}  // namespace

void sample_clip(const ModelClip& clip, float seconds, Pose& pose) {
    for (const ClipChannel& c : clip.channels) {
        if (c.times.empty() || static_cast<std::size_t>(c.node) >= pose.size()) {
            continue;
        }
        // The first key after `seconds`; the value lies between it and the one before.
        const auto next = std::upper_bound(c.times.begin(), c.times.end(), seconds);
        Vec4 value;
        bool rotation_pair = false;
        Quat qa, qb;
        float f = 0;
        if (next == c.times.begin()) {
            value = c.values.front();
        } else if (next == c.times.end()) {
            value = c.values.back();
        } else {
            const std::size_t b = static_cast<std::size_t>(next - c.times.begin());
            const std::size_t a = b - 1;
            const float span = c.times[b] - c.times[a];
            f = c.interpolation == ClipInterpolation::step || span <= 0
                    ? 0.0f
                    : (seconds - c.times[a]) / span;
            if (c.path == ClipPath::rotation) {
                rotation_pair = true;
                qa = as_quat(c.values[a]);
                qb = as_quat(c.values[b]);
            } else {
                value = c.values[a] + (c.values[b] - c.values[a]) * f;
            }
        }
        NodePose& p = pose[static_cast<std::size_t>(c.node)];
        switch (c.path) {
            case ClipPath::translation:
                p.translation = Vec3(value);
                break;
            case ClipPath::scale:
                p.scale = Vec3(value);
                break;
            case ClipPath::rotation:
                p.rotation = rotation_pair ? shortest_slerp(qa, qb, f) : as_quat(value);
                break;
        }
    }
}

void blend_pose(Pose& into, const Pose& other, float weight) {
    const std::size_t n = std::min(into.size(), other.size());
    if (weight <= 0) {
        return;
    }
    if (weight >= 1) {
        std::copy(other.begin(), other.begin() + static_cast<std::ptrdiff_t>(n), into.begin());
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        NodePose& a = into[i];
        const NodePose& b = other[i];
        a.translation += (b.translation - a.translation) * weight;
        a.scale += (b.scale - a.scale) * weight;
        a.rotation = shortest_slerp(a.rotation, b.rotation, weight);
    }
}

glm::mat4 node_matrix(const NodePose& p) {
    glm::mat4 m = glm::mat4_cast(p.rotation);
    m[0] *= p.scale.x;
    m[1] *= p.scale.y;
    m[2] *= p.scale.z;
    m[3] = Vec4(p.translation, 1.0f);
    return m;
}

void world_matrices(const Model& model, const Pose& pose, std::vector<glm::mat4>& world) {
    world.resize(model.nodes.size());
    for (int i : model.order) {
        const auto at = static_cast<std::size_t>(i);
        const glm::mat4 local = at < pose.size() ? node_matrix(pose[at]) : glm::mat4(1.0f);
        const int parent = model.nodes[at].parent;
        world[at] = parent < 0 ? local : world[static_cast<std::size_t>(parent)] * local;
    }
}

void skinning_matrices(const ModelSkin& skin, std::span<const glm::mat4> world,
                       std::vector<glm::mat4>& out) {
    out.resize(skin.joints.size());
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        const auto node = static_cast<std::size_t>(skin.joints[j]);
        out[j] = (node < world.size() ? world[node] : glm::mat4(1.0f)) * skin.inverse_bind[j];
    }
}

}  // namespace viza
