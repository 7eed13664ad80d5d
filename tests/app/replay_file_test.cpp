#include <gtest/gtest.h>

#include <string>

#include "app/run/options.h"
#include "app/run/replay_file.h"

namespace viza::test {
namespace {

TEST(ReplayFileTest, TextReadsBackExactly) {
    ReplayFile f;
    // The largest 64-bit value, 2^64 - 1; it would not survive a trip through a double or a signed
    // integer.
    f.seed = 18446744073709551615ull;
    f.scene = "MainScene";
    f.frame_times = {{1, 0.0171234567891}, {40, 1.0 / 30.0}};
    // Two touches share frame 3, so equal frame numbers are in order; only going back is an error.
    f.touches = {{3, {0, TouchPhase::down, {960.1f, 540.33333f}}},
                 {3, {1, TouchPhase::move, {0.1f, 1e-7f}}},
                 {40, {1, TouchPhase::up, {1919.9999f, 0}}}};
    f.frames = 41;
    std::string error;
    auto back = ReplayFile::parse(f.text(), error);
    ASSERT_TRUE(back) << error;
    // Writing the parsed file again must give the same text, which also covers the fields not
    // compared one by one below.
    EXPECT_EQ(back->text(), f.text());
    EXPECT_EQ(back->seed, f.seed);
    EXPECT_EQ(back->scene, "MainScene");
    ASSERT_EQ(back->frame_times.size(), 2u);
    EXPECT_EQ(back->frame_times[0].seconds, 0.0171234567891);  // exact, not rounded
    ASSERT_EQ(back->touches.size(), 3u);
    // A value this small would turn into 0 if positions were written with six decimals.
    EXPECT_EQ(back->touches[1].event.position.y, 1e-7f);
    EXPECT_EQ(back->touches[2].event.phase, TouchPhase::up);
    EXPECT_EQ(back->frames, 41);
}

// Every refusal names the line at fault.
TEST(ReplayFileTest, BadFilesAreRefusedNamingTheLine) {
    const std::string head = "viza-replay 1\nseed 0\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "line 1: the file is empty"},
        {"viza-replay 1\nseed 0\ntouch 3 0 down 1 2\n",
         "line 3: the file ends without its \"end\""},
        {head + "touch 3 0 down 1 2\ntouch 4 0 u", "line 4: the line is cut off"},
        {"viza-replay 2\nseed 0\nend 1\n", "line 1: replay version 2 is not one this build reads"},
        {"hello\n", "line 1: not a replay file"},
        {head + "touch 3 0 press 1 2\nend 5\n", "line 3: unknown touch phase \"press\""},
        {head + "touch 5 0 down 1 2\ntouch 4 0 up 1 2\nend 5\n",
         "line 4: frame 4 comes after frame 5 (entries out of order)"},
        {head + "frame_time 5 0x1p-6\ntouch 2 0 up 1 2\nend 5\n", "line 4: frame 2 comes after"},
        {head + "touch 0 0 down 1 2\nend 5\n", "line 3: the frame must be a whole number from 1"},
        {head + "touch 3 -1 down 1 2\nend 5\n", "line 3: the finger must be"},
        {head + "touch 3 0 down nan 2\nend 5\n", "line 3: the position must be two finite"},
        {head + "touch 3 0 down 1\nend 5\n", "line 3: usage: touch"},
        {head + "frame_time 3 -0.5\nend 5\n", "line 3: the frame time must be"},
        {head + "tap 3 0\nend 5\n", "line 3: unknown entry \"tap\""},
        {head + "end 5\ntouch 6 0 down 1 2\n", "line 4: \"touch\" after the end line"},
        {head + "touch 9 0 down 1 2\nend 5\n", "line 4: the run ends at frame 5 before"},
        {"viza-replay 1\nend 5\n", "line 2: the file has no seed line"},
        {"viza-replay 1\nseed -3\nend 5\n", "line 2: seed needs a whole number"},
        // A run of longer than a day would play for ever to whoever waits for it.
        {head + "end 9223372036854775807\n", "line 3: end needs the run's frame count, 0 to"},
        {head + "end 5184001\n", "line 3: end needs the run's frame count"},
        {head + "touch 5184001 0 down 1 2\nend 5184001\n", "line 3: the frame must be"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ReplayFile::parse(c.text, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nfor: " << c.text;
    }
}

TEST(ReplayFileTest, CommentsBlankLinesAndWindowsLineEndsAreRead) {
    std::string error;
    auto f = ReplayFile::parse(
        "viza-replay 1\r\n# recorded in a window\r\n\r\nseed 7\r\ntouch 2 0 down 3 4\r\nend 2\r\n",
        error);
    // Comments and blank lines may even stand between the header and the seed, and the carriage
    // return must not end up in the last word of a line.
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->seed, 7u);
    ASSERT_EQ(f->touches.size(), 1u);
    EXPECT_EQ(f->touches[0].event.position, Vec2(3, 4));
}

TEST(RunOptionsTest, HashRecordReplayAndTheCaughtAutoplay) {
    std::string error;
    auto o =
        parse_options({"--headless", "--autoplay", "caught", "--hash", "--record", "r.txt"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->autoplay && o->hash);
    EXPECT_EQ(o->autoplay_mode, "caught");
    EXPECT_EQ(o->record, "r.txt");
    o = parse_options({"--autoplay", "--frames", "3"}, error);
    ASSERT_TRUE(o) << error;
    // The mode after --autoplay is optional: a following word that is itself an option is not
    // taken as the mode.
    EXPECT_EQ(o->autoplay_mode, "");
    o = parse_options({"--replay", "r.txt"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    // A replay brings its own touches, so it cannot be combined with autoplay.
    EXPECT_FALSE(parse_options({"--replay", "r.txt", "--autoplay"}, error));
    EXPECT_NE(error.find("--replay"), std::string::npos);
    EXPECT_FALSE(parse_options({"--record"}, error));
    EXPECT_FALSE(parse_options({"--scenario", "s", "--record", "r"}, error));
}

}  // namespace
}  // namespace viza::test
