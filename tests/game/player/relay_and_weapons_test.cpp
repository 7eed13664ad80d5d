#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/physics/collider.h"
#include "game/common/hud_paths.h"
#include "game/player/player_animation_trigger.h"
#include "game/player/weapon_manager.h"
#include "tests/game/player/player_fixture.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;

class RelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.equip(0, 0, 0);
        run.load();
        relay = run.at("Player/Skin0").get_component<PlayerAnimationTrigger>();
        audio = AudioSystem::of(run.engine).null_backend();
        ASSERT_NE(audio, nullptr);
        // Taken after the scene's first frame, so sounds started during loading stay out of
        // played().
        mark = audio->total();
    }
    // Clip and one-shot flag of every sound started since the mark.
    std::vector<std::string> played() {
        std::vector<std::string> out;
        // The mark is a position in the whole run, while the record is indexed from its first kept
        // entry. With a mark of 7 and a first position of 5, reading begins at index 2. Entries
        // from the mark onwards must still be in the record.
        for (std::size_t i = mark - audio->first_position(); i < audio->record().size(); ++i) {
            const PlayRecord& r = audio->record()[i];
            out.push_back(r.clip + (r.one_shot ? " once" : ""));
        }
        return out;
    }
    PlayerRun run;
    PlayerAnimationTrigger* relay = nullptr;
    NullAudioBackend* audio = nullptr;
    std::size_t mark = 0;
};

TEST_F(RelayTest, StepsRestartAndSwingsLayer) {
    AudioSource& source = *run.at("Player/Skin0").get_component<AudioSource>();
    relay->StepSound();
    // Lets the source move on from 0, without which the time check below could not tell a restart
    // from a sound that kept playing.
    run.frames(1);
    relay->StepSound();
    EXPECT_EQ(source.time(), 0);  // restarted from its beginning
    relay->SwordSound();
    relay->SwordSound();
    relay->ScyteSound();
    EXPECT_THAT(played(),
                ElementsAre("sounds/step.wav", "sounds/step.wav", "sounds/sword_swing.wav once",
                            "sounds/sword_swing.wav once", "sounds/scythe_swing.wav once"));
}

TEST_F(RelayTest, EveryHitSoundSaysSo) {
    relay->StartDamageSound();
    relay->StartDamageSound();
    EXPECT_EQ(run.log.count("SoundPlay"), 2);
    EXPECT_THAT(played(), ElementsAre("sounds/hit.wav once", "sounds/hit.wav once"));
}

TEST_F(RelayTest, AttackEventsReachThePlayer) {
    VizaController& v = run.viza();
    v.PressSheathing();
    v.PressAttack();
    ASSERT_EQ(run.engine.send_message(run.at("Player/Skin0"), "StopAttack"), 1);
    EXPECT_FALSE(v.Weapon[0]->get_component<SphereCollider>()->enabled());
    run.at(hud::controls).set_active(false);
    ASSERT_EQ(run.engine.send_message(run.at("Player/Skin0"), "OnAnimEnd"), 1);
    EXPECT_TRUE(run.shown(hud::controls));
}

// The weapon manager gates three weapons of its own by the nerd respect.
class WeaponManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.equip(0, 0, 0);
        run.load();
        GameObject& go = run.engine.create_object("Weapons");
        for (const char* name : {"Kendo", "Katana", "Cosplay"}) {
            run.engine.create_object(name, &go.transform()).set_active(false);
        }
        manager = &go.add_component<WeaponManager>();
        // The weapons are wired before the manager's first frame. They are inactive by now, and
        // find_path still returns them.
        manager->kendo = run.engine.find_path("Weapons/Kendo");
        manager->katana = run.engine.find_path("Weapons/Katana");
        manager->cosplaySword = run.engine.find_path("Weapons/Cosplay");
        run.frames(1);
    }
    // Reads the weapons' own switches in the order kendo, katana, cosplay sword, which is also the
    // column order of the case table.
    std::vector<bool> shown() {
        return {manager->kendo->active_self(), manager->katana->active_self(),
                manager->cosplaySword->active_self()};
    }
    PlayerRun run;
    WeaponManager* manager = nullptr;
};

// In these cases respect 0 and below handles the kendo alone, 1 the katana alone, and 2 and above
// the katana and the cosplay sword. A handled weapon is shown if the name matches exactly and
// hidden otherwise; the rest keep their state. So 2 with "cosplaySword" turns {true, true, false}
// into {true, false, true}.
TEST_F(WeaponManagerTest, EachWeaponAnswersToItsRespectAndItsExactName) {
    struct Case {
        double respect;
        const char* name;
        std::vector<bool> before, after;
    } cases[] = {
        {0, "Kendo", {false, false, false}, {true, false, false}},
        {0, "Katana", {true, true, true}, {false, true, true}},      // only kendo is handled
        {-1, "kendo", {true, false, false}, {false, false, false}},  // letter case counts
        {1, "Katana", {true, false, true}, {true, true, true}},
        {1, "Kendo", {false, true, false}, {false, false, false}},
        {2, "cosplaySword", {true, true, false}, {true, false, true}},
        {3, "Kendo", {false, true, true}, {false, false, false}},
        {2.5, "CosplaySword", {false, false, true}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.respect));
        // Starting states are forced for each case, so that a weapon left alone can be told from
        // one that was set.
        manager->kendo->set_active(c.before[0]);
        manager->katana->set_active(c.before[1]);
        manager->cosplaySword->set_active(c.before[2]);
        run.viza().nerdRespect = c.respect;
        ASSERT_EQ(run.engine.send_message(manager->game_object(), "Equip", std::string(c.name)), 1);
        EXPECT_EQ(shown(), c.after);
    }
}

}  // namespace
}  // namespace viza::test
