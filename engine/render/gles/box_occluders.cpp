#include "engine/render/gles/box_occluders.h"

#include <algorithm>
#include <cmath>

namespace viza::gles {

void BoxOccluders::begin(const FrameCamera& camera) {
    faces_.clear();
    // A perspective projection puts -1 under the view's z in w; an orthographic one 0.
    perspective_ = camera.projection[2][3] != 0.0f;
    eye_ = Vec3(glm::inverse(camera.view)[3]);
    view_projection_ = camera.projection * camera.view;
}

void BoxOccluders::add(const FrameShape& box) {
    if (box.shape != MeshShape::box || box.color.a < 1.0f) {
        return;
    }
    const glm::mat4 m = glm::scale(box.model, box.size);
    const Vec3 centre(m[3]);
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-0.5f, 0.5f}) {
            // The face's corners in order around it.
            Vec3 local(0);
            local[axis] = sign;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::array<Vec3, 4> corner;
            const float around[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            bool in_front = true;
            for (int c = 0; c < 4; ++c) {
                Vec3 p = local;
                p[u] = around[c][0];
                p[v] = around[c][1];
                corner[static_cast<std::size_t>(c)] = Vec3(m * Vec4(p, 1));
                // A face the near plane cuts is drawn with a hole there, through which what it
                // would hide shows: such a face hides nothing.
                const Vec4 clip = view_projection_ * Vec4(corner[static_cast<std::size_t>(c)], 1);
                in_front = in_front && clip.w > 0 && clip.z > -clip.w;
            }
            if (!in_front) {
                continue;
            }
            const Vec3 face_centre = Vec3(m * Vec4(local, 1));
            Vec3 normal = glm::cross(corner[1] - corner[0], corner[3] - corner[0]);
            const float area = glm::length(normal);
            if (!(area > 1e-6f)) {
                continue;  // a flat box's edge, or no box at all
            }
            normal /= area;
            if (glm::dot(normal, face_centre - centre) < 0) {
                normal = -normal;
            }
            const Vec3 to_eye = eye_ - face_centre;
            const float facing = glm::dot(normal, to_eye);
            if (!(facing > 1e-4f)) {
                continue;  // turned away from the eye (or the eye in its plane)
            }
            Face f;
            f.plane = Vec4(normal, -glm::dot(normal, face_centre));
            bool sound = true;
            for (std::size_t e = 0; e < 4; ++e) {
                Vec3 n = glm::cross(corner[e] - eye_, corner[(e + 1) % 4] - eye_);
                const float len = glm::length(n);
                if (!(len > 1e-9f)) {
                    sound = false;
                    break;
                }
                n /= len;
                if (glm::dot(n, face_centre - eye_) < 0) {
                    n = -n;
                }
                f.sides[e] = Vec4(n, -glm::dot(n, eye_));
            }
            if (!sound) {
                continue;
            }
            const float distance = glm::length(to_eye);
            f.size_from_eye = area * facing / (distance * distance * distance);
            faces_.push_back(f);
        }
    }
}

void BoxOccluders::finish(std::size_t most) {
    if (faces_.size() > most) {
        std::nth_element(
            faces_.begin(), faces_.begin() + static_cast<long>(most), faces_.end(),
            [](const Face& a, const Face& b) { return a.size_from_eye > b.size_from_eye; });
        faces_.resize(most);
    }
}

bool BoxOccluders::hides(Vec3 center, float radius) const {
    if (!std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z)) {
        return false;
    }
    for (const Face& f : faces_) {
        if (glm::dot(Vec3(f.plane), center) + f.plane.w > -radius) {
            continue;  // not wholly past the face
        }
        bool inside = true;
        for (const Vec4& s : f.sides) {
            if (glm::dot(Vec3(s), center) + s.w < radius) {
                inside = false;
                break;
            }
        }
        if (inside) {
            return true;
        }
    }
    return false;
}

}  // namespace viza::gles
