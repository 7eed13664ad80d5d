#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"
#include "engine/ui/widget.h"

namespace viza {

class Engine;

// Turns drags over the screen area of the "TouchCamera" widget into the view's turn for the next
// late tick: `axis` in degrees, x the yaw to add and y the pitch to subtract. A drag event
// replaces the axis (several drags within a frame leave the last one's value); FancyCamera
// consumes it. With the default drag speed a drag across the whole screen width is 200 degrees.
// A drag on a screen without width (a minimised window) is ignored with an error line.
class TouchCamera : public Behaviour, public UiEventHandler {
public:
    // The TouchCamera of the active object named "TouchCamera", looked up anew on every call;
    // nullptr when there is none.
    static TouchCamera* Instance(Engine& engine);

    // Reads the waiting turn and clears it.
    Vec2 Axis();
    void Axis(Vec2 value) { axis = value; }

protected:
    void on_drag(Vec2 delta) override;

private:
    float dragSpeed = 0.005f;
    Vec2 axis{0, 0};
};

}  // namespace viza
