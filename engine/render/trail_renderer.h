#pragma once

#include <deque>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

// A ribbon left behind by a moving edge, such as a blade's ("TrailRenderer"). The edge runs from
// `base` to `tip` (points in the object's own axes; an object that follows a bone is placed where
// its BoneAttachment puts it). While `emitting`, every drawn
// frame remembers where the edge is; each remembered edge fades out over `time` seconds of game
// time, and the ribbon through them is drawn in `color` (its alpha at the newest edge, 0 at the
// oldest).
//
// Edges are remembered by the render phase of a frame that draws (RenderSystem), so headless runs
// keep nothing and pay nothing. At most max_moments edges are kept.
class TrailRenderer : public Behaviour {
public:
    static void describe(TypeInfo<TrailRenderer>& t);
    static constexpr std::size_t max_moments = 64;

    Vec3 base{0, 0, 0};
    Vec3 tip{0, 0, 1};
    float time = 0.2f;  // seconds
    Color color{1, 1, 1, 0.8f};
    bool emitting = false;

    struct Moment {
        Vec3 base, tip;
        double at;  // game time
    };
    // Newest first.
    const std::deque<Moment>& moments() const { return moments_; }

    // Called by the render phase: forgets edges older than `time`, then remembers the current one
    // when emitting.
    void record();
    // Forgets every edge.
    void clear() { moments_.clear(); }

protected:
    void on_enable() override;
    void on_disable() override;

private:
    std::deque<Moment> moments_;
};

}  // namespace viza
