#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"

namespace viza {
namespace {

// Writes every trigger report its object gets as "<step> <phase> <other object>".
class TriggerLog : public Behaviour {
public:
    std::vector<std::string>* out = nullptr;

protected:
    void on_trigger_enter(Collider& other) override { put("enter", other); }
    void on_trigger_stay(Collider& other) override { put("stay", other); }
    void on_trigger_exit(Collider& other) override { put("exit", other); }

private:
    void put(const char* phase, Collider& other) {
        out->push_back(std::to_string(engine().time().fixed_step_count()) + " " + phase + " " +
                       other.game_object().name());
    }
};

// Runs frames until exactly one more physics step has run.
void step(Engine& engine) {
    const auto before = engine.time().fixed_step_count();
    while (engine.time().fixed_step_count() == before) {
        engine.frame();
    }
}

GameObject& box(Engine& engine, const std::string& name, Vec3 position, Vec3 size,
                bool is_static = true) {
    GameObject& go = engine.create_object(name);
    go.transform().set_position(position);
    auto& c = go.add_component<BoxCollider>();
    c.size = size;
    c.is_static = is_static;
    return go;
}

// --- trigger semantics ----------------------------------------------------------------------

struct TriggerScene {
    StandardEngine engine;
    std::vector<std::string> volume_log, mover_log;
    GameObject* volume = nullptr;
    GameObject* mover = nullptr;
    SphereCollider* mover_collider = nullptr;

