#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/random.h"
#include "game/common/hud_paths.h"
#include "game/school/bikini_club_npc_script.h"
#include "game/school/nerd_npc_script.h"
#include "game/school/sport_club_npc_script.h"
#include "tests/game/school/school_fixture.h"

namespace viza::test {
namespace {

struct Hit {
    const char* weapon;
    int health_after;
    int coins_paid;  // by this hit
    bool answered;   // "Action" set, "Collision!" logged
};
struct ClubCase {
    const char* student;
    const char* respect;  // which counter of the player goes up
    std::vector<Hit> hits;
};

double respect_of(VizaController& v, std::string_view club) {
    return club == "nerd"    ? v.nerdRespect
           : club == "sport" ? v.sportClubRespect
                             : v.bikiniClubRespect;
}

// Every weapon against every club, one after another on the same student: which hits hurt,
// which are answered, what each pays, and that every weapon's hit volume goes off either way.
TEST(ClubStudents, WeaponTableHurtsAnswersAndPaysByClub) {
    const std::vector<ClubCase> clubs = {
        {"Nerd",
         "nerd",
         {{"A_CosplaySword", 2, 0, false},
          {"B_Kendo", 1, 0, false},
          {"C_Katana", 0, 10, false},
          {"D_Scythe", -1, 10, false}}},
        {"Sport",
         "sport",
         {{"A_CosplaySword", 3, 0, true},
          {"B_Kendo", 2, 0, false},
          {"C_Katana", 1, 0, false},
          {"D_Scythe", 0, 10, false}}},
        {"Bikini",
         "bikini",
         {{"A_CosplaySword", 3, 0, true},
          {"B_Kendo", 3, 0, true},
          {"C_Katana", 2, 0, false},
          {"D_Scythe", 1, 0, false}}},
    };
    for (const ClubCase& club : clubs) {
        SCOPED_TRACE(club.student);
        SchoolRun run;
        run.load();
        int defeats = 0;
        for (const Hit& hit : club.hits) {
            SCOPED_TRACE(hit.weapon);
            run.log.clear();
            const int coins = run.coins();
            GameObject& sword = run.swing(club.student, hit.weapon);
            EXPECT_FALSE(sword.get_component<SphereCollider>()->enabled());
            std::int32_t health = 0;
            if (auto* n = run.at(club.student).get_component<NerdNPCScript>())
                health = n->Health;
            if (auto* s = run.at(club.student).get_component<SportClubNPCScript>())
                health = s->Health;
            if (auto* b = run.at(club.student).get_component<BikiniClubNPCScript>())
                health = b->Health;
            EXPECT_EQ(health, hit.health_after);
            EXPECT_EQ(run.coins() - coins, hit.coins_paid);
            defeats += hit.coins_paid / 10;
            EXPECT_EQ(respect_of(run.viza(), club.respect), defeats);
            EXPECT_EQ(run.log.contains("Collision!"), hit.answered);
            // A hurting hit spawns the slash effect where the student's hit point is.
            EXPECT_EQ(run.errors(), 0);
            run.frames(40);  // "Damaged" or "Action" runs out
        }
    }
}

TEST(ClubStudents, ANameThatIsNoWeaponAndAnUntaggedWeaponCopy) {
    SchoolRun run;
    run.load();
    auto& nerd = run.get<NerdNPCScript>("Nerd");
    // Not one of the four weapon names: nothing happens, and the collider is left as it was.
    GameObject& stick = run.swing("Nerd", "Broom");
    EXPECT_TRUE(stick.get_component<SphereCollider>()->enabled());
    EXPECT_EQ(nerd.Health, 3);
    // A weapon name on an object not tagged "Weapon": no active weapon is found, so there is no
    // hit volume to switch off, but the hit counts.
    GameObject& copy = run.swing("Nerd", "C_Katana", "Untagged");
    EXPECT_EQ(nerd.Health, 2);
    EXPECT_EQ(nerd.Weapon, nullptr);
    EXPECT_TRUE(copy.get_component<SphereCollider>()->enabled());
    EXPECT_EQ(run.errors(), 0);
}

// Three hurting hits: one reward, one respect call, "Cry", the capsule off; 10 s later "Called",
// "Cry" off and a run at 4 that lasts after the cry ends; the capsule back near a route point.
TEST(ClubStudents, DefeatCriesTenSecondsThenRunsOnAtFour) {
    SchoolRun run;
    run.load();
    const int coins = run.coins();
    // Every hurting hit leaves a slash effect at the student's hit point, which goes by itself.
    auto slashes = [&] {
        int n = 0;
        run.engine.for_each_object(
            [&](GameObject& go) { n += go.name() == "StudentSlash" && go.active_in_hierarchy(); });
        return n;
    };
    for (int i = 0; i < 3; ++i) {
        run.swing("Sport", "C_Katana");
        EXPECT_EQ(slashes(), 1);
        run.frames(45);
        EXPECT_EQ(slashes(), 0);
    }
    run.sheathe_swords();
    auto& sport = run.get<SportClubNPCScript>("Sport");
    Animator& anim = run.anim("Sport");
    NavMeshAgent& agent = run.agent("Sport");
    EXPECT_EQ(sport.Health, 0);
    EXPECT_EQ(run.coins() - coins, 10);
    EXPECT_EQ(run.viza().sportClubRespect, 1);
    EXPECT_TRUE(anim.get_bool("Cry"));
    EXPECT_EQ(anim.current_state_name(), "Cry");
    EXPECT_FLOAT_EQ(agent.speed, 0);
    run.seconds(8.5);  // 10 s after the third hit, less the frames already run
    EXPECT_FALSE(run.log.contains("Called"));
    EXPECT_EQ(anim.current_state_name(), "Cry");
    run.seconds(0.7);
    EXPECT_EQ(run.log.count("Called"), 1);
    EXPECT_FALSE(anim.get_bool("Cry"));
    run.frames(30);
    EXPECT_EQ(anim.current_state_name(), "Walk");
    EXPECT_FLOAT_EQ(agent.speed, 4);
    EXPECT_TRUE(run.get<CapsuleCollider>("Sport").enabled());
}

TEST(ClubStudents, DefeatSwitchesTheCapsuleOffUntilTheStudentIsNearItsPoint) {
    SchoolRun run;
    run.load();
    auto& nerd = run.get<NerdNPCScript>("Nerd");
    nerd.Health = 1;
    // Far from the route (more than 5 left to walk): the capsule stays off after the defeat.
    run.agent("Nerd").warp({10, 0, 30});
    run.frames(2);
    run.swing("Nerd", "A_CosplaySword");
    EXPECT_EQ(nerd.Health, 0);
    EXPECT_FALSE(run.get<CapsuleCollider>("Nerd").enabled());
    run.sheathe_swords();
    run.seconds(18);  // cry 10 s, then run back toward the route at 4
    EXPECT_TRUE(run.get<CapsuleCollider>("Nerd").enabled());
    EXPECT_LE(run.agent("Nerd").remaining_distance(), 5.0f);
}

// A "StatusBox" brings a defeated student back at the spot of the game's seeded roll, with
// Health 3, "Cry" off and speed 2.5; a student that is not defeated passes through.
TEST(ClubStudents, RespawnAtTheSpotOfTheSeededRoll) {
    const Vec3 spots[4] = {{-1.5f, 1, -16}, {-1.5f, 1, 80}, {38.7f, 1, -15.56f}, {38.7f, 1, 68}};
    std::set<int> rolls_seen;
    for (std::uint64_t seed = 0; rolls_seen.size() < 4 && seed < 64; ++seed) {
        SchoolRun run;
        run.load();
        auto& bikini = run.get<BikiniClubNPCScript>("Bikini");
        NavMeshAgent& agent = run.agent("Bikini");
        Random expected(seed);
        const int roll = expected.range_inclusive(1, 4);
        if (rolls_seen.count(roll)) {
            continue;
        }
        rolls_seen.insert(roll);
        SCOPED_TRACE(roll);
        bikini.Health = -2;
        run.anim("Bikini").set_bool("Cry", true);
        run.engine.random().reseed(seed);
        agent.warp({-1.5f, 0, 40});  // into the StatusBox
        run.frames(2);
        const Vec3 p = run.at("Bikini").transform().position();
        EXPECT_NEAR(p.x, spots[roll - 1].x, 0.15f);  // the nearest point of the mesh
        EXPECT_NEAR(p.z, spots[roll - 1].z, 0.15f);
        EXPECT_EQ(bikini.Health, 3);
        EXPECT_FALSE(run.anim("Bikini").get_bool("Cry"));
        EXPECT_FLOAT_EQ(agent.speed, 2.5f);
        // Not defeated: the box does nothing.
        agent.warp({-1.5f, 0, 40});
        run.frames(2);
        EXPECT_NEAR(run.at("Bikini").transform().position().z, 40, 0.5f);
    }
    EXPECT_EQ(rolls_seen.size(), 4u);
}

// A wrong weapon: "Action" holds student and player facing each other with the controls hidden
// on every frame; the student's clip sets "Special" on the player, whose own clip brings the
// controls back only after the student's "Action" is over.
TEST(ClubStudents, WrongWeaponActionHidesTheControlsUntilThePlayersAnimationEnds) {
    SchoolRun run;
    run.load();
    run.place("Player", {18, 0, 4});
    run.frames(2);
    run.swing("Sport", "A_CosplaySword");
    run.sheathe_swords();
    Animator& anim = run.anim("Sport");
    int action_frames = 0;
    int action_over_at = -1;
    int controls_back_at = -1;
    for (int frame = 0; frame < 400 && controls_back_at < 0; ++frame) {
        run.frames(1);
        if (anim.current_state_name() == "Action") {
            ++action_frames;
            EXPECT_FALSE(anim.get_bool("Action"));
            EXPECT_FALSE(run.shown(hud::controls));
            EXPECT_FLOAT_EQ(run.agent("Sport").speed, 0);
            const Vec3 to_student =
                run.at("Sport").transform().position() - run.player().position();
            const Vec3 f = run.player().forward();
            EXPECT_GT(f.x * to_student.x + f.z * to_student.z,
                      0.9f * std::hypot(to_student.x, to_student.z));
        } else if (action_frames > 0 && action_over_at < 0) {
            action_over_at = frame;
        }
        if (action_over_at >= 0 && run.shown(hud::controls)) {
            controls_back_at = frame;
        }
    }
    EXPECT_GT(action_frames, 100);  // the 3 s clip
    EXPECT_GT(controls_back_at, action_over_at);
    EXPECT_EQ(run.viza().PlayerAnim->current_state_name(), "Special");  // its end brought them
    EXPECT_GE(run.viza().PlayerAnim->trigger_set_count("Special"), 1);
    EXPECT_EQ(run.get<SportClubNPCScript>("Sport").Health, 3);
    EXPECT_EQ(run.errors(), 0);
}

TEST(ClubStudents, RoutesEmptyOrOfOnePoint) {
    SchoolRun run;
    run.load([&] {
        run.get<NerdNPCScript>("Nerd").points.clear();
        auto& sport = run.get<SportClubNPCScript>("Sport");
        sport.points.resize(1);
    });
    const Vec3 nerd_at = run.at("Nerd").transform().position();
    run.seconds(4);
    EXPECT_FALSE(run.agent("Nerd").has_path());
    EXPECT_TRUE(math::approx(run.at("Nerd").transform().position(), nerd_at, 1e-3f));
    // One point: walked to and stood at, sent there again each frame it is reached.
    EXPECT_NEAR(run.at("Sport").transform().position().z, 0, 0.5f);
    run.seconds(2);
    EXPECT_NEAR(run.at("Sport").transform().position().z, 0, 0.5f);
    // Respawned far away, it heads back to its one point.
    run.get<SportClubNPCScript>("Sport").Health = 0;
    run.agent("Sport").warp({-1.5f, 0, 40});
    run.frames(3);
    EXPECT_GT(std::abs(run.at("Sport").transform().position().z - 40), 10);
    EXPECT_TRUE(math::approx(run.agent("Sport").destination(), {16, 0, 0}, 0.2f));
    EXPECT_EQ(run.errors(), 0);
}

// The frame tick knows the states by their place in the controller: a controller with its states
// in another order is followed as soon as the Animator plays it.
TEST(ClubStudents, TheStatesAreFollowedIntoAnotherController) {
    SchoolRun run;
    run.load();
    run.seconds(1);
    NavMeshAgent& agent = run.agent("Sport");
    Animator& anim = run.anim("Sport");
    ASSERT_TRUE(anim.set_controller("animators/gallery_student.json"));  // "Damaged" second
    ASSERT_TRUE(anim.play("Damaged"));
    agent.speed = 3;
    run.frames(1);
    EXPECT_EQ(agent.speed, 0);
    ASSERT_TRUE(anim.set_controller("animators/menu_teacher.json"));  // "Idle" third
    ASSERT_TRUE(anim.play("Idle"));
    run.frames(1);
    EXPECT_EQ(agent.speed, SportClubNPCScript::walk_speed);
    EXPECT_EQ(run.errors(), 0);
}

// The point is reached below 0.5 left, for nerds at 0.5 too.
TEST(ClubStudents, ReachingARoutePointAtExactlyHalf) {
    struct Case {
        const ClubRules& rules;
        float remaining;
        bool reached;
    };
    const Case cases[] = {
        {NerdNPCScript::rules, 0.5f, true},        {NerdNPCScript::rules, 0.51f, false},
        {SportClubNPCScript::rules, 0.5f, false},  {SportClubNPCScript::rules, 0.49f, true},
        {BikiniClubNPCScript::rules, 0.5f, false}, {BikiniClubNPCScript::rules, 0.0f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rules.reached(c.remaining), c.reached) << c.rules.club << " " << c.remaining;
    }
}

}  // namespace
}  // namespace viza::test
