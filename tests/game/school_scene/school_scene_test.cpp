#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/type_registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/scene/scene_manager.h"
#include "game/game_types.h"
#include "game/player/viza_controller.h"
#include "game/progress/points_script.h"
#include "tests/core/recorder.h"
#include "tests/support/real_game.h"

namespace viza::test {
namespace {

// The real school scene as the game's fixed coordinates need it: every spot the game puts someone
// at lies on walkable ground, and every route can be walked.
class SchoolSceneTest : public ::testing::Test {
protected:
    static EngineConfig config() { return real_game_config(); }
    void SetUp() override {
        ASSERT_TRUE(SceneManager::of(t.engine).load_now("MainScene"));
        t.engine.frame();
        ASSERT_TRUE(nav().has_mesh());
    }
    NavWorld& nav() { return NavWorld::of(t.engine); }
    // An agent of the scene's size, standing nowhere yet.
    NavMeshAgent& walker() {
        if (!walker_) {
            GameObject& go = t.engine.create_object("Walker");
            walker_ = &go.add_component<NavMeshAgent>();
        }
        return *walker_;
    }
    // Metres across from `p` to the nearest mesh point under or over it; -1 with none near.
    float off_mesh(Vec3 p) {
        auto at = nav().nearest_point(p, {1.0f, 2.0f, 1.0f});
        return at ? std::hypot(at->x - p.x, at->z - p.z) : -1.0f;
    }
    std::vector<GameObject*> children(const std::string& path) {
        std::vector<GameObject*> out;
        GameObject* go = t.engine.find_path(path);
        EXPECT_NE(go, nullptr) << path;
        if (go) {
            for (Transform* c : go->transform().children()) {
                out.push_back(&c->game_object());
            }
        }
        return out;
    }

    TestEngine t{config()};
    NavMeshAgent* walker_ = nullptr;
};

// Where the game warps students after a respawn, and where a catch puts the player and the
// teacher: the coordinates are the game's, so they are written here rather than read back.
TEST_F(SchoolSceneTest, FixedSpotsLieOnTheMeshAndWarpsThereSucceed) {
    const std::vector<Vec3> spots = {{-1.5f, 1, -16}, {-1.5f, 1, 80},       {38.7f, 1, -15.56f},
                                     {38.7f, 1, 68},  {4.475f, 0, 16.902f}, {4.5f, 0, 15.058f}};
    for (Vec3 p : spots) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y << ", " << p.z);
        const float across = off_mesh(p);
        EXPECT_GE(across, 0.0f);
        EXPECT_LT(across, 0.02f);  // on the mesh itself, not merely near its edge
        ASSERT_TRUE(walker().warp(p));
        EXPECT_NEAR(walker().transform().position().x, p.x, 0.02f);
        EXPECT_NEAR(walker().transform().position().z, p.z, 0.02f);
        EXPECT_NEAR(walker().transform().position().y, 0.0f, 0.3f);
    }
    // Off the school there is no ground: the contract is not met by any point at all.
    EXPECT_FALSE(walker().warp({200, 0, 200}));
}

TEST_F(SchoolSceneTest, EveryRouteIsAClosedWalkOnTheMesh) {
    int routes = 0;
    for (const char* club : {"Nerd", "Sport", "Bikini"}) {
        for (GameObject* route : children(std::string("School/Routes/") + club)) {
            SCOPED_TRACE(object_path(*route));
            std::vector<GameObject*> points = children(object_path(*route));
            ASSERT_GE(points.size(), 2u);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const Vec3 from = points[i]->transform().position();
                const Vec3 to = points[(i + 1) % points.size()]->transform().position();
                ASSERT_TRUE(walker().warp(from)) << points[i]->name();
                ASSERT_TRUE(walker().set_destination(to));
                // The path ends at the point itself, not at the nearest reachable spot short of it.
                EXPECT_LT(glm::distance(walker().destination(), to), 0.1f)
                    << points[i]->name() << " to the next point";
                EXPECT_GT(walker().remaining_distance(), 0.0f);
            }
            ++routes;
        }
    }
    EXPECT_EQ(routes, 30);  // one route per student of the three missions
    std::vector<GameObject*> teacher = children("School/Routes/Teacher");
    ASSERT_GE(teacher.size(), 2u);
    // The patrol runs the whole central hall, from one corridor to the other.
    EXPECT_NEAR(teacher.front()->transform().position().x, -1.5f, 0.01f);
    EXPECT_NEAR(teacher.back()->transform().position().x, 38.7f, 0.01f);
    ASSERT_TRUE(walker().warp(teacher.front()->transform().position()));
    ASSERT_TRUE(walker().set_destination(teacher.back()->transform().position()));
    EXPECT_LT(glm::distance(walker().destination(), teacher.back()->transform().position()), 0.1f);
}