    TriggerScene() {
        volume = &engine.create_object("Volume");
        auto& v = volume->add_component<BoxCollider>();
        v.size = {2, 2, 2};
        v.trigger = true;
        volume->add_component<TriggerLog>().out = &volume_log;
        mover = &engine.create_object("Mover");
        mover->transform().set_position({0, 0, 0});
        mover_collider = &mover->add_component<SphereCollider>();
        mover_collider->radius = 0.5f;
        mover->add_component<TriggerLog>().out = &mover_log;
    }
    void move(Vec3 p) { mover->transform().set_position(p); }
};

struct TriggerCase {
    const char* name;
    // Run before physics step i + 1 (steps are numbered from 1).
    std::vector<std::function<void(TriggerScene&)>> before_step;
    std::vector<std::string> expected;  // what the volume hears; the mover hears the mirror
};

const auto nothing = [](TriggerScene&) {};

TEST(TriggerTest, ReportsFollowTheCaseTable) {
    const std::vector<TriggerCase> cases = {
        {"enter once then stay every step",
         {nothing, nothing, nothing},
         {"1 enter Mover", "2 stay Mover", "3 stay Mover"}},
        {"exit once when it leaves",
         {nothing,
          [](TriggerScene& s) {
              s.move({5, 0, 0});
          },
          nothing},
         {"1 enter Mover", "2 exit Mover"}},
        {"enter only when it arrives",
         {[](TriggerScene& s) {
              s.move({5, 0, 0});
          },
          [](TriggerScene& s) {
              s.move({1.2f, 0, 0});
          },
          nothing},
         {"2 enter Mover", "3 stay Mover"}},
        {"switched off inside: no exit",
         {nothing, [](TriggerScene& s) { s.mover_collider->set_enabled(false); }, nothing},
         {"1 enter Mover"}},
        {"switched on again: a fresh enter",
         {nothing, [](TriggerScene& s) { s.mover_collider->set_enabled(false); },
          [](TriggerScene& s) { s.mover_collider->set_enabled(true); }, nothing},
         {"1 enter Mover", "3 enter Mover", "4 stay Mover"}},
        {"deactivated inside: no exit; reactivated: a fresh enter",
         {nothing, [](TriggerScene& s) { s.mover->set_active(false); },
          [](TriggerScene& s) { s.mover->set_active(true); }},
         {"1 enter Mover", "3 enter Mover"}},
        {"destroyed inside: nothing afterwards",
         {nothing, [](TriggerScene& s) { s.engine.destroy(s.mover); }, nothing},
         {"1 enter Mover"}},
        // The volume's own changes, the mover standing still off its rounded corner, where their
        // bounds meet: its shape is measured anew.
        {"the volume moves off the mover: exit",
         {[](TriggerScene& s) {
              s.move({1.3f, 1.3f, 0});
          },
          [](TriggerScene& s) {
              s.volume->transform().set_position({-0.048f, -0.048f, 0});
          }},
         {"1 enter Mover", "2 exit Mover"}},
        {"the volume grows round the mover: enter",
         {[](TriggerScene& s) {
              s.move({1.348f, 1.348f, 0});
          },
          [](TriggerScene& s) {
              s.volume->get_component<BoxCollider>()->size = {2.2f, 2.2f, 2.2f};
              s.volume->transform().set_position({0, 0, 0});  // a watched shape is read then
          },
          nothing},
         {"2 enter Mover", "3 stay Mover"}},
        {"volume switched off: neither side hears an exit",
         {nothing,
          [](TriggerScene& s) { s.volume->get_component<BoxCollider>()->set_enabled(false); }},
         {"1 enter Mover"}},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerScene s;
        for (const auto& action : c.before_step) {
            action(s);
            step(s.engine);
        }
        EXPECT_EQ(s.volume_log, c.expected);
        std::vector<std::string> mirrored;
        for (std::string line : c.expected) {
            mirrored.push_back(line.replace(line.rfind("Mover"), 5, "Volume"));
        }
        EXPECT_EQ(s.mover_log, mirrored);
        if (std::string(c.name).starts_with("destroyed")) {
            EXPECT_EQ(PhysicsWorld::of(s.engine).trigger_pair_count(), 0);
        }
    }
}

TEST(TriggerTest, LevelGeometryAndSameObjectMakeNoPairs) {
    StandardEngine engine;
    std::vector<std::string> log;
    GameObject& floor = box(engine, "Floor", {0, -0.5f, 0}, {10, 1, 10});
    floor.add_component<TriggerLog>().out = &log;
    GameObject& zone = engine.create_object("Zone");
    auto& z = zone.add_component<BoxCollider>();
    z.size = {4, 4, 4};
    z.trigger = true;
    zone.add_component<SphereCollider>().radius = 0.5f;  // a solid part of the same object
    zone.add_component<TriggerLog>().out = &log;
    step(engine);
    step(engine);
    EXPECT_TRUE(log.empty());
}

TEST(TriggerTest, ADestroyInsideACallbackSilencesTheRest) {
    // The volume destroys whatever enters it; the mover hears nothing after that in the step.
    struct Killer : Behaviour {
        void on_trigger_enter(Collider& other) override { engine().destroy(&other.game_object()); }
    };
    TriggerScene s;
    s.volume->add_component<Killer>();
    step(s.engine);
    step(s.engine);
    EXPECT_EQ(s.volume_log, std::vector<std::string>{"1 enter Mover"});
    EXPECT_LE(s.mover_log.size(), 1u);
    EXPECT_EQ(PhysicsWorld::of(s.engine).trigger_pair_count(), 0);
}

// A trigger box at the origin whose reports go to `log`.
void trigger_box(Engine& engine, const std::string& name, Vec3 size,
                 std::vector<std::string>& log) {
    GameObject& go = engine.create_object(name);
    auto& c = go.add_component<BoxCollider>();
    c.size = size;
    c.trigger = true;
    go.add_component<TriggerLog>().out = &log;
}

// Trigger pairs are decided by the shapes themselves, as Bullet sees them: spheres and capsules
// exactly, boxes with their corners rounded by Bullet's 4 cm collision margin.
struct OverlapCase {
    const char* name;
    std::function<void(GameObject&)> make_other;
    Vec3 other_at;
    Vec3 other_euler;  // degrees
    bool overlaps;
};

TEST(TriggerTest, OverlapIsDecidedByTheShapes) {
    const auto sphere = [](float r) {
        return [r](GameObject& go) { go.add_component<SphereCollider>().radius = r; };
    };
    const auto capsule = [](float r, float h, int axis) {
        return [=](GameObject& go) {
            auto& c = go.add_component<CapsuleCollider>();
            c.radius = r;
            c.height = h;
            c.direction = axis;
        };
    };
    const auto cube = [](Vec3 size) {
        return [size](GameObject& go) { go.add_component<BoxCollider>().size = size; };
    };
    // The trigger is a 2 m box at the origin.
    const std::vector<OverlapCase> cases = {
        {"sphere deep inside", sphere(0.3f), {0.2f, 0, 0.1f}, {}, true},
        {"sphere through a face", sphere(0.5f), {1.45f, 0, 0}, {}, true},
        {"sphere clear of a face", sphere(0.5f), {1.55f, 0, 0}, {}, false},
        {"sphere off a rounded corner", sphere(0.5f), {1.348f, 1.348f, 0}, {}, false},
        {"sphere on a corner", sphere(0.5f), {1.3f, 1.3f, 0}, {}, true},
        {"capsule along x reaching in", capsule(0.25f, 2, 0), {1.95f, 0, 0}, {}, true},
        {"capsule standing beside", capsule(0.25f, 2, 1), {1.3f, 0, 0}, {}, false},
        {"capsule tipped over onto it", capsule(0.25f, 3, 1), {1.9f, 0, 0}, {0, 0, 90}, true},
        {"box turned 45 degrees, corner in", cube({1, 1, 1}), {1.65f, 0, 0}, {0, 45, 0}, true},
        {"box turned 45 degrees, corner out", cube({1, 1, 1}), {1.75f, 0, 0}, {0, 45, 0}, false},
        {"box swallowed whole", cube({0.5f, 0.5f, 0.5f}), {0, 0, 0}, {30, 20, 10}, true},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        StandardEngine engine;
        std::vector<std::string> log;
        trigger_box(engine, "Volume", {2, 2, 2}, log);
        GameObject& other = engine.create_object("Other");
        other.transform().set_position(c.other_at);
        other.transform().set_euler_angles(c.other_euler);
        c.make_other(other);
        step(engine);
        EXPECT_EQ(log, c.overlaps ? std::vector<std::string>{"1 enter Other"}
                                  : std::vector<std::string>{});
    }
}

TEST(TriggerTest, ReportsOfOneStepComeInTheOrderTheCollidersWereSwitchedOn) {
    StandardEngine engine;
    std::vector<std::string> log;
    trigger_box(engine, "Zone", {4, 4, 4}, log);
    std::vector<GameObject*> walkers;
    for (const char* name : {"C", "A", "B"}) {
        GameObject& w = engine.create_object(name);
        w.transform().set_position({10, 0, 0});
        w.add_component<SphereCollider>().radius = 0.3f;
        walkers.push_back(&w);
    }
    step(engine);
    // All three arrive in the same step, the last one switched on placed first.
    walkers[2]->transform().set_position({-1, 0, 0});
    walkers[0]->transform().set_position({1, 0, 0});
    walkers[1]->transform().set_position({0, 0, 1});
    step(engine);
    for (GameObject* w : walkers) {
        w->transform().set_position({10, 0, 0});
    }
    step(engine);
    EXPECT_EQ(log, (std::vector<std::string>{"2 enter C", "2 enter A", "2 enter B", "3 exit C",
                                             "3 exit A", "3 exit B"}));
}

// Writes every report into one list shared by all, as "<phase> <self> <other>".
class SharedTriggerLog : public Behaviour {
public:
    std::vector<std::string>* out = nullptr;

protected:
    void on_trigger_enter(Collider& other) override { put("enter", other); }
    void on_trigger_stay(Collider& other) override { put("stay", other); }
    void on_trigger_exit(Collider& other) override { put("exit", other); }

private:
    void put(const char* phase, Collider& other) {
        out->push_back(std::string(phase) + " " + game_object().name() + " " +
                       other.game_object().name());
    }
};

// A crowd of trigger balls, a few solid ones and one large trigger, moved at random: steps where
// nearly all of them walk, steps where a few do, colliders switched off and on again. Each step's
// reports are those a plain model gives (every pair with a trigger whose balls overlap, in the
// order the two were switched on; enters and stays, then exits; a switched-off side loses its
// pairs without an exit and starts afresh), whichever way the world searched that step.
TEST(TriggerTest, ACrowdsReportsAreThoseOfEveryOverlappingPair) {
    StandardEngine engine;
    std::vector<std::string> log;
    struct Ball {
        GameObject* go;
        SphereCollider* collider;
        float radius;
        bool trigger;
        bool on = true;
        int order = 0;  // when it was last switched on
    };
    std::vector<Ball> balls;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-8, 8), size(0.2f, 1.5f);
    const auto distance = [](const Ball& a, const Ball& b) {
        const Vec3 d = a.go->transform().position() - b.go->transform().position();
        return std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                         static_cast<double>(d.z) * d.z);
    };
    // Somewhere no other ball just touches (within a millimetre either way).
    const auto place = [&](std::size_t i) {
        for (;;) {
            balls[i].go->transform().set_position({coord(rng), coord(rng) / 5, coord(rng)});
            bool clear = true;
            for (std::size_t j = 0; j < balls.size(); ++j) {
                clear = clear && (j == i || std::fabs(distance(balls[i], balls[j]) -
                                                      balls[i].radius - balls[j].radius) > 1e-3);
            }
            if (clear) {
                return;
            }
        }
    };
    int switched_on = 0;
    for (int i = 0; i < 76; ++i) {
        const bool trigger = i < 60 || i == 75;
        GameObject& go = engine.create_object((trigger ? "T" : "S") + std::to_string(i));
        auto& c = go.add_component<SphereCollider>();
        c.radius = i == 75 ? 3.0f : size(rng);  // the last one reaches over several cells
        c.trigger = trigger;
        go.add_component<SharedTriggerLog>().out = &log;
        balls.push_back({&go, &c, c.radius, trigger, true, switched_on++});
        place(balls.size() - 1);
    }
    std::map<std::pair<int, int>, std::pair<std::size_t, std::size_t>> last;  // by orders
    int stays = 0, enters = 0, exits = 0;
    for (int round = 0; round < 60; ++round) {
        const int kind = round % 4;
        for (std::size_t i = 0; i < balls.size(); ++i) {
            if (kind == 0 && rng() % 4 != 0) {
                place(i);  // nearly everyone walks
            } else if (kind == 1 && rng() % 12 == 0) {
                place(i);  // a few do
            } else if (kind == 2 && rng() % 10 == 0) {
                balls[i].on = !balls[i].on;  // some leave, some come back
                balls[i].collider->set_enabled(balls[i].on);
                if (balls[i].on) {
                    balls[i].order = switched_on++;
                    place(i);
                }
            }
        }
        log.clear();
        step(engine);
        std::map<std::pair<int, int>, std::pair<std::size_t, std::size_t>> now;
        for (std::size_t i = 0; i < balls.size(); ++i) {
            for (std::size_t j = 0; j < balls.size(); ++j) {
                const Ball &a = balls[i], &b = balls[j];
                if (a.order < b.order && a.on && b.on && (a.trigger || b.trigger) &&
                    distance(a, b) <= a.radius + b.radius) {
                    now[{a.order, b.order}] = {i, j};
                }
            }
        }
        std::vector<std::string> want;
        const auto both = [&](const char* phase, std::pair<std::size_t, std::size_t> p) {
            const std::string a = balls[p.first].go->name(), b = balls[p.second].go->name();
            want.push_back(std::string(phase) + " " + a + " " + b);
            want.push_back(std::string(phase) + " " + b + " " + a);
        };
        for (const auto& [key, pair] : now) {
            const bool stay = last.contains(key);
            stays += stay ? 1 : 0;
            enters += stay ? 0 : 1;
            both(stay ? "stay" : "enter", pair);
        }
        for (const auto& [key, pair] : last) {
            if (!now.contains(key) && balls[pair.first].on && balls[pair.second].on &&
                balls[pair.first].order == key.first && balls[pair.second].order == key.second) {
                ++exits;
                both("exit", pair);
            }
        }
        ASSERT_EQ(log, want) << "round " << round;
        last = now;
    }
    // Every kind of report was checked, many times.
    EXPECT_GT(enters, 100);
    EXPECT_GT(stays, 100);
    EXPECT_GT(exits, 100);
}

