#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace viza {

// The command line of `viza`.
struct Options {
    bool headless = false;
    bool window = false;  // asked for a window (--window, --screenshot)
    bool autoplay = false;
    bool verbose = false;
    bool help = false;
    std::optional<long> frames;
    std::optional<double> seconds;
    std::string scene;  // empty: the first scene of the build list
    std::filesystem::path profile;
    std::filesystem::path assets;
    std::filesystem::path scenario;
    // `--autoplay caught`: the bot lets the teacher catch the player until the game is over.
    std::string autoplay_mode;         // "" (the whole game) or "caught"
    bool hash = false;                 // print the run's hash at the end
    std::filesystem::path record;      // write every touch (and the seed) to this replay file
    std::filesystem::path replay;      // play this replay file back instead of a bot
    std::filesystem::path screenshot;  // --screenshot: the PNG to write
    std::uint64_t seed = 0;
    // The desktop ad host: how it answers reward requests, and the phone vendor it reports.
    std::string ad_answer = "reward";  // reward | fail | none
    std::string vendor = "VIVO";       // MI | VIVO | OPPO
};

// Parses argv. On a bad command line returns nothing and writes the reason to `error`.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

// The usage text printed by --help.
const char* usage_text();

}  // namespace viza
