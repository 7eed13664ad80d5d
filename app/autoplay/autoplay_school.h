#pragma once

#include <string>

#include "engine/math/math.h"

namespace viza {

class Autoplay;

// The bot in the school scene, as a player's thumbs would do it: the left thumb on the floating
// stick, the right one dragging the view and tapping the buttons. Each action checks what the
// player would see change on screen (she moved, the view turned, the weapon came out) and returns
// "" or what did not happen.
namespace autoplay_school {

// Thumb down on the stick's pad, pushed `push` pixels away over a few frames, held for `hold_s`
// seconds of frames, lifted. Checks that she moved at least `min_distance` units.
std::string run_with_stick(Autoplay& bot, Vec2 push, double hold_s, float min_distance);
// A drag of `pixels` over the view area, in `moves` moves; checks that the view turned.
std::string turn_view(Autoplay& bot, Vec2 pixels, int moves);
// Taps draw, attacks `attacks` times a second apart, taps put away.
std::string draw_attack_put_away(Autoplay& bot, int attacks);

// The steps above, in the order a newcomer tries the controls.
void add_steps(Autoplay& bot);

}  // namespace autoplay_school
}  // namespace viza
