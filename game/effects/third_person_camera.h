#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

// Holds its object (a camera) behind `target` at one of a few viewpoints and keeps it looking at
// the target's point `lookHeight` above its origin. Each viewpoint is an offset in the target's
// own axes (x its left, y up, z its forward; so a negative z is behind it), turned with the
// target but never scaled by it. "PressChangeView" steps to the next viewpoint and wraps after
// the last. The place is set every late tick, after everything moved in the frame.
//
// No target leaves the camera where it is. An empty list, or a `view` outside it (scene data),
// is one error line; an index outside the list starts again at the first viewpoint.
class ThirdPersonCamera : public Behaviour {
public:
    static void describe(TypeInfo<ThirdPersonCamera>& t);

    Ref<GameObject> target;
    // Close behind, over the shoulder, and high and far.
    std::vector<Vec3> viewpoints = {{0, 1.6f, -3.0f}, {1.4f, 1.9f, -2.2f}, {0, 4.0f, -9.0f}};
    float lookHeight = 1.2f;
    int view = 0;

    void PressChangeView();

protected:
    void start() override;
    void late_update() override;

private:
    bool usable_view();
    bool reported_ = false;
};

}  // namespace viza
