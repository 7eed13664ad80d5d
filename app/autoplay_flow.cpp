#include "app/autoplay.h"

namespace viza {

// The whole game as a newcomer plays it today. Grows with the game.
void Autoplay::add_game_flow(Autoplay& bot) {
    (void)bot;
}

}  // namespace viza
