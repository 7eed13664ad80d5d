#pragma once

#include <string>

namespace viza {

class Autoplay;

// The bot plays the school's missions the way a player does: it reads the world (where she, the
// students and the teacher are, which club the current weapon hurts, what the HUD shows) and acts
// only by touches: the left thumb holds the floating stick and points it along a path over the
// navigation mesh, the right thumb taps draw, attack and put away, and closes the message window.
namespace autoplay_missions {

// All three missions in order (5 nerds, 10 sport club students, 15 bikini club students), with
// one catch by the teacher on purpose between the first two; "" or what did not happen.
std::string play_missions(Autoplay& bot);
// Walks into the teacher's zone with the weapon drawn until she has caught the player `times`
// times; after the fourth the game is over (panel, time scale 0, the continue offer).
std::string get_caught(Autoplay& bot, int times);
// A long stay: after a minute in the school the objects are counted; the missions are played,
// then the bot walks from route point to route point until `seconds` of the school have passed;
// fails when the school then holds more objects than after the first minute.
std::string soak(Autoplay& bot, double seconds);
// The summary of the school: missions, defeats per club, coins, warnings, simulated time.
std::string summary(Autoplay& bot);

// The steps of each mode, after the school scene has come up.
void add_mission_steps(Autoplay& bot);
void add_caught_steps(Autoplay& bot);
void add_soak_steps(Autoplay& bot, double seconds);

}  // namespace autoplay_missions
}  // namespace viza
