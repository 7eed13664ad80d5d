#include <gtest/gtest.h>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/engine.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"

namespace viza {
namespace {

// The position is the middle of the box: the floor, 1 high and centred at y -0.5, has its top at y
// 0, the height agents walk at.
GameObject& level_box(Engine& engine, const std::string& name, Vec3 position, Vec3 size,
                      bool walkable) {
    GameObject& go = engine.create_object(name);
    go.transform().set_position(position);
    auto& c = go.add_component<BoxCollider>();
    c.size = size;
    c.is_static = true;
    c.walkable = walkable;
    return go;
}

// A 20 m square floor with a 12 m long, 4 m thick wall across its middle (z from -2 to 2).
struct Level {
    StandardEngine engine;
    // Not owned: it points at the NavWorld that goes with `engine` and is valid only as long as
    // this Level.
    NavWorld* nav = nullptr;
    Level() {
        level_box(engine, "Floor", {0, -0.5f, 0}, {20, 1, 20}, true);
        level_box(engine, "Wall", {0, 1.5f, 0}, {12, 3, 4}, false);
        nav = &NavWorld::of(engine);
        // The first setting is the agent radius, so the mesh ends about 0.5 m short of the floor's
        // edges and the wall. EXPECT_TRUE is used because ASSERT_TRUE cannot return from a
        // constructor.
        EXPECT_TRUE(nav->build(NavSettings{0.5f, 2.0f, 0.4f, 45.0f}));
    }
    NavMeshAgent& agent(Vec3 at, float speed = 3.5f) {
        GameObject& go = engine.create_object("Agent");
        go.transform().set_position(at);
        auto& a = go.add_component<NavMeshAgent>();
        a.speed = speed;
        return a;
    }
};

bool inside_wall(Vec3 p) {
    return std::abs(p.x) < 6.0f && std::abs(p.z) < 2.0f;
}

TEST(NavAgentTest, WalksAroundTheWallToTheEndOfItsRoute) {
    Level level;
    NavMeshAgent& a = level.agent({0, 0, -8});
    EXPECT_TRUE(a.is_on_nav_mesh());
    EXPECT_FLOAT_EQ(a.remaining_distance(), 0.0f);  // no path yet
    ASSERT_TRUE(a.set_destination({0, 0, 8}));
    const float start = a.remaining_distance();
    EXPECT_GT(start, 16.5f);  // around the wall, longer than the straight line
    EXPECT_LT(start, 30.0f);
    float last = start;
    int frames = 0;
    while (a.remaining_distance() > 0 && frames < 60 * 30) {
        level.engine.frame();
        ++frames;
        const Vec3 p = a.transform().position();
        ASSERT_FALSE(inside_wall(p)) << "frame " << frames << " at " << p.x << ", " << p.z;
        EXPECT_LE(a.remaining_distance(), last + 1e-3f);
        last = a.remaining_distance();
    }
    EXPECT_FLOAT_EQ(a.remaining_distance(), 0.0f);
    EXPECT_TRUE(math::approx(a.transform().position(), {0, 0, 8}, 0.05f));
    // The stretch between the wall's corners runs along the mesh's edge: it is walked in clear
    // stretches too, with a search where the walk leaves a polygon, not one a step.
    EXPECT_LT(level.nav->stats().surface_searches, frames / 10) << frames;
    // Roughly the path length at 3.5 m/s, plus speeding up and braking.
    EXPECT_NEAR(frames / 60.0f, start / 3.5f, 1.5f);
    level.engine.run_frames(10);
    EXPECT_TRUE(math::approx(a.transform().position(), {0, 0, 8}, 0.05f));  // stays at the end
    EXPECT_TRUE(math::approx(a.velocity(), vec3::zero, 1e-6f));
}

// The distance left and the velocity are left in the component by the service, not read from it:
// each frame they tell that frame's step (around a corner too), and an agent switched off, warped
// or stopped says so at once.
TEST(NavAgentTest, WhatScriptsReadTellsTheLastStep) {
    Level level;
    NavMeshAgent& a = level.agent({-8, 0, -8});
    ASSERT_TRUE(a.set_destination({8, 0, 8}));
    float left = a.remaining_distance();
    for (int frame = 0; frame < 60 * 4; ++frame) {
        const Vec3 from = a.transform().position();
        level.engine.frame();
        const Vec3 step = a.transform().position() - from;
        const float dt = level.engine.time().delta_time();
        const float walked = left - a.remaining_distance();  // along the path: not shorter
        ASSERT_GE(walked, glm::length(step) - 1e-4f) << "frame " << frame;
        ASSERT_LE(walked, a.speed * dt + 1e-4f) << "frame " << frame;
        ASSERT_TRUE(math::approx(a.velocity(), step / dt, 1e-2f));
        left = a.remaining_distance();
    }
    EXPECT_GT(glm::length(a.velocity()), 3.0f);
    a.set_enabled(false);
    EXPECT_EQ(a.remaining_distance(), 0.0f);
    EXPECT_EQ(a.velocity(), vec3::zero);
    a.set_enabled(true);
    ASSERT_TRUE(a.set_destination({8, 0, 8}));
    level.engine.run_frames(30);
    ASSERT_TRUE(a.warp({-8, 0, -8}));
    EXPECT_EQ(a.remaining_distance(), 0.0f);
    EXPECT_EQ(a.velocity(), vec3::zero);
    ASSERT_TRUE(a.set_destination({8, 0, 8}));
    EXPECT_GT(a.remaining_distance(), 16.5f);
    level.engine.run_frames(30);
    a.reset_path();
    EXPECT_EQ(a.remaining_distance(), 0.0f);
    EXPECT_EQ(a.velocity(), vec3::zero);
}

TEST(NavAgentTest, TurnsTowardItsMotionAndStopsAtTheStoppingDistance) {
    Level level;
    NavMeshAgent& a = level.agent({-8, 0, -8});
    a.stopping_distance = 2.0f;
    a.angular_speed = 360.0f;
    ASSERT_TRUE(a.set_destination({8, 0, -8}));  // straight along +x
    level.engine.run_frames(30);
    // Half a second at 360 degrees per second allows a turn of up to 180, so the quarter turn from
    // +z to +x is done by now.
    EXPECT_GT(glm::dot(a.transform().forward(), vec3::right), 0.99f);
    level.engine.run_frames(60 * 10);
    EXPECT_NEAR(a.remaining_distance(), 2.0f, 0.1f);
    EXPECT_TRUE(a.has_path());
    EXPECT_NEAR(a.transform().position().x, 6.0f, 0.1f);
}

// Walking along +x at 360 degrees a second (6 a frame), the agent turns to face +x the shortest
// way from wherever it faced: a yaw alone (the usual case), straight away from its way, or tilted;
// and when something turns it away while it walks straight on, it turns back.
TEST(NavAgentTest, TurnsTowardItsMotionFromAnyStartAtItsAngularSpeed) {
    struct Case {
        const char* what;
        Vec3 start_euler;
        float degrees_to_turn;  // from the start to facing +x (the tilt included)
    };
    const Case cases[] = {
        {"facing forward", {0, 0, 0}, 90},
        {"facing left", {0, -90, 0}, 180},
        {"facing back right", {0, 135, 0}, 45},
        {"tilted", {0, 0, 20}, 90},
    };
    const auto angle_to_x = [](const Transform& t) {
        return glm::degrees(std::acos(std::clamp(glm::dot(t.forward(), vec3::right), -1.0f, 1.0f)));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        NavMeshAgent& a = level.agent({-8, 0, -8});
        a.angular_speed = 360.0f;
        a.transform().set_euler_angles(c.start_euler);
        ASSERT_TRUE(a.set_destination({8, 0, -8}));
        float before = angle_to_x(a.transform());
        int frames = 0;
        for (; frames < 60 && angle_to_x(a.transform()) > 0.5f; ++frames) {
            level.engine.frame();
            const float now = angle_to_x(a.transform());
            EXPECT_LE(before - now, 6.0f + 0.05f) << "frame " << frames;  // no faster than that
            EXPECT_LE(now, before + 0.05f) << "frame " << frames;         // and never away
            before = now;
        }
        EXPECT_LT(angle_to_x(a.transform()), 0.5f);
        EXPECT_NEAR(static_cast<float>(frames), std::ceil(c.degrees_to_turn / 6.0f), 2.0f);
        if (std::string_view(c.what) == "facing forward") {
            // Settled and walking straight on; turned away by someone else, it turns back.
            level.engine.run_frames(5);
            a.transform().set_euler_angles({0, 30, 0});
            level.engine.run_frames(3);
            EXPECT_NEAR(angle_to_x(a.transform()), 60.0f - 18.0f, 1.0f);
            level.engine.run_frames(15);
            EXPECT_LT(angle_to_x(a.transform()), 0.5f);
        }
    }
}

TEST(NavAgentTest, LevelFloorsNeedNoHeightQueryAndSlopesStillGetOne) {
    Level level;
    NavMeshAgent& a = level.agent({-8, 0, -8});
    ASSERT_TRUE(a.set_destination({8, 0, -8}));
    int frames = 0;
    for (; a.remaining_distance() > 0 && frames < 600; ++frames) {
        level.engine.frame();
        ASSERT_EQ(a.transform().position().y, 0.0f) << "frame " << frames;
    }
    EXPECT_GT(frames, 200);
    EXPECT_EQ(level.nav->stats().height_queries, 0);
    // No search at all: over the open floor, each step that leaves a polygon goes into the one
    // beside it, found by a point-in-polygon test there.
    EXPECT_EQ(level.nav->stats().surface_searches, 0);

    // A ramp rising 10 degrees along +x: the agent climbs it.
    StandardEngine engine;
    GameObject& ramp = level_box(engine, "Ramp", {0, 0, 0}, {16, 1, 6}, true);
    ramp.transform().set_euler_angles({0, 0, 10});
    NavWorld& nav = NavWorld::of(engine);
    ASSERT_TRUE(nav.build(NavSettings{0.5f, 2.0f, 0.4f, 45.0f}));
    GameObject& walker = engine.create_object("Walker");
    walker.transform().set_position({-6, 0, 0});
    auto& b = walker.add_component<NavMeshAgent>();
    ASSERT_TRUE(b.is_on_nav_mesh());
    ASSERT_TRUE(b.set_destination({6, 2, 0}));
    const auto surface = [](float x) { return x * std::tan(glm::radians(10.0f)) + 0.5077f; };
    for (int i = 0; i < 60 * 10 && b.remaining_distance() > 0; ++i) {
        engine.frame();
        const Vec3 p = walker.transform().position();
        ASSERT_NEAR(p.y, surface(p.x), 0.15f) << "at x = " << p.x;
    }
    EXPECT_NEAR(walker.transform().position().x, 6.0f, 0.05f);
    EXPECT_GT(nav.stats().height_queries, 100);
}

// A goal off the mesh still succeeds; destination() then gives the point the agent will really go
// to, not the one asked for.
TEST(NavAgentTest, GoalsOffTheMeshEndAtTheNearestReachablePoint) {
    Level level;
    NavMeshAgent& a = level.agent({0, 0, -8});
    ASSERT_TRUE(a.set_destination({50, 0, -8}));  // far beyond the floor's edge at x = 10
    EXPECT_NEAR(a.destination().x, 9.5f, 0.3f);   // the edge, less the agent radius
    EXPECT_NEAR(a.destination().z, -8.0f, 0.3f);
    ASSERT_TRUE(a.set_destination({0, 1.5f, 0}));  // inside the wall
    EXPECT_FALSE(inside_wall(a.destination()));
    EXPECT_LT(std::abs(a.destination().z), 3.0f);
}

TEST(NavAgentTest, WarpOnAndOffTheMesh) {
    Level level;
    NavMeshAgent& a = level.agent({-8, 0, -8});
    ASSERT_TRUE(a.set_destination({8, 0, 8}));
    // 0.3 above the floor is near enough to snap down to y 0. The warp also drops the old path, so
    // the agent does not walk on towards its former goal.
    ASSERT_TRUE(a.warp({5, 0.3f, 5}));
    EXPECT_TRUE(math::approx(a.transform().position(), {5, 0, 5}, 0.05f));
    EXPECT_FALSE(a.has_path());
    EXPECT_FLOAT_EQ(a.remaining_distance(), 0.0f);
    for (Vec3 bad : {Vec3(0, 1.5f, 0), Vec3(100, 0, 100), Vec3(NAN, 0, 0)}) {
        EXPECT_FALSE(a.warp(bad));
        EXPECT_TRUE(math::approx(a.transform().position(), {5, 0, 5}, 0.05f));
    }
}

TEST(NavAgentTest, TimeScaleZeroAndNoSpeedHoldAgentsStill) {
    Level level;
    NavMeshAgent& a = level.agent({-8, 0, -8});
    const Vec3 at = a.transform().position();
    ASSERT_TRUE(a.set_destination({8, 0, -8}));
    level.engine.time().set_time_scale(0);
    level.engine.run_frames(30);
    EXPECT_EQ(a.transform().position(), at);
    level.engine.time().set_time_scale(1);
    // Zero, negative and NaN speeds all mean standing still, but the path is kept: setting the
    // speed to 2 below resumes it without a new set_destination.
    for (float speed : {0.0f, -2.0f, NAN}) {
        a.speed = speed;
        level.engine.run_frames(30);
        EXPECT_EQ(a.transform().position(), at);
        EXPECT_TRUE(math::approx(a.velocity(), vec3::zero, 1e-6f));
    }
    a.speed = 2;
    level.engine.run_frames(30);
    EXPECT_GT(a.transform().position().x, at.x + 0.2f);
}

TEST(NavAgentTest, ASceneWithoutWalkableGeometryHasNoMesh) {
    StandardEngine engine;
    LogCapture capture(engine.log());
    level_box(engine, "Wall", {0, 1.5f, 0}, {4, 3, 4}, false);
    NavWorld& nav = NavWorld::of(engine);
    EXPECT_FALSE(nav.build());
    GameObject& go = engine.create_object("Agent");
    auto& a = go.add_component<NavMeshAgent>();
    EXPECT_FALSE(a.is_on_nav_mesh());
    EXPECT_FALSE(a.set_destination({1, 0, 1}));
    EXPECT_FALSE(a.set_destination({2, 0, 1}));
    EXPECT_FLOAT_EQ(a.remaining_distance(), 0.0f);
    EXPECT_FALSE(a.warp({0, 0, 0}));
    engine.run_frames(5);
    EXPECT_EQ(go.transform().position(), vec3::zero);
    // One error covers the failed build and all the failed requests after it, so a scene without a
    // mesh does not fill the log.
    EXPECT_EQ(capture.errors(), 1);
    EXPECT_TRUE(capture.contains_part("the scene has no navigation mesh"));
}

// Moves the object it sits on in its update, before the navigation service moves its agents.
class Mover : public Behaviour {
public:
    std::function<void()> once;

protected:
    void update() override {
        if (once) {
            std::exchange(once, nullptr)();
        }
    }
};

// Whatever puts the agent on the other side of the wall (a warp, its own transform, a parent's
// or a grandparent's, between frames or by a behaviour earlier in the frame), the agent notices
// in the frame it happens and plans again from there.
TEST(NavAgentTest, AnExternalMoveReplansFromTheNewPlace) {
    struct Case {
        const char* what;
        std::function<void(NavMeshAgent&, GameObject& parent, GameObject& grandparent)> move;
        bool in_update = false;
    };
    const std::vector<Case> cases = {
        {"placed",
         [](NavMeshAgent& a, GameObject&, GameObject&) {
             a.transform().set_position({-8, 0, 8});
         }},
        {"parent moved",
         [](NavMeshAgent&, GameObject& parent, GameObject&) {
             parent.transform().set_position({0, 0, 16});
         }},
        {"grandparent moved",
         [](NavMeshAgent&, GameObject&, GameObject& grandparent) {
             grandparent.transform().set_position({0, 0, 16});
         }},
        {"placed by a behaviour in the frame",
         [](NavMeshAgent& a, GameObject&, GameObject&) {
             a.transform().set_position({-8, 0, 8});
         },
         true},
        {"parent moved by a behaviour in the frame",
         [](NavMeshAgent&, GameObject& parent, GameObject&) {
             parent.transform().set_position({0, 0, 16});
         },
         true},
        // A warp drops the path: sent on from where it landed, it walks around the wall.
        {"warped",
         [](NavMeshAgent& a, GameObject&, GameObject&) {
             ASSERT_TRUE(a.warp({-8, 0, 8}));
             ASSERT_TRUE(a.set_destination({8, 0, -8}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        GameObject& grandparent = level.engine.create_object("Block");
        GameObject& parent = level.engine.create_object("Group", &grandparent.transform());
        NavMeshAgent& a = level.agent({-8, 0, -8});
        a.transform().set_parent(&parent.transform());
        ASSERT_TRUE(a.set_destination({8, 0, -8}));
        level.engine.frame();
        const Vec3 before = a.transform().position();
        if (c.in_update) {
            a.game_object().add_component<Mover>().once = [&] { c.move(a, parent, grandparent); };
        } else {
            c.move(a, parent, grandparent);
        }
        level.engine.frame();
        EXPECT_TRUE(a.has_path());
        EXPECT_GT(a.remaining_distance(), 20.0f);  // now around the wall
        EXPECT_GT(a.transform().position().z, 7.0f);
        // And it walks on from there, not from where it was.
        level.engine.frame();
        EXPECT_GT(glm::distance(a.transform().position(), before), 10.0f);
        EXPECT_TRUE(a.is_on_nav_mesh());
    }
}

// Written without a move (a pose set to what it was, a parent's scale): the path stays.
TEST(NavAgentTest, AWriteThatMovesNothingKeepsThePath) {
    Level level;
    GameObject& parent = level.engine.create_object("Group");
    NavMeshAgent& a = level.agent({-8, 0, -8});
    a.transform().set_parent(&parent.transform());
    ASSERT_TRUE(a.set_destination({8, 0, -8}));
    level.engine.frame();
    const float left = a.remaining_distance();
    a.transform().set_position(a.transform().position());
    parent.transform().set_local_scale({1, 1, 1});
    level.engine.frame();
    EXPECT_TRUE(a.has_path());
    EXPECT_LT(a.remaining_distance(), left);
    EXPECT_GT(a.remaining_distance(), left - 0.2f);
}

// The navigation service keeps its agents in one list and fills a removed agent's place with the
// last one: the others keep walking exactly as they would have, and one switched off and on again
// is back on the mesh where it stood.
TEST(NavAgentTest, AgentsRemovedFromTheMiddleLeaveTheOthersAsTheyWere) {
    const auto crowd = [](Level& level) {
        std::vector<NavMeshAgent*> agents;
        for (int i = 0; i < 6; ++i) {
            const float x = -7.5f + 3.0f * static_cast<float>(i);
            agents.push_back(&level.agent({x, 0, -8}, 2.0f + 0.25f * static_cast<float>(i)));
            EXPECT_TRUE(agents.back()->set_destination({-x, 0, 8}));
        }
        return agents;
    };
    Level quiet, busy;
    const std::vector<NavMeshAgent*> a = crowd(quiet), b = crowd(busy);
    // Agents do not meet, so those left in the busy crowd walk as the quiet crowd's do.
    quiet.engine.run_frames(30);
    busy.engine.run_frames(30);
    busy.engine.destroy(&b[0]->game_object());  // the first: the last takes its place
    b[2]->set_enabled(false);                   // one from the middle
    busy.engine.run_frames(20);
    quiet.engine.run_frames(20);
    const Vec3 parked = b[2]->transform().position();
    b[2]->set_enabled(true);
    EXPECT_TRUE(b[2]->is_on_nav_mesh());
    EXPECT_TRUE(math::approx(b[2]->transform().position(), parked, 1e-3f));
    EXPECT_FALSE(b[2]->has_path());
    for (int frame = 0; frame < 60 * 12; ++frame) {
        quiet.engine.frame();
        busy.engine.frame();
        for (std::size_t i : {1u, 3u, 4u, 5u}) {
            ASSERT_TRUE(a[i]->transform().position() == b[i]->transform().position())
                << "agent " << i << ", frame " << frame;
        }
    }
    for (std::size_t i : {1u, 3u, 4u, 5u}) {
        EXPECT_FLOAT_EQ(b[i]->remaining_distance(), 0.0f) << "agent " << i;
    }
    EXPECT_EQ(busy.nav->agent_count(), 5);
    EXPECT_EQ(quiet.nav->agent_count(), 6);
}

// A handle names its agent whatever happens to the others: removing one (the first, one from the
// middle, the last) moves the last agent into its slot, with its path and its owner; the handle of
// a removed agent names nothing, even once its table entry is handed to a newcomer.
TEST(NavAgentsTest, HandlesSurviveTheRemovalOfOtherAgents) {
    StandardEngine engine;  // no mesh: the components only lend their addresses here
    std::vector<NavMeshAgent*> owners;
    for (int i = 0; i < 9; ++i) {
        owners.push_back(&engine.create_object("Agent").add_component<NavMeshAgent>());
    }
    const std::vector<std::vector<int>> orders = {{0}, {3}, {7}, {7, 0, 3, 1, 6, 2, 4}};
    for (const std::vector<int>& order : orders) {
        NavAgents agents;
        std::vector<NavAgentHandle> handles;
        for (int i = 0; i < 8; ++i) {
            handles.push_back(agents.add(*owners[i], owners[i]->transform()));
            agents.state(agents.size() - 1).pos = Vec3(static_cast<float>(i), 0, 0);
            agents.path(agents.size() - 1).corners.assign(static_cast<std::size_t>(i + 1), {});
        }
        std::set<int> gone;
        const auto check = [&](std::size_t newcomers) {
            for (int i = 0; i < 8; ++i) {
                const int slot = agents.slot(handles[static_cast<std::size_t>(i)]);
                if (gone.contains(i)) {
                    EXPECT_EQ(slot, -1) << "agent " << i;
                    continue;
                }
                ASSERT_GE(slot, 0) << "agent " << i;
                const auto s = static_cast<std::size_t>(slot);
                EXPECT_EQ(&agents.owner(s), owners[static_cast<std::size_t>(i)]) << "agent " << i;
                EXPECT_EQ(&agents.transform(s), &owners[static_cast<std::size_t>(i)]->transform());
                EXPECT_EQ(agents.state(s).pos.x, static_cast<float>(i)) << "agent " << i;
                EXPECT_EQ(agents.path(s).corners.size(), static_cast<std::size_t>(i + 1));
            }
            EXPECT_EQ(agents.size(), 8 - gone.size() + newcomers);
        };
        for (int r : order) {
            SCOPED_TRACE("removing " + std::to_string(r));
            EXPECT_TRUE(agents.remove(handles[static_cast<std::size_t>(r)]));
            EXPECT_FALSE(agents.remove(handles[static_cast<std::size_t>(r)]));  // once only
            gone.insert(r);
            check(0);
        }
        const NavAgentHandle old = handles[static_cast<std::size_t>(order.back())];
        const NavAgentHandle fresh = agents.add(*owners[8], owners[8]->transform());
        EXPECT_EQ(fresh.index, old.index);  // the entry freed last
        EXPECT_EQ(agents.slot(old), -1);
        EXPECT_EQ(&agents.owner(static_cast<std::size_t>(agents.slot(fresh))), owners[8]);
        EXPECT_EQ(agents.slot(NavAgentHandle{}), -1);
        check(1);
    }
}

TEST(NavMeshTest, SceneFileBuildsOnceThenReadsTheCache) {
    StandardEngine engine;
    const std::string file = std::string(VIZA_SOURCE_DIR) + "/tests/fixtures/nav_level.json";
    ASSERT_TRUE(SceneManager::of(engine).load_file_now(file));
    NavWorld* nav = engine.service<NavWorld>();
    ASSERT_TRUE(nav);
    ASSERT_TRUE(nav->has_mesh());
    EXPECT_FALSE(nav->loaded_from_cache());
    EXPECT_FLOAT_EQ(nav->settings().agent_radius, 0.3f);
    auto* agent = engine.find("Student")->get_component<NavMeshAgent>();
    ASSERT_TRUE(agent->set_destination({4, 0, 4}));
    engine.run_frames(60 * 5);
    EXPECT_FLOAT_EQ(agent->remaining_distance(), 0.0f);

    ASSERT_TRUE(SceneManager::of(engine).load_file_now(file));
    EXPECT_TRUE(nav->has_mesh());
    EXPECT_TRUE(nav->loaded_from_cache());
    agent = engine.find("Student")->get_component<NavMeshAgent>();
    EXPECT_TRUE(agent->set_destination({4, 0, 4}));

    // A damaged cache file is rebuilt, not trusted.
    for (const auto& entry : std::filesystem::directory_iterator(nav->cache_dir())) {
        // Opening for reading as well keeps the contents, where writing alone would truncate the
        // file. One byte changes past the 32-byte header and the size stays the same, so it takes
        // the checksum to notice.
        std::fstream f(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('\x5a');
    }
    ASSERT_TRUE(SceneManager::of(engine).load_file_now(file));
    EXPECT_TRUE(nav->has_mesh());
    EXPECT_FALSE(nav->loaded_from_cache());
}

// Detour memory handed out and not yet given back, while a test counts it. Small blocks end
// right at an inaccessible page, so reading past one faults instead of passing unseen.
std::int64_t detour_outstanding = 0;
std::set<void*> guarded_blocks;
void* counting_alloc(std::size_t size, dtAllocHint) {
    ++detour_outstanding;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // A guarded block ends at the page boundary, so its start is only as aligned as its size: 12
    // bytes on a 4096-byte page start at offset 4084. Sizes that would misalign an int, and large
    // ones, go to malloc.
    if (size == 0 || size > 64 || size % alignof(int) != 0) {
        return std::malloc(size);
    }
    void* base =
        ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        return nullptr;
    }
    ::mprotect(static_cast<char*>(base) + page, page, PROT_NONE);
    void* block = static_cast<char*>(base) + page - size;
    guarded_blocks.insert(block);
    return block;
}
void counting_free(void* p) {
    if (!p) {
        return;
    }
    --detour_outstanding;
    if (guarded_blocks.erase(p)) {
        // The block starts inside the first page, so rounding its address down to a page gives
        // back the address mmap returned.
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        ::munmap(reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) / page * page),
                 2 * page);
        return;
    }
    std::free(p);
}

// Rewrites the mesh data of every cache file in `dir`: `edit` changes the data, then the size and
// checksum in the file's header are made to match, so only the Detour data itself is wrong.
void rewrite_cache(const std::filesystem::path& dir,
                   const std::function<void(std::string&)>& edit) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        // The header is 8 bytes and then three 64-bit values; the second, at 16, is the size and
        // the third, at 24, the checksum. The data starts at 32.
        constexpr std::size_t data_at = 8 + 3 * sizeof(std::uint64_t);
        ASSERT_GT(bytes.size(), data_at);
        std::string data = bytes.substr(data_at);
        edit(data);
        std::uint64_t h = 1469598103934665603ull;
        // The loop must match the reader's own checksum, or the file would be refused before its
        // mesh data is looked at. Taking bytes as unsigned char keeps values from 0x80 up from
        // being sign-extended into the high bits.
        for (unsigned char c : data) {
            h = (h ^ c) * 1099511628211ull;
        }
        const std::uint64_t size = data.size();
        bytes.replace(8 + sizeof(std::uint64_t), sizeof size, reinterpret_cast<const char*>(&size),
                      sizeof size);
        bytes.replace(8 + 2 * sizeof(std::uint64_t), sizeof h, reinterpret_cast<const char*>(&h),
                      sizeof h);
        bytes.replace(data_at, std::string::npos, data);
        std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << bytes;
    }
}

// A cache file with an intact checksum that Detour still refuses (a mesh of another Detour
// version, or data too short to hold a tile header) is rebuilt, and costs no memory.
TEST(NavMeshTest, CacheThatDetourRefusesIsRebuiltWithoutLeaking) {
    // The hooks go in before the engine exists and come out after the inner block has destroyed
    // it. Memory must go back to the allocator it came from: a guarded block cannot be passed to
    // plain free.
    dtAllocSetCustom(counting_alloc, counting_free);
    detour_outstanding = 0;
    {
        Level level;
        ASSERT_TRUE(level.nav->has_mesh());
        const NavSettings settings{0.5f, 2.0f, 0.4f, 45.0f};
        const std::function<void(std::string&)> edits[] = {
            [](std::string& data) {
                const int version = DT_NAVMESH_VERSION + 1;
                data.replace(sizeof(int), sizeof version, reinterpret_cast<const char*>(&version),
                             sizeof version);
            },
            [](std::string& data) { data.resize(sizeof(int)); },
        };
        for (const auto& edit : edits) {
            rewrite_cache(level.nav->cache_dir(), edit);
            ASSERT_TRUE(level.nav->build(settings));
            EXPECT_FALSE(level.nav->loaded_from_cache());
            // With the mesh gone every Detour block must be back, so a count above 0 means the
            // refused data was not freed. The rebuild has also written a good file, which the next
            // edit starts from.
            level.nav->clear();
            EXPECT_EQ(detour_outstanding, 0);
            ASSERT_TRUE(level.nav->build(settings));
            EXPECT_TRUE(level.nav->loaded_from_cache());
        }
    }
    dtAllocSetCustom(nullptr, nullptr);
}

// Reads and writes a part of the mesh data in place.
template <class T>
T* at(std::string& data, std::size_t offset) {
    return reinterpret_cast<T*>(data.data() + offset);
}
dtMeshHeader* tile_header(std::string& data) {
    return at<dtMeshHeader>(data, 0);
}
constexpr std::size_t align4(std::size_t x) {
    // Rounds up to a multiple of 4, as Detour pads its sections: 5 gives 8, and 8 stays 8.
    return (x + 3) & ~std::size_t{3};
}
dtPoly* first_poly(std::string& data) {
    // The polygons come after the header and the vertices, three floats each, so the offset
    // depends on vertCount and has to be taken before that is damaged.
    const auto* h = tile_header(data);
    return at<dtPoly>(data, align4(sizeof(dtMeshHeader)) +
                                align4(sizeof(float) * 3 * static_cast<std::size_t>(h->vertCount)));
}

// Crafted tiles under a valid checksum: Detour would trust their counts and indices and read or
// write outside the data. Each is reported once, rebuilt from the level and replaced.
TEST(NavMeshTest, CraftedCacheTilesAreCheckedReportedAndReplaced) {
    Level level;
    LogCapture capture(level.engine.log());
    const NavSettings settings{0.5f, 2.0f, 0.4f, 45.0f};
    struct Case {
        const char* name;
        std::function<void(std::string&)> edit;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"many more polygons", [](std::string& d) { tile_header(d)->polyCount += 1000; },
         "counts add up to"},
        {"negative vertex count", [](std::string& d) { tile_header(d)->vertCount = -4; },
         "negative count"},
        {"vertex index past the vertices", [](std::string& d) { first_poly(d)->verts[1] = 60000; },
         "uses vertex 60000"},
        {"neighbour past the polygons",
         [](std::string& d) {
             first_poly(d)->neis[0] = static_cast<unsigned short>(tile_header(d)->polyCount + 7);
         },
         "borders polygon"},
        {"too many corners", [](std::string& d) { first_poly(d)->vertCount = 40; }, "corners"},
        {"quantisation beyond 16 bits",
         [](std::string& d) { tile_header(d)->bvQuantFactor = 1e30f; }, "quantisation"},
        {"bounds at infinity",
         [](std::string& d) { tile_header(d)->bmax[0] = std::numeric_limits<float>::infinity(); },
         "finite"},
        {"bounds beyond any scene's geometry",
         [](std::string& d) { tile_header(d)->bmin[0] = -2e5f; }, "beyond any level"},
        {"wrong magic", [](std::string& d) { tile_header(d)->magic = 0; }, "not a Detour tile"},
        // Found by the fuzzer: Detour keeps part of a stale link and follows it, and it assumes
        // every polygon's detail mesh marks a boundary edge.
        {"stale links",
         [](std::string& d) { first_poly(d)[tile_header(d)->polyCount].firstLink = 7; },
         "link section is not empty"},
        {"no boundary edge",
         [](std::string& d) {
             const dtMeshHeader* h = tile_header(d);
             const std::size_t n = static_cast<std::size_t>(h->detailTriCount);
             unsigned char* tris =
                 reinterpret_cast<unsigned char*>(d.data()) + d.size() - 4 * n -
                 align4(sizeof(dtBVNode) * static_cast<std::size_t>(h->bvNodeCount));
             for (std::size_t t = 0; t < n; ++t) {
                 tris[4 * t + 3] = 0;
             }
         },
         "no boundary edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rewrite_cache(level.nav->cache_dir(), c.edit);
        capture.clear();
        ASSERT_TRUE(level.nav->build(settings));
        EXPECT_FALSE(level.nav->loaded_from_cache());
        ASSERT_EQ(capture.errors(), 1);
        EXPECT_NE(capture.lines().back().text.find("Navigation cache"), std::string::npos);
        EXPECT_NE(capture.lines().back().text.find(c.reason), std::string::npos)
            << capture.lines().back().text;
        // The rebuilt mesh replaced the bad file.
        capture.clear();
        ASSERT_TRUE(level.nav->build(settings));
        EXPECT_TRUE(level.nav->loaded_from_cache());
        EXPECT_EQ(capture.errors(), 0);
        NavMeshAgent& a = level.agent({0, 0, -8});
        EXPECT_TRUE(a.set_destination({0, 0, 8}));
    }
}

}  // namespace
}  // namespace viza