// Door openings are walkable (students pass every door; doors keep the player out by their leaf),
// and the zones of the game stand on walkable ground.
TEST_F(SchoolSceneTest, DoorwaysZonesAndPickupsStandOnWalkableGround) {
    for (const char* group : {"School/Doors", "School/StatusBoxes", "School/Pickups"}) {
        std::vector<GameObject*> items = children(group);
        EXPECT_FALSE(items.empty()) << group;
        for (GameObject* go : items) {
            const float across = off_mesh(go->transform().position());
            EXPECT_GE(across, 0.0f) << object_path(*go);
            EXPECT_LT(across, 0.05f) << object_path(*go);
        }
    }
    for (GameObject* box : children("School/StatusBoxes")) {
        EXPECT_EQ(box->tag(), "StatusBox");
        auto* volume = box->get_component<BoxCollider>();
        ASSERT_NE(volume, nullptr) << box->name();
        // A static collider takes part in no trigger pair: the box must be a plain trigger.
        EXPECT_TRUE(volume->trigger && !volume->is_static) << box->name();
    }
    EXPECT_EQ(children("School/Doors").size(), 11u);
}

// Reached the way a game reaches it (from the main menu, with the progress store), the school
// loads without an error line other than the dressing lines the game writes at error level on
// purpose for the default items.
TEST(SchoolSceneLoadTest, FromTheMainMenuWithoutErrorLines) {
    TestEngine t{real_game_config()};
    ASSERT_TRUE(SceneManager::of(t.engine).load_now("MainMenuScene"));
    t.engine.frame();
    ASSERT_TRUE(SceneManager::of(t.engine).load_now("MainScene"));
    t.engine.run_frames(30);
    for (const LogLine& line : t.log.lines()) {
        EXPECT_TRUE(line.level != LogLevel::error || is_dressing_line(line.text)) << line.text;
    }
}

// The school as the game reaches it (from the main menu, so the progress store is there), with
// the player moved by hand and the missions' operations called as the HUD would.
class SchoolPlayTest : public ::testing::Test {
protected:
    static EngineConfig config() { return real_game_config(); }
    void SetUp() override {
        ASSERT_TRUE(SceneManager::of(t.engine).load_now("MainMenuScene"));
        t.engine.frame();
        ASSERT_TRUE(SceneManager::of(t.engine).load_now("MainScene"));
        t.engine.run_frames(30);
        GameObject* p = t.engine.find("Player");
        ASSERT_NE(p, nullptr);
        player = p->get_component<VizaController>();
        ASSERT_NE(player, nullptr);
    }
    void put_player(Vec3 at, int frames = 10) {
        t.engine.find("Player")->transform().set_position(at);
        t.engine.run_frames(frames);
    }
    GameObject& at(std::string_view path) { return object_at(t.engine, path); }

    TestEngine t{config()};
    VizaController* player = nullptr;
};

