#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/autoplay/autoplay.h"
#include "app/run/headless_runner.h"
#include "app/run/options.h"
#include "app/run/replay_runner.h"
#include "app/run/window_launch.h"
#include "app/scenario/scenario_runner.h"
#ifdef VIZA_WINDOW_PROGRAM
#include "app/window/window_app.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = viza::parse_options(args, error);
    if (!options) {
        std::fprintf(stderr, "viza: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(viza::usage_text(), stdout);
        return 0;
    }
    if (!options->scenario.empty()) {
        try {
            viza::ScenarioRunner runner(*options, std::cout);
            return runner.run_file(options->scenario);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "viza: %s\n", e.what());
            return 1;
        }
    }
    if (!options->replay.empty()) {
        return viza::run_replay(*options);
    }
    // Runs that check or record something stay headless.
    if (!options->headless && !options->autoplay && !options->hash && options->record.empty()) {
        std::string why;
        // An explicit --window or --screenshot skips the display probe, so the window is tried
        // even where the probe would say no.
        if (options->window || viza::display_available(why)) {
#ifdef VIZA_WINDOW_PROGRAM
            return viza::run_window(*options);
#else
            // Hands on the raw argv, not the parsed options.
            return viza::exec_window_program(argv);
#endif
        }
        // A run with a limit, such as --frames 600, falls through to the headless runner below;
        // without one the bot plays, so that the run is not just an idle scene.
        if (!options->frames && !options->seconds) {
            std::fprintf(stderr, "viza: no display (%s), playing the headless autoplay\n",
                         why.c_str());
            return viza::run_autoplay(*options);
        }
        std::fprintf(stderr, "viza: no display (%s), running headless\n", why.c_str());
    }
    if (options->autoplay) {
        return viza::run_autoplay(*options);
    }
    return viza::run_headless(*options);
}
