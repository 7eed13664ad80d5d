#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/engine.h"

namespace viza {

// The engine's hooks for building scenes from data, kept apart from the Engine that game code
// sees: for the scene loader (engine/scene), and for tools and tests that build hierarchies from
// scene descriptions. Holds a reference to `engine`; cheap to make where needed.
//
//   SceneLoading loading(engine);
//   GameObject* root = loading.create_detached("Level", nullptr);
//   ...
//   loading.place_all({root}, engine.active_scene());
class SceneLoading {
public:
    explicit SceneLoading(Engine& engine) : engine_(engine) {}

    // An object outside every scene, taking no part in the frame until placed: no callback runs
    // while a hierarchy is built under it.
    GameObject* create_detached(std::string name, GameObject* parent) {
        return engine_.create_detached(std::move(name), parent);
    }
    // Puts detached roots (with their hierarchies) into `scene`: all of them are in the scene and
    // active before the first awake runs, then awake and on_enable run for what is active.
    void place_all(const std::vector<GameObject*>& roots, Scene& scene) {
        engine_.place_all(roots, scene);
    }
    // Deletes a detached hierarchy at once; no callbacks ran, so none run now.
    void discard_detached(GameObject& root) { engine_.discard_detached(root); }

    // Replaces the active scene with a new, empty one (objects destroyed with their callbacks,
    // persistent ones kept). Returns the new scene.
    Scene& replace_active_scene(std::string name, int build_index) {
        return engine_.replace_active_scene(std::move(name), build_index);
    }
    // Tells every service that `scene` was opened from a file whose other top-level sections are
    // `sections` (physics and navigation read theirs).
    void scene_opened(Scene& scene, const nlohmann::json& sections) {
        engine_.scene_opened(scene, sections);
    }
    // Raises on_scene_loaded on every behaviour of every active object.
    void raise_scene_loaded(int build_index) { engine_.raise_scene_loaded(build_index); }

private:
    Engine& engine_;
};

}  // namespace viza