TEST(ColliderTest, CollidersThatStayPutCostNoSync) {
    StandardEngine engine;
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 50; ++i) {
        GameObject& go = engine.create_object("Still");
        go.transform().set_position({static_cast<float>(i), 0, 0});
        go.add_component<SphereCollider>().radius = 0.3f;
        crowd.push_back(&go);
    }
    box(engine, "Floor", {0, -5.5f, 0}, {100, 1, 10});
    PhysicsWorld& w = PhysicsWorld::of(engine);
    step(engine);
    step(engine);
    EXPECT_EQ(w.colliders_moved_last_step(), 0);
    crowd[7]->transform().set_position({7, 0, 3});
    crowd[9]->transform().set_rotation(math::euler({0, 90, 0}));
    step(engine);
    EXPECT_EQ(w.colliders_moved_last_step(), 2);
    step(engine);
    EXPECT_EQ(w.colliders_moved_last_step(), 0);
    // Moved with a parent, or written back where it was: only a real move is synced.
    GameObject& group = engine.create_object("Group");
    crowd[11]->transform().set_parent(&group.transform());
    crowd[12]->transform().set_position(crowd[12]->transform().position());
    step(engine);
    EXPECT_EQ(w.colliders_moved_last_step(), 0);
    group.transform().set_position({0, 0, 0.5f});
    step(engine);
    EXPECT_EQ(w.colliders_moved_last_step(), 1);
    group.transform().set_position({0, 0, 0});
    step(engine);
    // A query sees the moved one where it is now.
    auto hit = w.ray_cast({7, 0, 10}, {0, 0, -1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->game_object().name(), "Still");
    EXPECT_NEAR(hit->distance, 6.7f, 1e-3f);
}

