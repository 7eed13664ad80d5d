#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_effect.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/tween.h"
#include "game/effects/activation_trigger.h"
#include "game/effects/animator_parameter_setter.h"
#include "game/effects/look_at_target.h"
#include "game/effects/self_removing_effect.h"
#include "game/effects/tween_duration_setter.h"
#include "game/game_types.h"
#include "tests/support/real_game.h"
#include "tests/support/temp_folder.h"

namespace viza {
namespace {

// The engine has to be declared before the log: members are initialised in order of declaration,
// and the capture is built from the engine's log.
struct EffectsEngine {
    EffectsEngine() : log(engine.log()) { register_game_types(TypeRegistry::global()); }
    StandardEngine engine;  // frames of 1/60 s
    LogCapture log;

    // Frames until `go` is gone (destroyed at a frame's end), at most `limit`.
    int frames_until_gone(const Ref<GameObject>& go, int limit = 100000) {
        // An object that is already gone gives 0. One that never goes gives the limit, so a test
        // fails with a wrong number instead of hanging.
        int frames = 0;
        while (go && frames < limit) {
            engine.frame();
            ++frames;
        }
        return frames;
    }
};

// --- self-removing effects -------------------------------------------------------------------

TEST(SelfRemovingEffect, GoesWhenItsParticleEffectHasPlayed) {
    EffectsEngine t;
    GameObject& slash = t.engine.create_object("Slash");
    slash.add_component<ParticleEffect>().duration = 0.5f;
    slash.add_component<SelfRemovingEffect>();  // its own lifetime (2 s) does not count
    // The plain reference must not be used once the object is destroyed, so the wait goes through
    // a Ref.
    const Ref<GameObject> ref = &slash;
    // The default lifetime of 2 s would have taken 120 frames.
    EXPECT_EQ(t.frames_until_gone(ref), 30);  // 0.5 s of 1/60 s frames
    EXPECT_EQ(t.log.errors(), 0);
}

TEST(SelfRemovingEffect, WithoutAParticleEffectItsLifetimeCountsAndPauseStopsTheClock) {
    EffectsEngine t;
    GameObject& fx = t.engine.create_object("Fx");
    // A particle effect on an inactive child does not count.
    GameObject& child = t.engine.create_object("Sparks", &fx.transform());
    // If this counted, the object would be gone after 6 frames.
    child.add_component<ParticleEffect>().duration = 0.1f;
    child.set_active(false);
    auto& remover = fx.add_component<SelfRemovingEffect>();
    const Ref<GameObject> ref = &fx;
    // One of the two seconds passes before the pause.
    t.engine.run_frames(60);
    EXPECT_FLOAT_EQ(remover.duration(), 2.0f);
    t.engine.time().set_time_scale(0);
    t.engine.run_frames(600);  // ten paused seconds
    EXPECT_TRUE(ref);
    t.engine.time().set_time_scale(1);
    // The 600 paused frames used up nothing: the second that was left still takes its full 60
    // frames.
    EXPECT_EQ(t.frames_until_gone(ref), 60);
}

TEST(SelfRemovingEffect, AnUnusableDurationGoesAfterOneFrameWithAnError) {
    struct Case {
        const char* name;
        bool particles;
        float seconds;
    };
    // The last two cases put the bad value on the particle effect, the others on the component's
    // own lifetime.
    const Case cases[] = {
        {"zero lifetime", false, 0.0f},         {"negative lifetime", false, -1.0f},
        {"NaN lifetime", false, NAN},           {"infinite lifetime", false, INFINITY},
        {"zero particle duration", true, 0.0f}, {"NaN particle duration", true, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectsEngine t;
        GameObject& fx = t.engine.create_object("Fx");
        if (c.particles) {
            fx.add_component<ParticleEffect>().duration = c.seconds;
        }
        // In the particle cases the lifetime is a usable 5 s, so removal after one frame shows
        // that it is not used as a fallback for a bad particle duration.
        fx.add_component<SelfRemovingEffect>().lifetime = c.particles ? 5.0f : c.seconds;
        const Ref<GameObject> ref = &fx;
        // A plain check for elapsed time reaching the duration would never be true for NaN or
        // infinity, and the object would stay for good.
        EXPECT_EQ(t.frames_until_gone(ref), 1);
        EXPECT_EQ(t.log.errors(), 1);
        EXPECT_TRUE(t.log.contains_part("SelfRemovingEffect on \"Fx\""));
    }
}

TEST(SelfRemovingEffect, AThousandCopiesOfAPrefabAllGoAgain) {
    EffectsEngine t;
    test::TempFolder dir{"effects"};
    // The root's effect lasts 0.25 s, or 15 frames, and the child's 5 s. The copy must go by the
    // root's own effect and take the child along.
    dir.write("yard.json", R"({"prefabs": {"Hit": {
        "components": [{"type": "ParticleEffect", "duration": 0.25}, {"type": "SelfRemovingEffect"}],
        "children": [{"name": "Glow", "components": [{"type": "ParticleEffect", "duration": 5}]}]}},
      "objects": [{"name": "Ground"}]})");
    ASSERT_TRUE(SceneManager::of(t.engine).load_file_now(dir.path() / "yard.json"));
    GameObject* prefab = SceneManager::of(t.engine).prefab("Hit");
    ASSERT_TRUE(prefab);
    std::vector<Ref<GameObject>> copies;
    for (int i = 0; i < 1000; ++i) {
        GameObject* copy = t.engine.instantiate(*prefab, {float(i), 0, 0}, math::identity());
        ASSERT_TRUE(copy);
        copies.emplace_back(copy);
        // Ten copies are made before each frame, so 1000 copies take 100 frames and the early ones
        // disappear while later ones are still being made.
        if (i % 10 == 9) {
            t.engine.frame();  // spawned over a hundred frames
        }
    }
    const auto objects = [&t] {
        int n = 0;
        t.engine.for_each_object([&n](GameObject&) { ++n; });
        return n;
    };
    // About 15 batches of ten copies are alive at a time, which comes to nearly 300 objects with
    // their children.
    EXPECT_GT(objects(), 200);  // the last quarter second of copies, two objects each
    // The last batch needs 15 frames; the sixteenth is a margin.
    t.engine.run_frames(16);    // the last ones spawned live a quarter second
    for (const auto& c : copies) {
        EXPECT_FALSE(c);
    }
    EXPECT_EQ(objects(), 1);  // the ground; the prefab was never in the scene
    EXPECT_EQ(SceneManager::of(t.engine).prefab("Hit"), prefab);
    EXPECT_EQ(t.log.errors(), 0);
}

