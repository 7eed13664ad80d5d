#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Camera;
class Transform;
class TouchCamera;

// The follow camera rig. Every late tick it takes the drag turn of TouchCamera, turns itself by
// it (yaw freely, pitch between 60 degrees up and 60 degrees down) and sits `MAX_DIST` behind the
// orbit centre: the player's position raised by the local height of `head`. Only drags turn the
// view; the player walking or turning moves the rig with her but never turns it. Its transform
// is the view direction the player controller steers by; the controller reads it in its frame
// tick, before this late tick moves the rig, so she moves relative to the previous frame's view.
//
// First frame: finds "TouchCamera" and "Player", leaves its parent (keeping its world pose), and
// leaves it once more 0.1 s later; `cam` is switched on 0.3 s after the first frame. While the
// time scale is 0 the rig stands still and a drag made meanwhile waits (only the last one) for
// the first late tick after the pause.
//
// Pitch is read back in [0, 360) and limited by band: 0..180 to [0, 60], below 0 to [-60, 0],
// 180 and above to [300, 360]. One tick's pitch turn is held to under 120 degrees, since a bigger
// one could land in the opposite band and flip the view from looking down to looking up.
class FancyCamera : public Behaviour {
public:
    static void describe(TypeInfo<FancyCamera>& t);

    // The largest pitch turn one late tick applies, in degrees.
    static constexpr float max_pitch_step = 119.0f;

    float MAX_DIST = 6;   // orbit distance, world units
    Ref<Transform> head;  // the anchor; its local y raises the orbit centre above the player
    Ref<Camera> cam;      // the rig's camera, switched on 0.3 s after the first frame

    // Detaches the rig from its parent, keeping its world position and rotation.
    void FixCameraPosAtStart();

protected:
    void start() override;
    void late_update() override;

private:
    Ref<Transform> player;
    Ref<TouchCamera> touchCamera;
};

}  // namespace viza