// Each club's first defeat with the weapon of its mission: three hits, one respect, ten coins.
TEST_F(SchoolPlayTest, EachClubFallsToTheWeaponOfItsMission) {
    const struct {
        const char* student;
        int weapon;
        double VizaController::*respect;
    } clubs[] = {{"School/Students/Nerd/Nerd1", 0, &VizaController::nerdRespect},
                 {"School/Students/Sport/Sport1", 1, &VizaController::sportClubRespect},
                 {"School/Students/Bikini/Bikini1", 2, &VizaController::bikiniClubRespect}};
    for (const auto& c : clubs) {
        SCOPED_TRACE(c.student);
        player->currenhtWeapon = c.weapon;
        player->PressSheathing();
        t.engine.run_frames(60);  // the drawing stance ends
        const Vec3 spot = at(c.student).transform().position();
        ASSERT_TRUE(at(c.student).get_component<NavMeshAgent>()->warp(spot));
        const int coins = PointsScript::instance->coinsCount;
        for (int hit = 0; hit < 3; ++hit) {
            put_player(at(c.student).transform().position() + Vec3(0, 0, -0.3f), 1);
            player->PressAttack();
            t.engine.run_frames(50);
        }
        EXPECT_EQ(player->*c.respect, 1);
        EXPECT_EQ(PointsScript::instance->coinsCount, coins + 10);
    }
}

// Hit feedback on a real nerd: every hit flashes her white for a moment, the defeating one bursts
// in the club's colour; a hit is not a defeat.
TEST_F(SchoolPlayTest, HitsFlashTheStudentAndTheDefeatBurstsInItsClubColour) {
    GameObject& nerd = at("School/Students/Nerd/Nerd1");
    auto* body = nerd.get_component<MeshRenderer>();
    ParticleEffect* burst =
        at("School/Students/Nerd/Nerd1/HitPoint").get_component<ParticleEffect>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(burst, nullptr);
    EXPECT_FALSE(burst->enabled());
    player->currenhtWeapon = 0;
    player->PressSheathing();
    t.engine.run_frames(60);
    ASSERT_TRUE(nerd.get_component<NavMeshAgent>()->warp(nerd.transform().position()));
    for (int hit = 0; hit < 3; ++hit) {
        SCOPED_TRACE(hit);
        put_player(nerd.transform().position() + Vec3(0, 0, -0.3f), 1);
        player->PressAttack();
        float whitest = 0;
        bool burst_seen = false;
        for (int f = 0; f < 50; ++f) {
            t.engine.frame();
            whitest = std::max(whitest, body->flash_amount());
            burst_seen = burst_seen || burst->particles_alive();
        }
        EXPECT_GT(whitest, 0.5f) << "the hit flashes";
        EXPECT_EQ(body->flash_amount(), 0.0f) << "and the flash is over";
        EXPECT_EQ(burst_seen, hit == 2) << "only the defeat bursts";
    }
    EXPECT_EQ(player->nerdRespect, 1);
    EXPECT_FLOAT_EQ(burst->color.b, 0.95f);  // the nerds' blue
}

TEST_F(SchoolPlayTest, SportClubDoorOpensAtTwoRespectOnEntry) {
    Animator& door = *at("School/Doors/SportClubDoor").get_component<Animator>();
    const Vec3 outside{18, 0, 21}, inside{18, 0, 25.5f};
    put_player(outside);
    player->sportClubRespect = 1;
    put_player(inside);
    EXPECT_FALSE(door.get_bool("Open"));
    put_player(outside);
    player->sportClubRespect = 2;
    put_player(inside);
    EXPECT_TRUE(door.get_bool("Open"));
    put_player(outside);
    EXPECT_FALSE(door.get_bool("Open"));
}

TEST_F(SchoolPlayTest, NamedCharactersGreetOnEntry) {
    for (const char* who : {"AnkoSagara", "NagisaIbuki", "RiruvoUehara"}) {
        SCOPED_TRACE(who);
        GameObject& c = at(std::string("School/Characters/") + who);
        Animator& anim = *c.get_component<Animator>();
        const Vec3 home = c.transform().position();
        put_player(home + Vec3(6, 0, 0));
        EXPECT_FALSE(anim.get_bool("Hello"));
        put_player(home + Vec3(1, 0, 0));
        EXPECT_TRUE(anim.get_bool("Hello"));
        put_player(home + Vec3(6, 0, 0));
        EXPECT_FALSE(anim.get_bool("Hello"));
    }
}
}  // namespace
}  // namespace viza::test