TEST(SelfRemovingEffect, EveryEffectTheShippedScenesSpawnRemovesItself) {
    StandardEngine engine(test::real_game_config());
    for (const char* scene : {"MainScene"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(SceneManager::of(engine).load_now(scene));
        int effects = 0;
        engine.for_each_object([&](GameObject& go) {
            for (const auto& c : go.components()) {
                const TypeInfoBase* info = c->type_info();
                for (const FieldInfo& f : info ? info->fields : std::vector<FieldInfo>{}) {
                    if (!f.name.starts_with("effectToPlay")) {
                        continue;
                    }
                    const Json ref = f.write(*c);
                    SCOPED_TRACE(object_path(go) + " " + f.name + " " + ref.dump());
                    ASSERT_TRUE(ref.is_string());
                    // A prefab, or a template parked in the scene.
                    const std::string path = ref.get<std::string>();
                    GameObject* effect = SceneManager::of(engine).prefab(path);
                    effect = effect ? effect : engine.find_path(path);
                    ASSERT_TRUE(effect);
                    EXPECT_TRUE(effect->get_component<SelfRemovingEffect>());
                    ++effects;
                }
            }
        });
        EXPECT_GT(effects, 0);
    }
}

// --- look-at ---------------------------------------------------------------------------------

TEST(LookAtTarget, FacesItsTargetAfterEverythingMoved) {
    EffectsEngine t;
    GameObject& head = t.engine.create_object("Head");
    GameObject& player = t.engine.create_object("Player");
    // The head is at the origin, so the target's position is also the direction to look in.
    player.transform().set_position({3, 4, 3});
    auto& look = head.add_component<LookAtTarget>();
    look.target = &player;
    t.engine.frame();
    EXPECT_TRUE(math::approx(head.transform().forward(), glm::normalize(Vec3(3, 4, 3)), 1e-4f));
    // Level drops the height difference: (3, 4, 3) becomes (3, 0, 3), which normalises to the same
    // direction as (1, 0, 1).
    look.level = true;
    t.engine.frame();
    EXPECT_TRUE(math::approx(head.transform().forward(), glm::normalize(Vec3(1, 0, 1)), 1e-4f));
    // No target, or one in the same place: the rotation stays.
    player.transform().set_position({0, 0, 0});
    // The target now stands where the head is, which leaves no direction to turn to.
    t.engine.frame();
    look.target = nullptr;
    t.engine.frame();
    EXPECT_TRUE(math::approx(head.transform().forward(), glm::normalize(Vec3(1, 0, 1)), 1e-4f));
    EXPECT_EQ(t.log.errors(), 0);
}

// --- activation trigger ----------------------------------------------------------------------

TEST(ActivationTrigger, ThePlayerShowsAndHidesItsTarget) {
    EffectsEngine t;
    GameObject& sign = t.engine.create_object("Sign");
    sign.set_active(false);
    GameObject& zone = t.engine.create_object("Zone");
    auto& volume = zone.add_component<BoxCollider>();
    // The box reaches 1 unit from its centre on each side. A sphere of radius 0.3 is inside it at
    // x = 0.5 and far outside at x = 10.
    volume.size = {2, 2, 2};
    volume.trigger = true;
    auto& trigger = zone.add_component<ActivationTrigger>();
    trigger.target = &sign;
    // Makes leaving the volume undo the change, which the last move of the player checks.
    trigger.revertOnExit = true;

    GameObject& student = t.engine.create_object("Student");
    student.set_tag("NPC");
    // The student stands in the middle of the zone, so only its tag can keep the sign hidden.
    student.transform().set_position({0, 0, 0});
    student.add_component<SphereCollider>().radius = 0.3f;
    t.engine.run_frames(5);
    EXPECT_FALSE(sign.active_self());  // not the tag it waits for

    GameObject& player = t.engine.create_object("Player");
    player.set_tag("Player");
    player.transform().set_position({10, 0, 0});
    player.add_component<SphereCollider>().radius = 0.3f;
    t.engine.run_frames(5);
    EXPECT_FALSE(sign.active_self());
    player.transform().set_position({0.5f, 0, 0});
    t.engine.run_frames(5);
    EXPECT_TRUE(sign.active_self());
    player.transform().set_position({10, 0, 0});
    t.engine.run_frames(5);
    EXPECT_FALSE(sign.active_self());
    EXPECT_EQ(t.log.errors(), 0);

    // A second trigger on the same zone. Its error comes on the next frame, before anything has to
    // enter the volume.
    zone.add_component<ActivationTrigger>();  // without a target
    t.engine.frame();
    EXPECT_EQ(t.log.errors(), 1);
    EXPECT_TRUE(t.log.contains_part("no target to show or hide"));
}

// --- animation parameters --------------------------------------------------------------------

TEST(AnimatorParameterSetter, SetsEachKindOnStartAndWhenCalled) {
    EffectsEngine t;
    GameObject& door = t.engine.create_object("Door");
    auto& anim = door.add_component<Animator>();
    anim.add_parameter("Speed", ParamKind::floating);
    anim.add_parameter("Count", ParamKind::integer);
    anim.add_parameter("Open", ParamKind::boolean);
    anim.add_parameter("Knock", ParamKind::trigger);
    // The explicit auto& return type hands back the component itself. Plain auto would return a
    // copy, and the later change to onStart would miss the one on the door.
    const auto setter = [&](const char* parameter, const char* kind, float value) -> auto& {
        auto& s = door.add_component<AnimatorParameterSetter>();
        s.parameter = parameter;
        s.kind = kind;
        s.value = value;
        return s;
    };
    setter("Speed", "float", 2.5f);
    setter("Count", "int", 3.0f);
    setter("Open", "bool", 1.0f);
    auto& knock = setter("Knock", "trigger", 0);
    // Keeps this setter quiet on the first frame, so the trigger count shows the difference
    // between starting and being called.
    knock.onStart = false;
    t.engine.frame();
    EXPECT_FLOAT_EQ(anim.get_float("Speed"), 2.5f);
    EXPECT_EQ(anim.get_integer("Count"), 3);
    EXPECT_TRUE(anim.get_bool("Open"));
    EXPECT_EQ(anim.trigger_set_count("Knock"), 0);
    // Returns 4 because all four setters receive the message, including the one that skipped its
    // start. The other three set the same values again.
    EXPECT_EQ(t.engine.send_message(door, "Apply"), 4);  // every setter on the object
    EXPECT_EQ(anim.trigger_set_count("Knock"), 1);
    EXPECT_EQ(t.log.errors(), 0);

    // Another object's controller, named in the scene data.
    GameObject& button = t.engine.create_object("Button");
    auto& remote = button.add_component<AnimatorParameterSetter>();
    remote.animator = &anim;
    remote.parameter = "Open";
    remote.kind = "bool";
    // A boolean takes 0 as false. Open was true until now, so the change must have come from this
    // setter on another object.
    remote.value = 0;
    t.engine.frame();
    EXPECT_FALSE(anim.get_bool("Open"));

    // From here each Apply has exactly one thing wrong: an unknown kind, no controller, then NaN
    // for an integer. Each must add one error, three in all.
    remote.kind = "colour";
    remote.Apply();
    remote.animator = nullptr;  // and none on its own object
    remote.kind = "bool";
    remote.Apply();
    remote.animator = &anim;
    remote.kind = "int";
    // NaN has no integer value, so converting it would be undefined behaviour in C++.
    remote.value = NAN;
    remote.Apply();
    EXPECT_EQ(t.log.errors(), 3);
    EXPECT_TRUE(t.log.contains_part("kind \"colour\" is none of"));
    EXPECT_TRUE(t.log.contains_part("no animation controller to set \"Open\""));
}

// --- tween durations -------------------------------------------------------------------------

TEST(TweenDurationSetter, TweensTakeTheDurationBeforeTheyPlay) {
    EffectsEngine t;
    GameObject& panel = t.engine.create_object("Panel");
    panel.set_active(false);  // built first, woken together as a scene would be
    auto& fade = panel.add_component<UIAlphaTween>();
    fade.set_play_on_start(true);
    GameObject& badge = t.engine.create_object("Badge", &panel.transform());
    auto& grow = badge.add_component<UIScaleTween>();
    auto& setter = panel.add_component<TweenDurationSetter>();
    setter.duration = 0.25f;
    // Wakes both components together. The tween was added before the setter and plays on start,
    // yet it must have the new duration already, with no frame run in between.
    panel.set_active(true);
    EXPECT_FLOAT_EQ(fade.duration(), 0.25f);
    EXPECT_FLOAT_EQ(grow.duration(), 1.0f);  // a child's tween only with includeChildren

    // Changing the fields of a setter that is already awake does nothing by itself; Apply passes
    // them on.
    setter.includeChildren = true;
    setter.duration = 0.5f;
    t.engine.send_message(panel, "Apply");
    EXPECT_FLOAT_EQ(fade.duration(), 0.5f);
    EXPECT_FLOAT_EQ(grow.duration(), 0.5f);

    // A negative duration is refused with one error, and the tweens keep the 0.5 s they had.
    setter.duration = -1;
    setter.Apply();
    EXPECT_FLOAT_EQ(grow.duration(), 0.5f);
    EXPECT_EQ(t.log.errors(), 1);
}

}  // namespace
}  // namespace viza
