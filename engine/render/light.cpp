#include "engine/render/light.h"

namespace viza {

void Light::describe(TypeInfo<Light>& t) {
    t.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient)
        .field("sky_color", &Light::sky_color)
        .field("ground_color", &Light::ground_color)
        .field("shadows", &Light::shadows)
        .field("shadow_distance", &Light::shadow_distance);
}

}  // namespace viza