TEST(ColliderTest, AWalkerMovingInSmallStepsIsFoundWhereItIs) {
    // A solid ball walks 2 cm a step along x, through a trigger volume that straddles a border
    // of the grid's cells (x = 4), so it stays inside the room it was filed with for several
    // steps at a time, leaves it, and is filed again: the volume hears it from the first step it
    // touches to the last, and a ray finds it where it is at every step, never beside it.
    StandardEngine engine;
    std::vector<std::string> log;
    GameObject& zone = engine.create_object("Zone");
    zone.transform().set_position({4, 0, 0});
    auto& z = zone.add_component<BoxCollider>();
    z.size = {1, 2, 2};
    z.trigger = true;
    zone.add_component<TriggerLog>().out = &log;
    GameObject& walker = engine.create_object("Walker");
    walker.add_component<SphereCollider>().radius = 0.25f;
    PhysicsWorld& w = PhysicsWorld::of(engine);
    std::vector<std::string> want;
    bool inside = false;
    for (int i = 0; i <= 400; ++i) {
        const float x = 0.02f * static_cast<float>(i);
        walker.transform().set_position({x, 0, 0});
        step(engine);
        const auto n = std::to_string(engine.time().fixed_step_count());
        const bool meets = x >= 4 - 0.75f && x <= 4 + 0.75f;
        if (meets || inside) {
            want.push_back(n + (meets ? (inside ? " stay" : " enter") : " exit") + " Walker");
        }
        inside = meets;
        auto on = w.ray_cast({x, 5, 0}, {0, -1, 0}, 10);
        ASSERT_TRUE(on) << x;
        EXPECT_NEAR(on->distance, 4.75f, 1e-3f) << x;
        EXPECT_FALSE(w.ray_cast({x - 0.3f, 5, 0}, {0, -1, 0}, 10)) << x;
        EXPECT_FALSE(w.ray_cast({x + 0.3f, 5, 0}, {0, -1, 0}, 10)) << x;
    }
    EXPECT_EQ(log, want);
    EXPECT_EQ(std::count_if(want.begin(), want.end(),
                            [](const std::string& s) { return s.find("enter") != s.npos; }),
              1);
}

// Moves its object after the frame's physics steps and destroys it: the object is gone by the
// next step, its collider's name still on the physics' list of moved transforms.
class MoveAndVanish : public Behaviour {
protected:
    void late_update() override {
        transform().set_position({3, 0, 0});
        engine().destroy(&game_object());
    }
};

TEST(ColliderTest, AnObjectGoneWhileItsMoveIsListedLeavesNothingBehind) {
    StandardEngine engine;
    std::vector<std::string> log;
    trigger_box(engine, "Zone", {2, 2, 2}, log);
    GameObject& doomed = engine.create_object("Doomed");
    doomed.transform().set_position({0, 0, 5});
    doomed.add_component<SphereCollider>().radius = 0.3f;
    PhysicsWorld& w = PhysicsWorld::of(engine);
    step(engine);
    step(engine);
    doomed.add_component<MoveAndVanish>();
    step(engine);
    EXPECT_EQ(w.collider_count(), 1);  // the zone alone
    // A newcomer takes the freed place in the world and the same name the list still holds;
    // it is synced, paired and hit where it is, once.
    GameObject& next = engine.create_object("Next");
    next.transform().set_position({0, 0, 0.5f});
    next.add_component<SphereCollider>().radius = 0.3f;
    step(engine);
    step(engine);
    EXPECT_EQ(w.collider_count(), 2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("enter Next"), std::string::npos);
    EXPECT_NE(log[1].find("stay Next"), std::string::npos);
    next.transform().set_position({0, 0, 4});
    step(engine);
    EXPECT_EQ(w.colliders_moved_last_step(), 1);
    EXPECT_NE(log.back().find("exit Next"), std::string::npos);
    auto hit = w.ray_cast({0, 5, 4}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->game_object(), &next);
}

