#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/service.h"
#include "engine/scene/scene_file.h"

namespace viza {

class Engine;

// How hard background loads work: bytes read per step, and on a worker thread whether it pauses
// between steps.
enum class LoadPriority { low, below_normal, normal, high };

// A background scene load. Progress runs from 0 to 1: reading the file fills 0 to 0.45, parsing
// reaches 0.9; while activation is held back it stays at 0.9 (loaded and waiting). Done only once
// the scene replaced the active one, or when the load failed (then `failed()` says so, the error
// is in the log, and the current scene stays). Main thread only.
class AsyncLoad {
public:
    float progress() const;
    bool is_done() const { return done_; }
    bool failed() const { return failed_; }
    bool allow_activation() const { return allow_activation_; }
    void set_allow_activation(bool allow) { allow_activation_ = allow; }
    // Higher first when several loads are ready in one frame.
    int priority() const { return priority_; }
    void set_priority(int p) { priority_ = p; }
    const std::string& scene_name() const { return name_; }
    int scene_index() const { return index_; }

private:
    friend class SceneManager;
    enum class Stage { reading, parsing, ready, failed };
    // Worker-side state: touched by the worker thread (or the main thread in stepped mode) until
    // `stage` reaches ready/failed, by the main thread afterwards.
    struct Job {
        // Build-list scenes: `file` is relative to `root` and read through AssetReader(root), so
        // a link that leads out of the scenes folder is refused. Empty root: `file` as named.
        std::filesystem::path root;
        std::filesystem::path file;
        std::string file_label;
        std::string text;
        std::size_t total = 0;
        std::atomic<float> progress{0};
        std::atomic<Stage> stage{Stage::reading};
        std::atomic<bool> cancel{false};
        std::atomic<LoadPriority> priority{LoadPriority::normal};
        std::optional<SceneDesc> desc;
        std::string error;
        // One step: read a chunk, or parse once everything is read. Returns true when finished.
        bool step();
    };

    std::string name_;
    int index_ = -1;
    std::shared_ptr<Job> job_;
    std::thread worker_;
    bool done_ = false;
    bool failed_ = false;
    bool allow_activation_ = true;
    int priority_ = 0;
};

// The build list and the scene changes. Requests made during a frame are carried out at its end:
// the old scene is closed (persistent objects stay), the new one created (awake, on_enable), the
// scene-loaded event raised with its index, and its behaviours start on the next frame.
// Scene names are looked up in the build list only, by exact name, never as file paths.
//
// Prefabs: the "prefabs" section of a scene file holds runtime templates, objects that exist
// while their scene is loaded but are never part of it:
//
//   "prefabs": {"Slash": {"components": [{"type": "ParticleEffect", "duration": 0.4},
//                                        {"type": "SelfRemovingEffect"}]}},
//   "objects": [{"name": "Player", "components": [
//       {"type": "VizaController", "effectToPlay_1": "@prefab:Slash"}]}]
//
// They are built with the scene, detached: never placed, never awake, never started, found by no
// find, reached by no message, taking no part in physics or the HUD. Fields reach them as
// "@prefab:Name" (or "@prefab:Name/Child"); an unknown name fails the scene's load with the file,
// object and field. Engine::instantiate of a prefab gives an active copy in the active scene,
// which gets awake, on_enable and start like any new object (a copy of a parked scene object
// keeps that object's active flag instead). Prefabs go with their scene: when the next scene
// replaces it they are discarded, and references to them read null.
class SceneManager : public Service {
public:
    SceneManager(Engine& engine, std::filesystem::path scenes_dir,
                 std::vector<std::string> build_list);
    ~SceneManager() override;

    // The engine's scene manager; std::logic_error when the engine was built without one.
    static SceneManager& of(Engine& engine);

    int scene_count() const { return static_cast<int>(build_list_.size()); }
    // "" for an index outside the build list.
    const std::string& scene_name(int index) const;
    // -1 when `name` is not in the build list.
    int index_of(std::string_view name) const;
    // Index and name of the active scene (-1 / its name for scenes outside the build list).
    int active_scene_index() const;
    const std::string& active_scene_name() const;

    // Asks for a scene change at the end of this frame. False (error line) for a name or index
    // outside the build list.
    bool load(std::string_view name);
    bool load(int index);
    // Loads at once, outside the frame (start-up, tests). False (error line) on any failure; the
    // current scene stays then.
    bool load_now(std::string_view name);
    // A scene file outside the build list (tests and tools), loaded at once with `build_index`.
    bool load_file_now(const std::filesystem::path& file, int build_index = -1);

    // The active scene's prefab called `name`, or nullptr.
    GameObject* prefab(std::string_view name) const;
    int prefab_count() const { return static_cast<int>(prefabs_.size()); }

    // Starts a background load; nullptr (error line) for a name outside the build list.
    std::shared_ptr<AsyncLoad> load_async(std::string_view name);
    LoadPriority background_priority() const { return priority_; }
    void set_background_priority(LoadPriority p) { priority_ = p; }

    // Carries out the scene change requested during the frame.
    void frame_end() override;
    void engine_stopping() override { cancel_background_loads(); }
    void cancel_background_loads();

private:
    std::filesystem::path file_for(int index) const;
    // A build-list scene, read through the scenes folder's contained reader.
    std::optional<SceneDesc> read_scene(int index) const;
    std::optional<SceneDesc> read(const std::filesystem::path& file) const;
    std::optional<SceneDesc> parse(const std::optional<std::string>& text, const std::string& label,
                                   const std::string& error) const;
    bool activate(const SceneDesc& desc, std::string name, int index);

    Engine& engine_;
    std::filesystem::path dir_;
    std::vector<std::string> build_list_;
    std::optional<int> requested_;
    std::vector<std::shared_ptr<AsyncLoad>> loads_;
    LoadPriority priority_ = LoadPriority::normal;
    std::vector<Ref<GameObject>> prefabs_;  // the active scene's
};

}  // namespace viza
