#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

// Text standing in the world, such as a sign over a door ("WorldText"). The text is centred in a
// rectangle of `size` metres (x across, y up) in the object's x-y plane, its letters
// `letter_height` metres tall, in `color`; it reads from the side the object's forward (+z) points
// to, so a sign faces the way its object looks. Longer text breaks into lines inside the
// rectangle; lines that do not fit are left out. Nothing is drawn headless.
class WorldText : public Behaviour {
public:
    static void describe(TypeInfo<WorldText>& t);

    std::string text;
    Vec2 size{2, 0.5f};
    float letter_height = 0.3f;
    Color color;
};

}  // namespace viza
