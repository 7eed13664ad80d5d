#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <chrono>

#include "engine/core/engine.h"
#include "engine/core/scene_loading.h"
#include "engine/core/type_registry.h"
#include "engine/resources/asset_reader.h"
#include "engine/scene/scene_builder.h"

namespace viza {

namespace {
std::size_t chunk_for(LoadPriority p) {
    switch (p) {
        case LoadPriority::low:
            return 16 * 1024;
        case LoadPriority::below_normal:
            return 64 * 1024;
        case LoadPriority::normal:
            return 256 * 1024;
        case LoadPriority::high:
            return 1024 * 1024;
    }
    return 256 * 1024;
}

}  // namespace

// The job itself gets no further than 0.9; the final 1 comes from done_, once activation has
// succeeded. A failed load keeps the last value its job reached.
float AsyncLoad::progress() const {
    if (done_) {
        return failed_ ? job_->progress.load() : 1.0f;
    }
    return job_->progress.load();
}

bool AsyncLoad::Job::step() {
    if (cancel) {
        error = file_label + ": load cancelled";
        stage = Stage::failed;
        return true;
    }
    if (stage == Stage::reading) {
        if (text.empty() && total == 0) {
            auto found = root.empty() ? AssetReader::find_file(file, AssetKind::scene, error)
                                      : AssetReader(root).find(file.generic_string(),
                                                               AssetKind::scene, error);
            if (!found) {
                stage = Stage::failed;
                return true;
            }
            file = found->real;
            total = found->size;
            text.reserve(total);
        }
        // Reading in chunks makes the progress real: a large file fills the bar over frames.
        const std::size_t chunk = std::min(chunk_for(priority), total - text.size());
        if (!AssetReader::read_part(AssetFile{file, total}, AssetKind::scene, text.size(), chunk,
                                    text, error)) {
            stage = Stage::failed;
            return true;
        }
        progress = total == 0 ? 0.45f : 0.45f * static_cast<float>(text.size()) / total;
        if (text.size() >= total) {
            stage = Stage::parsing;
        }
        return false;
    }
    if (stage == Stage::parsing) {
        try {
            desc = parse_scene(text, file_label, TypeRegistry::global());
            text.clear();
            text.shrink_to_fit();
            progress = 0.9f;
            stage = Stage::ready;
        } catch (const SceneError& e) {
            error = e.what();
            stage = Stage::failed;
        }
        return true;
    }
    return true;
}

SceneManager::SceneManager(Engine& engine, std::filesystem::path scenes_dir,
                           std::vector<std::string> build_list)
    : engine_(engine), dir_(std::move(scenes_dir)), build_list_(std::move(build_list)) {}

SceneManager& SceneManager::of(Engine& engine) {
    return engine.required_service<SceneManager>("SceneManager");
}

SceneManager::~SceneManager() {
    cancel_background_loads();
}

// The flag has to be set before the join, which then waits for the current step at most. Joining
// is required, since destroying a std::thread that is still joinable terminates the program. A
// second call finds the list empty and does nothing.
void SceneManager::cancel_background_loads() {
    for (auto& load : loads_) {
        load->job_->cancel = true;
        if (load->worker_.joinable()) {
            load->worker_.join();
        }
    }
    loads_.clear();
}

const std::string& SceneManager::scene_name(int index) const {
    // Static, so that the reference returned for a bad index stays valid.
    static const std::string none;
    return index >= 0 && index < scene_count() ? build_list_[static_cast<std::size_t>(index)]
                                               : none;
}

int SceneManager::index_of(std::string_view name) const {
    auto it = std::find(build_list_.begin(), build_list_.end(), name);
    return it == build_list_.end() ? -1 : static_cast<int>(it - build_list_.begin());
}

int SceneManager::active_scene_index() const {
    return engine_.active_scene().build_index;
}

const std::string& SceneManager::active_scene_name() const {
    return engine_.active_scene().name;
}

std::filesystem::path SceneManager::file_for(int index) const {
    // Expects an index inside the build list; any other gives an empty scene name.
    return dir_ / (scene_name(index) + ".json");
}

bool SceneManager::load(std::string_view name) {
    const int index = index_of(name);
    if (index < 0) {
        engine_.log().error("Scene \"" + std::string(name) + "\" is not in the build list");
        return false;
    }
    // Only noted here. A later request in the same frame replaces this one.
    requested_ = index;
    return true;
}

bool SceneManager::load(int index) {
    if (index < 0 || index >= scene_count()) {
        engine_.log().error("Scene index " + std::to_string(index) +
                            " is outside the build list (" + std::to_string(scene_count()) +
                            " scenes)");
        return false;
    }
    requested_ = index;
    return true;
}

std::optional<SceneDesc> SceneManager::read_scene(int index) const {
    const std::string name = scene_name(index) + ".json";
    std::string error;
    const auto text = AssetReader(dir_).read(name, AssetKind::scene, error);
    return parse(text, (dir_ / name).string(), error);
}

std::optional<SceneDesc> SceneManager::read(const std::filesystem::path& file) const {
    std::string error;
    const auto text = AssetReader::read_file(file, AssetKind::scene, error);
    return parse(text, file.string(), error);
}

std::optional<SceneDesc> SceneManager::parse(const std::optional<std::string>& text,
                                             const std::string& label,
                                             const std::string& error) const {
    if (!text) {
        engine_.log().error("Cannot read the scene file: " + error);
        return std::nullopt;
    }
    try {
        return parse_scene(*text, label, TypeRegistry::global());
    } catch (const SceneError& e) {
        engine_.log().error(std::string("Scene load failed: ") + e.what());
        return std::nullopt;
    }
}

bool SceneManager::activate(const SceneDesc& desc, std::string name, int index) {
    std::vector<GameObject*> roots;
    std::vector<GameObject*> prefabs;
    try {
        // Built while the current scene is still in place, so a SceneError leaves that scene as it
        // was.
        roots = build_scene(engine_, desc, &prefabs);
    } catch (const SceneError& e) {
        engine_.log().error(std::string("Scene load failed: ") + e.what());
        return false;
    }
    SceneLoading loading(engine_);
    Scene& scene = loading.replace_active_scene(std::move(name), index);
    // The old scene's prefabs go with it, after its objects' on_destroy could still see them.
    for (const Ref<GameObject>& p : prefabs_) {
        // Null for a prefab that no longer exists.
        if (GameObject* go = p.get()) {
            loading.discard_detached(*go);
        }
    }
    // Replaced before the roots are placed, so prefab() already answers for the new scene from
    // then on.
    prefabs_.assign(prefabs.begin(), prefabs.end());
    loading.place_all(roots, scene);
    loading.scene_opened(scene, desc.extra);
    loading.raise_scene_loaded(index);
    return true;
}

GameObject* SceneManager::prefab(std::string_view name) const {
    for (const Ref<GameObject>& p : prefabs_) {
        if (GameObject* go = p.get(); go && go->name() == name) {
            return go;
        }
    }
    return nullptr;
}

bool SceneManager::load_now(std::string_view name) {
    const int index = index_of(name);
    if (index < 0) {
        engine_.log().error("Scene \"" + std::string(name) + "\" is not in the build list");
        return false;
    }
    auto desc = read_scene(index);
    return desc && activate(*desc, std::string(name), index);
}

bool SceneManager::load_file_now(const std::filesystem::path& file, int build_index) {
    auto desc = read(file);
    if (!desc) {
        return false;
    }
    // A file without a scene name goes by its file name: arena.json becomes "arena".
    std::string name = desc->name.empty() ? file.stem().string() : desc->name;
    return activate(*desc, std::move(name), build_index);
}

std::shared_ptr<AsyncLoad> SceneManager::load_async(std::string_view name) {
    const int index = index_of(name);
    if (index < 0) {
        engine_.log().error("Scene \"" + std::string(name) + "\" is not in the build list");
        return nullptr;
    }
    auto load = std::shared_ptr<AsyncLoad>(new AsyncLoad());
    load->name_ = std::string(name);
    load->index_ = index;
    load->job_ = std::make_shared<AsyncLoad::Job>();
    load->job_->root = dir_;
    load->job_->file = scene_name(index) + ".json";
    load->job_->file_label = file_for(index).string();
    load->job_->priority = priority_;
    if (engine_.config().threaded_loading) {
        load->worker_ = std::thread([job = load->job_] {
            while (!job->step()) {
                // Low priorities leave the main thread the processor between chunks.
                LoadPriority p = job->priority;
                if (p == LoadPriority::low || p == LoadPriority::below_normal) {
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(p == LoadPriority::low ? 2 : 1));
                }
            }
        });
    }
    loads_.push_back(load);
    return load;
}

