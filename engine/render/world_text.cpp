#include "engine/render/world_text.h"

namespace viza {

void WorldText::describe(TypeInfo<WorldText>& t) {
    t.field("text", &WorldText::text)
        .field("size", &WorldText::size)
        .field("letter_height", &WorldText::letter_height)
        .field("color", &WorldText::color);
}

}  // namespace viza
