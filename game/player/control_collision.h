#pragma once

#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics_world.h"

namespace viza {

class GameObject;
class Transform;

// Keeps a camera in front of whatever stands between it and `focusPoint`. On its first frame it
// sets the near clip of the Camera on its object to 0.01 and leaves two markers under the camera's
// parent (they move with it from then on): "CameraSpot" at the camera's rest position and
// "CameraFollow" at the focus point, facing the camera.
//
// Every frame tick a sphere of `detectionRadius` is cast from CameraFollow towards CameraSpot
// (every layer but 2). On a hit, the target is 1 unit short of the hit point towards the focus
// (or the focus itself while the camera is within 1 unit of it); a hit nearer than the camera
// puts the camera there at once, a farther one draws it there at 1 unit per second. With a clear
// line the camera goes back to its rest spot at 5 units per second.
class ControlCollision : public Behaviour {
public:
    static void describe(TypeInfo<ControlCollision>& t);

    Ref<Transform> focusPoint;      // start of the obstacle test
    float detectionRadius = 0.15f;  // world units

protected:
    void start() override;
    void update() override;

private:
    // The last cast's result. Its collider pointer lives only until the frame ends, so it is
    // cleared once read; the point is what later frames may look at.
    std::optional<RaycastHit> hit;
    Ref<GameObject> camFollow;
    Ref<GameObject> camSpot;
};

}  // namespace viza
