/*
 * Ties each tunable value of a light to its field name.
 */
#include "engine/render/light.h"

namespace viza {

void Light::describe(TypeInfo<Light>& t) {
    t.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient);
}

}  // namespace viza
