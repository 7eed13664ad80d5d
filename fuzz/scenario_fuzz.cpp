// Scenario files are written by testers and designers by hand: any text must run as a scenario
// or fail with messages, never crash the runner or the game it drives. Lines that would only
// make a run long (many frames or seconds, a long "until") are cut to a few frames here, since a
// slow input teaches the fuzzer nothing; the runner's own limits are tested elsewhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "app/run/options.h"
#include "app/scenario/scenario_runner.h"

namespace {

// Caps the numbers after the words that run frames.
std::string shortened(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line(text.substr(start, end - start));
        viza::ScenarioRunner::Args words;
        if (viza::split_scenario_line(line, words) && !words.empty()) {
            const std::string& word = words[0].text;
            if (word == "frames" || word == "until") {
                line = "frames 3";
            } else if (word == "seconds") {
                line = "seconds 0.05";
            } else if (word == "frame_time") {
                line = "frame_time 0.0167";
            }
        }
        out += line;
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = shortened(std::string_view(reinterpret_cast<const char*>(data), size));
    viza::Options options;
    options.headless = true;
    std::ostringstream out;
    viza::ScenarioRunner runner(options, out);
    runner.run_text(text, "fuzz.scenario");
    return 0;
}
