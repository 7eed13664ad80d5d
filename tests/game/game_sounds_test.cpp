#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/ui/widgets.h"
#include "game/common/game_sounds.h"
#include "tests/core/recorder.h"

namespace viza::test {
namespace {

EngineConfig with_game_assets() {
    EngineConfig c = TestEngine::make_config();
    c.assets_dir = std::filesystem::path(VIZA_SOURCE_DIR) / "assets";
    return c;
}

// A menu: a source, its sounds, a button shown and one hidden in a panel.
class GameSoundsTest : public ::testing::Test {
protected:
    GameSoundsTest() {
        GameObject& root = t.engine.create_object("UI Root");
        root.add_component<AudioSource>().set_game_time(false);
        sounds = &root.add_component<GameSounds>();
        sounds->press = "sounds/button.wav";
        sounds->coin_gained = "sounds/coin_gained.wav";
        shown = &t.engine.create_object("Play", &root.transform()).add_component<UIButton>();
        GameObject& panel = t.engine.create_object("Panel", &root.transform());
        hidden = &t.engine.create_object("Back", &panel.transform()).add_component<UIButton>();
        panel.set_active(false);
        t.engine.frame();
    }
    std::size_t played(const char* clip) {
        auto& counts = AudioSystem::of(t.engine).null_backend()->counts();
        auto it = counts.find(clip);
        return it == counts.end() ? 0 : it->second;
    }

    TestEngine t{with_game_assets()};
    GameSounds* sounds = nullptr;
    UIButton* shown = nullptr;
    UIButton* hidden = nullptr;
};

TEST_F(GameSoundsTest, EveryButtonBelowClicksOnceAKindWithoutAClipIsSilent) {
    shown->click();
    hidden->click();
    EXPECT_EQ(played("sounds/button.wav"), 2u);

    GameSounds::play(&sounds->game_object(), GameSound::coin_gained);
    GameSounds::play(&sounds->game_object(), GameSound::defeat);  // no clip set
    GameObject& bare = t.engine.create_object("Bare");
    GameSounds::play(&bare, GameSound::coin_gained);  // no GameSounds there
    GameSounds::play(nullptr, GameSound::coin_gained);
    EXPECT_EQ(played("sounds/coin_gained.wav"), 1u);
    EXPECT_EQ(AudioSystem::of(t.engine).null_backend()->total(), 3u);
    EXPECT_EQ(t.log.errors(), 0);

    // The menu's clicks are heard while time stands still; the game's sounds are not.
    t.engine.time().set_time_scale(0);
    shown->click();
    sounds->game_object().get_component<AudioSource>()->set_game_time(true);
    shown->click();
    EXPECT_EQ(played("sounds/button.wav"), 3u);
}

TEST_F(GameSoundsTest, SoundsWithoutASourceAreOneErrorLine) {
    GameObject& teacher = t.engine.create_object("Sensei");
    teacher.add_component<GameSounds>().caught = "sounds/caught.wav";
    t.engine.frame();
    GameSounds::play(&teacher, GameSound::caught);
    GameSounds::play(&teacher, GameSound::caught);
    EXPECT_EQ(t.log.errors(), 1);
    EXPECT_TRUE(t.log.contains_part("GameSounds on \"Sensei\": no AudioSource"));
    EXPECT_EQ(AudioSystem::of(t.engine).null_backend()->total(), 0u);
}

}  // namespace
}  // namespace viza::test
