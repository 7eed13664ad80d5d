#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/standard/standard_engine.h"
#include "engine/time/clock.h"
#include "tests/support/temp_folder.h"

namespace viza::test {
namespace {

// Idle blends two clips on "Speed"; Swing names one clip and fades in over 0.2 s; Pause names
// none, so whatever fades with it keeps the whole weight.
const char* const mover = R"({
  "parameters": [{"name": "Speed", "type": "float"}, {"name": "Swing", "type": "trigger"},
                 {"name": "Pause", "type": "trigger"}],
  "layers": [{"states": [
    {"name": "Idle", "length": 2, "loop": true,
     "blend": {"parameter": "Speed", "clips": [{"clip": "Stand", "at": 0}, {"clip": "Walk", "at": 2},
                                                {"clip": "Run", "at": 4}]}},
    {"name": "Swing", "clip": "Slash", "length": 0.5},
    {"name": "Pause", "length": 1}],
   "transitions": [
    {"from": "*", "to": "Swing", "conditions": [{"parameter": "Swing"}], "duration": 0.2},
    {"from": "*", "to": "Pause", "conditions": [{"parameter": "Pause"}], "duration": 0.5}]}]
})";

class PlayingClips : public ::testing::Test {
protected:
    PlayingClips() : dir_("clips"), engine_(config(dir_.path())) {
        dir_.write("animators/mover.json", mover);
        animator = &engine_.create_object("Mover").add_component<Animator>();
        EXPECT_TRUE(animator->set_controller("animators/mover.json"));
        static_cast<SimulatedClock&>(engine_.clock()).set_step(0.05);
    }
    static EngineConfig config(const std::filesystem::path& dir) {
        EngineConfig c;
        c.assets_dir = dir;
        return c;
    }
    // "name@weight" for each clip, in the order given.
    std::string clips() {
        PlayingClip out[Animator::max_playing_clips];
        const int n = animator->playing_clips(out);
        std::string s;
        for (int i = 0; i < n; ++i) {
            char w[16];
            std::snprintf(w, sizeof w, "%.2f", out[i].weight);
            s += (i ? " " : "") + *out[i].clip + "@" + w;
        }
        return s;
    }
    float phase(int i) {
        PlayingClip out[Animator::max_playing_clips];
        animator->playing_clips(out);
        return out[i].phase;
    }

    TempFolder dir_;
    StandardEngine engine_;
    Animator* animator = nullptr;
};

TEST_F(PlayingClips, ABlendMixesTheTwoClipsAroundTheParameter) {
    struct Case {
        float speed;
        const char* expected;
    };
    const Case cases[] = {{-1, "Stand@1.00"},           {0, "Stand@1.00"},
                          {1, "Stand@0.50 Walk@0.50"},  {2, "Walk@1.00"},
                          {3.5f, "Walk@0.25 Run@0.75"}, {9, "Run@1.00"}};
    for (const Case& c : cases) {
        animator->set_float("Speed", c.speed);
        EXPECT_EQ(clips(), c.expected) << "speed " << c.speed;
    }
}

TEST_F(PlayingClips, AClipLoopsAndKeepsTimeWithItsState) {
    engine_.run_frames(50);  // 2.5 s of a 2 s loop
    EXPECT_NEAR(phase(0), 0.25f, 1e-4f);
    animator->set_trigger("Swing");
    engine_.run_frames(30);  // long past the end of a 0.5 s clip that does not loop
    EXPECT_EQ(clips(), "Slash@1.00");
    EXPECT_FLOAT_EQ(phase(0), 1.0f);
}

TEST_F(PlayingClips, ATransitionCrossFadesOverItsDuration) {
    engine_.run_frames(1);
    animator->set_trigger("Swing");
    engine_.run_frames(1);  // taken: the state switches at once, the drawing does not
    EXPECT_EQ(animator->current_state_name(), "Swing");
    EXPECT_EQ(clips(), "Stand@1.00");
    engine_.run_frames(2);  // 0.1 of 0.2 s
    EXPECT_EQ(clips(), "Slash@0.50 Stand@0.50");
    engine_.run_frames(2);
    EXPECT_EQ(clips(), "Slash@1.00");
    // A state without clips leaves the fading one the whole weight until the fade ends.
    animator->set_trigger("Pause");
    engine_.run_frames(3);
    EXPECT_EQ(clips(), "Slash@1.00");
    engine_.run_frames(8);
    EXPECT_EQ(clips(), "");
}

}  // namespace
}  // namespace viza::test