TEST(ColliderTest, CollidersKeepTheirPlaceWhenOthersLeave) {
    // Six balls in a row; a trigger volume around the last two. Switching balls in the middle
    // off moves the last ones into their places in the world; they must go on being the same
    // colliders there: moved, hit by casts and reported under their own names.
    StandardEngine engine;
    std::vector<std::string> log;
    std::vector<GameObject*> balls;
    for (int i = 0; i < 6; ++i) {
        GameObject& go = engine.create_object(std::string(1, static_cast<char>('A' + i)));
        go.transform().set_position({2.0f * static_cast<float>(i), 0, 0});
        go.add_component<SphereCollider>().radius = 0.5f;
        balls.push_back(&go);
    }
    GameObject& zone = engine.create_object("Zone");
    zone.transform().set_position({9, 0, 0});
    auto& z = zone.add_component<BoxCollider>();
    z.size = {4, 2, 2};
    z.trigger = true;
    zone.add_component<TriggerLog>().out = &log;
    PhysicsWorld& w = PhysicsWorld::of(engine);
    step(engine);
    EXPECT_EQ(log, (std::vector<std::string>{"1 enter E", "1 enter F"}));
    log.clear();

    balls[1]->get_component<SphereCollider>()->set_enabled(false);
    engine.destroy(balls[2]);
    step(engine);
    EXPECT_EQ(w.collider_count(), 5);
    EXPECT_EQ(w.colliders_moved_last_step(), 0);
    balls[5]->transform().set_position({5, 0, 6});  // F walks out of the zone
    step(engine);
    EXPECT_EQ(w.colliders_moved_last_step(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"2 stay E", "2 stay F", "3 stay E", "3 exit F"}));
    auto hit = w.ray_cast({5, 0, 10}, {0, 0, -1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->game_object().name(), "F");
    EXPECT_NEAR(hit->distance, 3.5f, 1e-3f);

    // B back on takes a freed place; it and the others are each where their objects are.
    log.clear();
    balls[1]->get_component<SphereCollider>()->set_enabled(true);
    balls[1]->transform().set_position({9, 0, 0});
    step(engine);
    EXPECT_EQ(log, (std::vector<std::string>{"4 stay E", "4 enter B"}));
    for (GameObject* go : {balls[0], balls[1], balls[3], balls[4], balls[5]}) {
        const Vec3 p = go->transform().position();
        auto down = w.ray_cast(p + Vec3(0, 5, 0), {0, -1, 0}, 10);
        ASSERT_TRUE(down) << go->name();
        EXPECT_EQ(down->collider->game_object().name(), go->name());
        EXPECT_NEAR(down->distance, 4.5f, 1e-3f) << go->name();
    }
}

// --- rigid bodies ---------------------------------------------------------------------------

// Drives its body at a set horizontal velocity, keeping what gravity does to it vertically.
class Driver : public Behaviour {
public:
    Vec3 wanted{0, 0, 0};

protected:
    void fixed_update() override {
        auto* rb = game_object().get_component<Rigidbody>();
        rb->set_velocity({wanted.x, rb->velocity().y, wanted.z});
    }
};

GameObject& player(Engine& engine, Vec3 at) {
    GameObject& go = engine.create_object("Player");
    go.transform().set_position(at);
    auto& cap = go.add_component<CapsuleCollider>();
    cap.radius = 0.5f;
    cap.height = 2.0f;
    auto& rb = go.add_component<Rigidbody>();
    rb.freeze_rotation_x = rb.freeze_rotation_y = rb.freeze_rotation_z = true;
    return go;
}

TEST(RigidbodyTest, PlayerSlidesAlongAWallAndStaysOnTheFloor) {
    StandardEngine engine;
    box(engine, "Floor", {0, -0.5f, 0}, {40, 1, 40});
    box(engine, "Wall", {2.5f, 1.5f, 0}, {1, 3, 40});
    GameObject& p = player(engine, {0, 1.0f, 0});
    p.add_component<Driver>().wanted = {2, 0, 2};
    engine.run_frames(120);  // two seconds
    const Vec3 at = p.transform().position();
    EXPECT_NEAR(at.x, 1.5f, 0.05f);  // against the wall's face at x = 2
    EXPECT_GT(at.z, 3.6f);           // slid along it at nearly full speed
    EXPECT_NEAR(at.y, 1.0f, 0.05f);  // on the floor
    EXPECT_LT(math::angle(p.transform().rotation(), Quat(1, 0, 0, 0)), 0.5f);  // frozen
}

TEST(RigidbodyTest, GravitySwitchAndTriggersNeverBlock) {
    StandardEngine engine;
    GameObject& zone = engine.create_object("Zone");
    zone.transform().set_position({0, 0, 0});
    auto& z = zone.add_component<BoxCollider>();
    z.size = {10, 1, 10};
    z.trigger = true;
    GameObject& falling = engine.create_object("Falling");
    falling.transform().set_position({0, 3, 0});
    falling.add_component<SphereCollider>();
    falling.add_component<Rigidbody>();
    GameObject& floating = engine.create_object("Floating");
    floating.transform().set_position({3, 3, 0});
    floating.add_component<SphereCollider>();
    floating.add_component<Rigidbody>().use_gravity = false;
    engine.run_frames(90);
    EXPECT_LT(falling.transform().position().y, -2.0f);  // fell through the trigger volume
    EXPECT_LT(falling.get_component<Rigidbody>()->velocity().y, -5.0f);
    EXPECT_NEAR(floating.transform().position().y, 3.0f, 1e-4f);
}

