#include "engine/render/gles/box_occluders.h"

#include <algorithm>
#include <cmath>

namespace viza::gles {

void BoxOccluders::begin(const FrameCamera& camera) {
    faces_.clear();
    // A perspective projection puts -1 under the view's z in w; an orthographic one 0.
    perspective_ = camera.projection[2][3] != 0.0f;
    eye_ = Vec3(glm::inverse(camera.view)[3]);
    near_ = camera.view_planes()[4];
}

void BoxOccluders::add(const FrameShape& box) {
    if (box.shape != MeshShape::box || box.color.a < 1.0f) {
        return;
    }
    const glm::mat4 m = glm::scale(box.model, box.size);
    const Vec3 centre(m[3]);
    // A box that looks small from the eye hides little and never ranks among the largest faces:
    // its faces are not worked out (the half sum of its edges holds its half diagonal).
    const float reach =
        0.5f * (glm::length(Vec3(m[0])) + glm::length(Vec3(m[1])) + glm::length(Vec3(m[2])));
    if (reach < small_box * glm::distance(centre, eye_)) {
        return;
    }
    const float around[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    auto ahead = [&](Vec3 p) { return glm::dot(Vec3(near_), p) + near_.w; };
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-0.5f, 0.5f}) {
            Vec3 local(0);
            local[axis] = sign;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Vec3 normal = glm::cross(Vec3(m[u]), Vec3(m[v]));
            const float full_area = glm::length(normal);
            if (!(full_area > 1e-6f)) {
                continue;  // a flat box's edge, or no box at all
            }
            normal /= full_area;
            const Vec3 face_centre(m * Vec4(local, 1));
            if (glm::dot(normal, face_centre - centre) < 0) {
                normal = -normal;
            }
            if (!(glm::dot(normal, eye_ - face_centre) > 1e-4f)) {
                continue;  // turned away from the eye (or the eye in its plane)
            }
            std::array<Vec3, 4> quad;
            for (std::size_t c = 0; c < 4; ++c) {
                Vec3 p = local;
                p[u] = around[c][0];
                p[v] = around[c][1];
                quad[c] = Vec3(m * Vec4(p, 1));
            }
            // Only the part of the face past the near plane is drawn; what lies behind the rest
            // shows through the hole it leaves. A wall running past the eye keeps its far part.
            std::array<Vec3, 5> corner;
            std::size_t count = 0;
            for (std::size_t c = 0; c < 4; ++c) {
                const Vec3 a = quad[c], b = quad[(c + 1) % 4];
                const float da = ahead(a), db = ahead(b);
                if (da >= 0) {
                    corner[count++] = a;
                }
                if ((da >= 0) != (db >= 0)) {
                    corner[count++] = a + (b - a) * (da / (da - db));
                }
            }
            if (count < 3) {
                continue;
            }
            Vec3 middle(0);
            for (std::size_t c = 0; c < count; ++c) {
                middle += corner[c];
            }
            middle /= static_cast<float>(count);
            Face f;
            f.plane = Vec4(normal, -glm::dot(normal, face_centre));
            f.side_count = static_cast<int>(count);
            bool sound = true;
            for (std::size_t e = 0; e < count && sound; ++e) {
                Vec3 n = glm::cross(corner[e] - eye_, corner[(e + 1) % count] - eye_);
                const float len = glm::length(n);
                sound = len > 1e-9f;
                n /= len;
                if (glm::dot(n, middle - eye_) < 0) {
                    n = -n;
                }
                f.sides[e] = Vec4(n, -glm::dot(n, eye_));
            }
            if (!sound) {
                continue;  // an edge seen end on
            }
            float area = 0;
            for (std::size_t c = 1; c + 1 < count; ++c) {
                area += glm::length(glm::cross(corner[c] - corner[0], corner[c + 1] - corner[0]));
            }
            const Vec3 to_eye = eye_ - middle;
            const float distance = glm::length(to_eye);
            f.size_from_eye =
                0.5f * area * glm::dot(normal, to_eye) / (distance * distance * distance);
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
        for (int e = 0; e < f.side_count; ++e) {
            const Vec4& s = f.sides[static_cast<std::size_t>(e)];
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

namespace viza::gles {

bool BoxOccluders::hides_sweep(Vec3 from, Vec3 to, float radius) const {
    if (faces_.empty() || !(radius > 0)) {
        return false;
    }
    // Balls a radius apart, each half as wide again as the segment's reach plus a quarter: their
    // union holds every point within `radius` of the segment.
    const float length = glm::distance(from, to);
    if (!std::isfinite(length) || length > 128 * radius) {
        return false;
    }
    const int steps = static_cast<int>(std::ceil(length / radius));
    const float ball = radius * std::sqrt(1.25f);
    for (int i = 0; i <= steps; ++i) {
        const float t = steps > 0 ? static_cast<float>(i) / static_cast<float>(steps) : 0.0f;
        if (!hides(from + (to - from) * t, ball)) {
            return false;
        }
    }
    return true;
}

}  // namespace viza::gles
