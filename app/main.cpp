#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/headless_runner.h"
#include "app/options.h"
#include "app/replay_runner.h"
#include "app/scenario_runner.h"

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
    if (!options->headless) {
        // The desktop window comes later; until then the game runs headless.
        std::fprintf(stderr, "viza: no desktop front-end yet, running headless\n");
    }
    if (options->autoplay) {
        return viza::run_autoplay(*options);
    }
    return viza::run_headless(*options);
}