TEST(RigidbodyTest, VelocityIsReadAndWrittenWhole) {
    StandardEngine engine;
    GameObject& go = engine.create_object("Ball");
    go.add_component<SphereCollider>();
    auto& rb = go.add_component<Rigidbody>();
    rb.use_gravity = false;
    rb.set_velocity({1, 2, 3});
    EXPECT_EQ(rb.velocity(), Vec3(1, 2, 3));
    step(engine);
    EXPECT_TRUE(math::approx(rb.velocity(), {1, 2, 3}, 1e-4f));
    EXPECT_TRUE(math::approx(go.transform().position(), Vec3(1, 2, 3) * 0.02f, 1e-4f));
    // Moving the transform from outside teleports the body.
    go.transform().set_position({10, 0, 0});
    step(engine);
    EXPECT_TRUE(math::approx(go.transform().position(), Vec3(10.02f, 0.04f, 0.06f), 1e-4f));
}

TEST(RigidbodyTest, KinematicBodyFollowsItsTransformAndBlocks) {
    StandardEngine engine;
    GameObject& door = engine.create_object("Door");
    auto& c = door.add_component<BoxCollider>();
    c.size = {1, 4, 4};
    door.add_component<Rigidbody>().is_kinematic = true;
    GameObject& p = player(engine, {-3, 0, 0});
    p.get_component<Rigidbody>()->use_gravity = false;
    p.add_component<Driver>().wanted = {2, 0, 0};
    engine.run_frames(120);
    EXPECT_NEAR(p.transform().position().x, -1.0f, 0.05f);  // stopped by the door at x = -0.5
    door.transform().set_position({0, 10, 0});              // the door opens
    engine.run_frames(60);
    EXPECT_GT(p.transform().position().x, 0.5f);
}

TEST(RigidbodyTest, ASolidColliderWithoutABodyBlocksWhereverItIsMoved) {
    // A sliding door: a plain collider that scene code moves, far from the player at first.
    StandardEngine engine;
    GameObject& door = engine.create_object("Door");
    door.transform().set_position({40, 0, 0});
    door.add_component<BoxCollider>().size = {1, 4, 4};
    GameObject& p = player(engine, {-3, 0, 0});
    p.get_component<Rigidbody>()->use_gravity = false;
    p.add_component<Driver>().wanted = {2, 0, 0};
    engine.run_frames(10);
    door.transform().set_position({0, 0, 0});  // shut in front of her
    engine.run_frames(120);
    EXPECT_NEAR(p.transform().position().x, -1.0f, 0.05f);
    door.transform().set_position({0, 10, 0});
    engine.run_frames(60);
    EXPECT_GT(p.transform().position().x, 0.5f);
}

// --- queries --------------------------------------------------------------------------------

TEST(QueryTest, SphereCastHitsTheNearestObstacleSkippingLayerTwoAndTriggers) {
    StandardEngine engine;
    GameObject& ignored = box(engine, "Ignored", {0, 0, 3}, {2, 2, 1});
    ignored.set_layer(2);
    GameObject& zone = box(engine, "Zone", {0, 0, 4.5f}, {2, 2, 1}, false);
    zone.get_component<BoxCollider>()->trigger = true;
    box(engine, "Near", {0, 0, 6}, {2, 2, 1});
    box(engine, "Far", {0, 0, 9}, {2, 2, 1});
    step(engine);
    PhysicsWorld& w = PhysicsWorld::of(engine);

    auto hit = w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 2}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->game_object().name(), "Near");
    EXPECT_NEAR(hit->distance, 5.0f, 0.02f);  // face at z = 5.5, minus the radius
    EXPECT_NEAR(hit->point.z, 5.5f, 0.02f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 0.01f);

    auto with_triggers = w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 1}, 20, default_query_mask, true);
    ASSERT_TRUE(with_triggers);
    EXPECT_EQ(with_triggers->collider->game_object().name(), "Zone");
    auto all_layers = w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 1}, 20, ~0u);
    ASSERT_TRUE(all_layers);
    EXPECT_EQ(all_layers->collider->game_object().name(), "Ignored");

    EXPECT_FALSE(w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 1}, 4.0f));  // too short
    EXPECT_FALSE(w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, -1}, 20));   // nothing behind
    EXPECT_FALSE(w.sphere_cast({0, 0, 0}, -1.0f, {0, 0, 1}, 20));   // bad radius
    EXPECT_FALSE(w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 0}, 20));    // no direction
    EXPECT_FALSE(w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 1}, NAN));

    auto ray = w.ray_cast({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->collider->game_object().name(), "Near");
    EXPECT_NEAR(ray->distance, 5.5f, 1e-3f);
}