void SceneManager::frame_end() {
    // One scene change a frame: a ready background load waits behind a request by name.
    bool activated = false;
    if (requested_) {
        const int index = *requested_;
        requested_.reset();
        if (auto desc = read_scene(index)) {
            activated = activate(*desc, scene_name(index), index);
        }
    }
    if (loads_.empty()) {
        return;
    }
    const bool threaded = engine_.config().threaded_loading;
    for (auto& load : loads_) {
        load->job_->priority = priority_;
        if (!threaded && load->job_->stage != AsyncLoad::Stage::ready &&
            load->job_->stage != AsyncLoad::Stage::failed) {
            load->job_->step();
        }
    }
    std::stable_sort(loads_.begin(), loads_.end(),
                     [](const auto& a, const auto& b) { return a->priority_ > b->priority_; });
    // Activation runs the new scene's awake, which may start further loads: walk a copy.
    const std::vector<std::shared_ptr<AsyncLoad>> pending = loads_;
    for (const auto& load : pending) {
        AsyncLoad::Stage stage = load->job_->stage;
        if (stage == AsyncLoad::Stage::failed) {
            if (load->worker_.joinable()) {
                load->worker_.join();
            }
            engine_.log().error("Scene load failed: " + load->job_->error);
            load->done_ = load->failed_ = true;
        } else if (stage == AsyncLoad::Stage::ready && load->allow_activation_ && !activated) {
            if (load->worker_.joinable()) {
                load->worker_.join();
            }
            activated = true;
            load->failed_ = !activate(*load->job_->desc, load->name_, load->index_);
            load->done_ = true;
        }
    }
    std::erase_if(loads_, [](const auto& l) { return l->done_; });
}

}  // namespace viza
