/*
 * Drives a particle burst by whole engine frames and reads back its clock, its liveness and its
 * particle positions. Values come first from scene JSON and then from fields set by hand. Frames
 * are the only source of time here, so the expected numbers follow from frame counts at 1/60 s.
 * Tests that need an engine make their own, so no clock or object carries over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene_loading.h"
#include "engine/core/type_registry.h"
#include "engine/render/particle_effect.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_file.h"
#include "engine/standard/standard_engine.h"

namespace viza {
namespace {

TEST(ParticleEffect, SceneDataDescribesTheBurst) {
    StandardEngine engine;
    const SceneDesc desc = parse_scene(R"({"scene": "S", "objects": [{"name": "Slash",
        "components": [{"type": "ParticleEffect", "duration": 0.75, "looping": true,
                        "count": 12, "color": [1, 0.5, 0], "size": 0.2, "speed": 3,
                        "lifetime": 0.4}]}]})",
                                       "s.json", TypeRegistry::global());
    const auto roots = build_scene(engine, desc);
    ASSERT_EQ(roots.size(), 1u);
    auto* fx = roots[0]->get_component<ParticleEffect>();
    ASSERT_TRUE(fx);
    EXPECT_FLOAT_EQ(fx->duration, 0.75f);
    EXPECT_TRUE(fx->looping);
    EXPECT_EQ(fx->count, 12);
    // The scene gives three colour numbers; the fourth component must come out as 1.
    EXPECT_EQ(fx->color, (Color{1, 0.5f, 0, 1}));
    EXPECT_FLOAT_EQ(fx->size, 0.2f);
    EXPECT_FLOAT_EQ(fx->speed, 3.0f);
    EXPECT_FLOAT_EQ(fx->lifetime, 0.4f);
    // The test puts the built root into no scene, so it hands it back here while the engine still
    // exists.
    SceneLoading(engine).discard_detached(*roots[0]);
}

TEST(ParticleEffect, BurstAgesInGameTimeAndLoops) {
    StandardEngine engine;  // 1/60 s frames
    GameObject& go = engine.create_object("Fx");
    go.transform().set_position({1, 2, 3});
    auto& fx = go.add_component<ParticleEffect>();
    fx.duration = 0.5f;
    fx.lifetime = 0.25f;
    // After 0.1 s a particle must be 2 * 0.1 = 0.2 away from the object.
    fx.speed = 2;
    engine.run_frames(6);  // 0.1 s
    EXPECT_NEAR(fx.elapsed(), 0.1, 1e-6);
    EXPECT_TRUE(fx.particles_alive());
    // Particles fly out from the object at `speed`.
    EXPECT_NEAR(glm::length(fx.particle_position(3) - Vec3(1, 2, 3)), 0.2f, 1e-4f);

    // At normal scale these 60 frames would add a full second and end the burst.
    engine.time().set_time_scale(0);
    engine.run_frames(60);
    EXPECT_NEAR(fx.elapsed(), 0.1, 1e-6);  // stands still while the game is paused
    engine.time().set_time_scale(1);

    engine.run_frames(12);  // 0.3 s: older than their lifetime
    EXPECT_FALSE(fx.particles_alive());
    engine.run_frames(18);  // 0.6 s: a plain effect has ended
    EXPECT_FALSE(fx.particles_alive());

    // 36 frames have counted, so 0.6 - 0.5 = 0.1 s into the cycle. The clock ran on past the end,
    // and the flag alone brings the particles back without a restart.
    fx.looping = true;  // the second cycle began at 0.5 s
    EXPECT_NEAR(fx.cycle_age(), 0.1, 1e-6);
    EXPECT_TRUE(fx.particles_alive());

    // Switched off and on: it plays from the start again.
    fx.set_enabled(false);
    EXPECT_FALSE(fx.particles_alive());
    // No frame runs before the next check, so enabling itself must reset the clock.
    fx.set_enabled(true);
    EXPECT_NEAR(fx.elapsed(), 0.0, 1e-9);
}

TEST(ParticleEffect, DirectionsAreUnitAndEvenlySpread) {
    for (int count : {1, 12, 40, 200}) {
        Vec3 sum{0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const Vec3 d = ParticleEffect::direction(i, count);
            EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
            sum += d;
        }
        // A single unit vector has a sum of length 1, so the balance check needs at least two.
        if (count > 1) {
            EXPECT_LT(glm::length(sum) / count, 0.1f) << count;  // no side is favoured
        }
    }
    // Valid indices run from 0 to count - 1; one past the end and below zero both fall back to up.
    EXPECT_EQ(ParticleEffect::direction(5, 5), vec3::up);
    EXPECT_EQ(ParticleEffect::direction(-1, 5), vec3::up);
}

TEST(ParticleEffect, UnusableValuesShowNothing) {
    StandardEngine engine;
    auto& fx = engine.create_object("Fx").add_component<ParticleEffect>();
    fx.count = 0;
    // No frame has run, so age cannot be what hides the particles.
    EXPECT_FALSE(fx.particles_alive());
    fx.count = 5;
    fx.lifetime = NAN;
    EXPECT_FALSE(fx.particles_alive());
    // Made usable again so that only the duration is bad below.
    fx.lifetime = 1;
    fx.duration = NAN;  // never a cycle to loop over
    fx.looping = true;
    EXPECT_TRUE(std::isfinite(fx.cycle_age()));
}

}  // namespace
}  // namespace viza
