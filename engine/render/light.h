#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

// The scene's sun: light from the direction the object faces (its forward), in `color` times
// `intensity`, over an `ambient` share of the shapes' own colour that even their shaded sides
// keep ("Light"). The ambient share is tinted by `sky_color` on surfaces facing up and by
// `ground_color` on those facing down (white and white: untinted). With `shadows`, solid shapes
// cast shadows over the first `shadow_distance` metres of the view. The first enabled light in
// hierarchy order lights the frame; without one the frame has a default light from high up in
// front (see FrameLight).
class Light : public Behaviour {
public:
    static void describe(TypeInfo<Light>& t);

    Color color;
    float intensity = 1.0f;
    float ambient = 0.35f;  // 0 to 1
    Color sky_color{1, 1, 1, 1};
    Color ground_color{1, 1, 1, 1};
    bool shadows = false;
    float shadow_distance = 40.0f;  // metres
};

}  // namespace viza
