#pragma once

// The school as it will be drawn, for benchmarks while the scene's own shapes are still coming:
// a camera where the scene has none, a floor, 300 wall boxes and 32 capsule characters.
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace viza::bench {

// A camera over the school's first yard where the scene has none enabled yet.
inline void add_stand_in_camera(Engine& engine) {
    if (!Camera::main(engine)) {
        GameObject& cam = engine.create_object("Bench Camera");
        cam.transform().set_position({28, 6, -10});
        cam.transform().set_euler_angles({20, 0, 0});
        cam.add_component<Camera>();
    }
}

inline void add_school_stand_in(Engine& engine) {
    add_stand_in_camera(engine);
    GameObject& level = engine.create_object("Bench Level");
    GameObject& floor = engine.create_object("Floor", &level.transform());
    floor.transform().set_position({28, -0.05f, 35});
    auto& f = floor.add_component<MeshRenderer>();
    f.size = {80, 0.1f, 90};
    f.color = {0.55f, 0.6f, 0.5f, 1};
    for (int i = 0; i < 300; ++i) {
        GameObject& box = engine.create_object("Wall", &level.transform());
        box.transform().set_position({(i % 20) * 3.0f, 1.5f, (i / 20) * 5.0f});
        auto& m = box.add_component<MeshRenderer>();
        m.size = {3, 3, 0.4f};
        m.color = {0.93f, 0.87f, 0.72f, 1};
    }
    for (int i = 0; i < 32; ++i) {
        GameObject& who = engine.create_object("Student", &level.transform());
        who.transform().set_position({i * 1.5f, 0.85f, 2.5f});
        auto& m = who.add_component<MeshRenderer>();
        m.shape = MeshShape::capsule;
        m.size = {0.5f, 1.7f, 0.5f};
        m.color = {0.95f, 0.5f, 0.75f, 1};
    }
}

}  // namespace viza::bench