TEST(QueryTest, QueriesSeeCollidersMovedSinceTheLastStep) {
    StandardEngine engine;
    GameObject& target = box(engine, "Target", {0, 0, 5}, {2, 2, 1}, false);
    step(engine);
    target.transform().set_position({0, 0, 3});
    engine.frame();  // a new frame; no step needed
    auto hit = PhysicsWorld::of(engine).ray_cast({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
    engine.destroy(&target);
    EXPECT_FALSE(PhysicsWorld::of(engine).ray_cast({0, 0, 0}, {0, 0, 1}, 20));
}

// A cast that starts inside or on a collider goes through it: the camera's obstacle cast starts
// inside the player. Each target sits at (2, 1, 3); the cast runs along +x from a point given
// relative to the target, with a backstop wall behind it.
struct StartCase {
    const char* name;
    ShapeKind kind;
    Vec3 start;            // relative to the target's position
    const char* expected;  // the object hit
    float distance = -1;   // expected distance when the target is hit
};

GameObject& cast_target(Engine& engine, ShapeKind kind) {
    GameObject& go = engine.create_object("Target");
    go.transform().set_position({2, 1, 3});
    switch (kind) {
        case ShapeKind::sphere:
            go.add_component<SphereCollider>().radius = 1;
            break;
        case ShapeKind::capsule: {
            // Along z, turned to lie along x: its caps end at x = -1.5 and 1.5.
            go.transform().set_euler_angles({0, 90, 0});
            auto& c = go.add_component<CapsuleCollider>();
            c.radius = 0.5f;
            c.height = 3;
            c.direction = 2;
            break;
        }
        case ShapeKind::box:
            go.add_component<BoxCollider>().size = {2, 2, 2};
            break;
        case ShapeKind::mesh: {
            // A closed cube of triangles, edge 2: it has faces but no inside.
            auto& m = go.add_component<MeshCollider>();
            for (int i = 0; i < 8; ++i) {
                m.vertices.push_back(
                    {(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f});
            }
            m.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
            m.set_enabled(false);  // rebuilt with its triangles
            m.set_enabled(true);
            break;
        }
    }
    return go;
}

// Runs frames until one has run without a physics step.
void frame_without_step(Engine& engine) {
    for (;;) {
        const auto before = engine.time().fixed_step_count();
        engine.frame();
        if (engine.time().fixed_step_count() == before) {
            return;
        }
    }
}

// Between steps a query brings up to date only the colliders near it that moved, each query its
// own: a root object's collider (on the transforms' change list) and one under a parent (polled).
TEST(QueryTest, CastsBetweenStepsSeeWhatMovedNearThem) {
    StandardEngine engine;
    GameObject& a = box(engine, "A", {0, 0, 5}, {2, 2, 1}, false);
    GameObject& cart = engine.create_object("Cart");
    GameObject& b = box(engine, "B", {10, 0, 5}, {2, 2, 1}, false);
    b.transform().set_parent(&cart.transform());
    step(engine);
    step(engine);  // both settled: A watches its transform, B is polled
    frame_without_step(engine);
    PhysicsWorld& physics = PhysicsWorld::of(engine);
    a.transform().set_position({0, 0, 3});
    cart.transform().set_position({0, 0, -2});
    auto hit = physics.ray_cast({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
    hit = physics.sphere_cast({10, 0, 0}, 0.5f, {0, 0, 1}, 20);  // B moved with its cart
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 2.0f, 1e-3f);
    // Moved away: not met where it stood. Moved in from afar: met where it stands.
    a.transform().set_position({0, 0, 30});
    cart.transform().set_position({-10, 0, 3});
    hit = physics.ray_cast({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->game_object(), &b);
    EXPECT_NEAR(hit->distance, 7.5f, 1e-3f);
    b.transform().set_position({10, 0, 50});
    EXPECT_FALSE(physics.ray_cast({0, 0, 0}, {0, 0, 1}, 20));
}

TEST(QueryTest, CastsIgnoreCollidersTheyStartInOrOn) {
    const float r = 0.25f;  // the sphere casts' radius; rays have none
    const std::vector<StartCase> cases = {
        {"sphere centre", ShapeKind::sphere, {0, 0, 0}, "Backstop"},
        {"sphere off centre", ShapeKind::sphere, {0.4f, -0.3f, 0.2f}, "Backstop"},
        {"sphere surface", ShapeKind::sphere, {-1, 0, 0}, "Backstop"},
        {"sphere just outside", ShapeKind::sphere, {-1.01f, 0, 0}, "Target", 0.01f},
        {"capsule centre", ShapeKind::capsule, {0, 0, 0}, "Backstop"},
        {"capsule off centre", ShapeKind::capsule, {-1.2f, 0.1f, 0.2f}, "Backstop"},
        {"capsule surface", ShapeKind::capsule, {-1.5f, 0, 0}, "Backstop"},
        {"capsule side surface", ShapeKind::capsule, {0, 0.5f, 0}, "Backstop"},
        {"capsule just outside", ShapeKind::capsule, {-1.51f, 0, 0}, "Target", 0.01f},
        {"box centre", ShapeKind::box, {0, 0, 0}, "Backstop"},
        {"box off centre", ShapeKind::box, {0.9f, 0.9f, -0.9f}, "Backstop"},
        {"box surface", ShapeKind::box, {-1, 0.5f, 0}, "Backstop"},
        {"box corner", ShapeKind::box, {-1, 1, 1}, "Backstop"},
        {"box just outside", ShapeKind::box, {-1.01f, 0, 0}, "Target", 0.01f},
        // A mesh is only its faces: from the middle the far face is in the way, and only the
        // faces the start touches are ignored.
        {"mesh centre", ShapeKind::mesh, {0, 0, 0}, "Target", 1.0f},
        {"mesh surface", ShapeKind::mesh, {-1, 0, 0}, "Target", 2.0f},
        {"mesh just outside", ShapeKind::mesh, {-1.01f, 0, 0}, "Target", 0.01f},
    };
    for (const auto& c : cases) {
        for (const float radius : {0.0f, r}) {
            SCOPED_TRACE(std::string(c.name) + (radius > 0 ? " (sphere cast)" : " (ray)"));
            StandardEngine engine;
            box(engine, "Backstop", {12, 1, 3}, {1, 6, 6});
            GameObject& target = cast_target(engine, c.kind);
            step(engine);
            // The sphere cast's start stands back by its radius, so the sphere's surface is where
            // the ray's start is.
            const Vec3 start = target.transform().position() + c.start - Vec3(radius, 0, 0);
            auto hit = PhysicsWorld::of(engine).sphere_cast(start, radius, {1, 0, 0}, 30);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->collider->game_object().name(), c.expected);
            if (c.distance >= 0) {
                EXPECT_NEAR(hit->distance, c.distance, 2e-3f);
            } else {
                EXPECT_NEAR(hit->distance, 11.5f - start.x - radius, 2e-3f);
            }
        }
    }
}

// --- bodies and their children ---------------------------------------------------------------

TEST(RigidbodyTest, CollidersUnderABodyNeverPushItOrMeetEachOther) {
    StandardEngine engine;
    std::vector<std::string> log;
    // A weapon-like solid child overlapping its own body, and the same shape next to another body
    // as a separate object: only the second body gets pushed.
    GameObject& body = player(engine, {0, 0, 0});
    body.get_component<Rigidbody>()->use_gravity = false;
    body.add_component<TriggerLog>().out = &log;
    GameObject& weapon = engine.create_object("Weapon");
    weapon.transform().set_parent(&body.transform());
    weapon.transform().set_local_position({0.6f, 0, 0});
    weapon.add_component<SphereCollider>().radius = 0.4f;
    weapon.add_component<TriggerLog>().out = &log;
    GameObject& hand = engine.create_object("Hand");  // a grandchild trigger
    hand.transform().set_parent(&weapon.transform());
    hand.transform().set_local_position({0, 0, 0});
    auto& grip = hand.add_component<SphereCollider>();
    grip.radius = 0.5f;
    grip.trigger = true;
    hand.add_component<TriggerLog>().out = &log;

    GameObject& other = player(engine, {10, 0, 0});
    other.set_name("Other");
    other.get_component<Rigidbody>()->use_gravity = false;
    GameObject& loose = engine.create_object("Loose");
    loose.transform().set_position({10.6f, 0, 0});
    loose.add_component<SphereCollider>().radius = 0.4f;

    // A student-like trigger next to the weapon: the weapon's pair with it is reported.
    GameObject& student = engine.create_object("Student");
    student.transform().set_position({1.2f, 0, 0});
    auto& volume = student.add_component<SphereCollider>();
    volume.radius = 0.3f;
    volume.trigger = true;

    for (int i = 0; i < 30; ++i) {
        step(engine);
    }
    EXPECT_TRUE(math::approx(body.transform().position(), {0, 0, 0}, 1e-4f));
    EXPECT_LT(other.transform().position().x, 9.9f);  // shoved by the loose collider
    // The hierarchy's own colliders make no pairs; the weapon and the grip meet the student.
    for (const auto& line : log) {
        EXPECT_NE(line.find("Student"), std::string::npos) << line;
    }
    EXPECT_NE(std::find(log.begin(), log.end(), "1 enter Student"), log.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), "1 enter Student"), 2);  // weapon and grip

    // Taken out of the hierarchy, the weapon pushes the body like any collider.
    weapon.transform().set_parent(nullptr);
    for (int i = 0; i < 30; ++i) {
        step(engine);
    }
    EXPECT_LT(body.transform().position().x, -0.1f);
}

// --- bad input and scene data ----------------------------------------------------------------

TEST(ColliderTest, DegenerateSizesHaveADefinedResult) {
    StandardEngine engine;
    LogCapture capture(engine.log());
    GameObject& tiny = box(engine, "Flat", {0, 0, 0}, {4, 0, 4});  // a flat plate still blocks
    GameObject& bad = engine.create_object("Bad");
    bad.add_component<SphereCollider>().radius = NAN;
    step(engine);
    PhysicsWorld& w = PhysicsWorld::of(engine);
    auto hit = w.ray_cast({0, 2, 0}, {0, -1, 0}, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->game_object(), &tiny);
    EXPECT_EQ(capture.errors(), 1);
    EXPECT_TRUE(capture.contains_part("\"Bad\" stays out of the physics world"));
    // Fixing the size brings it in.
    bad.get_component<SphereCollider>()->radius = 1;
    bad.transform().set_position({10, 0, 0});
    step(engine);
    auto found = w.ray_cast({10, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->distance, 4.0f, 1e-3f);
}

TEST(ColliderTest, SceneFileLevelWithMeshFloor) {
    StandardEngine engine;
    LogCapture capture(engine.log());
    ASSERT_TRUE(SceneManager::of(engine).load_file_now(std::string(VIZA_SOURCE_DIR) +
                                                       "/tests/fixtures/physics_level.json"));
    EXPECT_EQ(capture.errors(), 1);  // the mesh with a bad index
    EXPECT_TRUE(capture.contains_part("index 7 is out of range"));
    engine.run_frames(120);
    GameObject* ball = engine.find("Ball");
    ASSERT_TRUE(ball);
    EXPECT_NEAR(ball->transform().position().y, 2.5f, 0.05f);  // resting on the raised mesh floor
    auto hit = PhysicsWorld::of(engine).sphere_cast({0, 10, 5}, 0.25f, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->game_object().name(), "MeshFloor");
    EXPECT_NEAR(hit->point.y, 2.0f, 0.02f);
}

}  // namespace
}  // namespace viza
