#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/render/frame.h"

namespace viza::gles {

// The faces of solid boxes (walls, doors, cupboards) that hide what stands behind them from the
// eye: a ball lies wholly in the shade of one face when it is past the face's plane and inside
// the four planes through the eye and the face's edges, each by its radius. A software
// rasteriser's calling thread runs every vertex it is given and its threads set up every
// triangle, hidden or not, so the renderer leaves out what a face hides: the people in the
// rooms off a corridor, the furniture behind a wall.
//
// Only opaque boxes hide anything (a see-through shape or a marking does not), only a face that
// turns towards the eye, and of it only the part past the near plane (the part nearer is not
// drawn), and only with a camera that has an eye (a perspective projection); the
// `most` faces that look largest from the eye are kept, which for a school are the walls. A ball
// that only several faces together cover is not taken for hidden: a thing left out is always one
// that cannot be seen.
class BoxOccluders {
public:
    // Gathers the faces of `shapes` (those `use` says yes to) as seen by `camera`.
    template <class Shapes, class Use>
    void build(const FrameCamera& camera, const Shapes& shapes, Use&& use, std::size_t most = 48) {
        begin(camera);
        if (!perspective_) {
            return;
        }
        for (const FrameShape* s : shapes) {
            if (use(*s)) {
                add(*s);
            }
        }
        finish(most);
    }
    // No faces: hides nothing.
    void clear() { faces_.clear(); }
    // Whether the ball at `center` of `radius` metres lies wholly behind one of the faces.
    bool hides(Vec3 center, float radius) const;
    // Whether every point within `radius` of the segment from `from` to `to` lies behind one face
    // or another (checked as balls along it, each behind one face; false for a segment longer
    // than 128 radii).
    bool hides_sweep(Vec3 from, Vec3 to, float radius) const;
    std::size_t faces() const { return faces_.size(); }

private:
    // The part of a face in front of the near plane (a quad, or up to five corners where the
    // plane cuts one off).
    struct Face {
        Vec4 plane;  // outward, normalised: the eye on its positive side
        // Through the eye and an edge, pointing into the face's shade.
        std::array<Vec4, 5> sides;
        int side_count = 0;
        float size_from_eye = 0;  // the face's area over its squared distance (to rank them)
    };
    // Boxes whose reach is under this share of their distance from the eye (some 2 degrees
    // across) are passed over.
    static constexpr float small_box = 0.04f;
    void begin(const FrameCamera& camera);
    void add(const FrameShape& box);
    void finish(std::size_t most);

    Vec3 eye_{0, 0, 0};
    Vec4 near_{0, 0, 0, 0};  // the view's near plane, pointing into the view
    bool perspective_ = false;
    std::vector<Face> faces_;
};

}  // namespace viza::gles
