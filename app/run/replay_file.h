#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/ui_system.h"

namespace viza {

// A recorded run of the game: the seed, every touch with the frame it was delivered in, the
// frames whose real duration differed from the one before (a window's clock), and how many frames
// the run took. Text, one entry a line, '#' comments and blank lines allowed:
//
//   viza-replay 1                    always the first line; 1 is the version this build reads
//   seed 0                           the game's random seed
//   scene MainMenuScene              optional: the scene the run started in
//   frame_time 1 0x1.1111111111111p-6    from frame 1 on each frame lasts this many seconds (a
//                                    hexadecimal double, exact; until the first: 1/60 s)
//   touch 12 0 down 960 540          frame, finger (0 or more), down|move|up, x and y in pixels
//                                    (origin bottom-left; the shortest text that reads back the
//                                    same float)
//   end 1234                         the run's frame count; always the last line
//
// Frames count from 1 (the first frame of the run). Touches and frame times come in frame order
// (several in one frame keep the order they were delivered in), none after the end.
struct ReplayFile {
    static constexpr int version = 1;
    // The longest run a replay may hold: a day of frames at 60 a second (its frames and its end).
    static constexpr std::int64_t max_frames = 24LL * 3600 * 60;
    // The largest replay file read: hours of play with a touch every frame. A run holds the text
    // and the parsed replay in at most about four times the file's size (a touch line is at
    // least 17 bytes, a Touch 24, and a vector grows to at most twice what it holds).
    static constexpr std::size_t max_file_bytes = std::size_t{64} << 20;

    struct Touch {
        std::int64_t frame = 0;
        TouchEvent event;
    };
    struct FrameTime {
        std::int64_t frame = 0;
        double seconds = 1.0 / 60.0;
    };

    std::uint64_t seed = 0;
    std::string scene;  // empty: the build list's first
    std::vector<FrameTime> frame_times;
    std::vector<Touch> touches;
    std::int64_t frames = 0;

    // The file's text, as parse reads it back.
    std::string text() const;

    // Reads a replay. On a bad file returns nothing and sets `error` to "line N: what is wrong"
    // (a truncated file, another version, an unknown phase, touches out of order, bad numbers).
    static std::optional<ReplayFile> parse(std::string_view text, std::string& error);
};

// The lines of a replay one at a time, for a run that is recorded as it goes (so that a run cut
// short leaves a file without its end line, which parse refuses as truncated).
std::string replay_header_line(std::uint64_t seed, const std::string& scene);
std::string replay_touch_line(std::int64_t frame, const TouchEvent& e);
std::string replay_frame_time_line(std::int64_t frame, double seconds);
std::string replay_end_line(std::int64_t frames);

}  // namespace viza
