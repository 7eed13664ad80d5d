#pragma once

#include <string>

namespace viza {

// The window front end is a program of its own, viza-window, in the folder of viza: the headless
// game, the scenario runner and the bot then start without loading SDL2, GL and FreeType (and
// the fifty libraries SDL2 brings), which would otherwise be most of their start-up time.

// Whether a window could open here: a display to talk to. `why` says what is missing when not.
bool display_available(std::string& why);

// Replaces this process with viza-window, given the same arguments (`argv` as main got it).
// Returns only when that failed, with the exit status to end on (1) after one line on stderr.
int exec_window_program(char** argv);

}  // namespace viza
