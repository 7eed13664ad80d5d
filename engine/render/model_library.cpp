#include "engine/render/model_library.h"

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/resources/asset_reader.h"

namespace viza {

const Model* ModelLibrary::load(std::string_view path) {
    const std::string key(path);
    if (auto it = models_.find(key); it != models_.end()) {
        return it->second.get();
    }
    std::string error;
    std::shared_ptr<const Model> model;
    if (auto bytes = AssetReader(assets_dir_).read(key, AssetKind::model, error)) {
        model = load_glb({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, key,
                         error);
    }
    if (!model) {
        log_.error("model refused: " + error + "; its object keeps its shapes");
    }
    return models_.emplace(key, std::move(model)).first->second.get();
}

namespace {

// Why `far` cannot stand in for `full` (empty: it can).
std::string mismatch(const Model& full, const Model& far) {
    if (far.nodes.size() != full.nodes.size()) {
        return "it has " + std::to_string(far.nodes.size()) + " nodes, the model " +
               std::to_string(full.nodes.size());
    }
    for (std::size_t i = 0; i < far.nodes.size(); ++i) {
        if (far.nodes[i].name != full.nodes[i].name) {
            return "its node " + std::to_string(i) + " is \"" + far.nodes[i].name +
                   "\", the model's \"" + full.nodes[i].name + "\"";
        }
    }
    if (far.mesh_nodes != full.mesh_nodes) {
        return "its meshes hang on other nodes than the model's";
    }
    if (far.skins.size() != full.skins.size()) {
        return "it has another number of skins than the model";
    }
    for (std::size_t i = 0; i < far.skins.size(); ++i) {
        if (far.skins[i].joints != full.skins[i].joints) {
            return "its skin " + std::to_string(i) + " has other joints than the model's";
        }
    }
    return {};
}

}  // namespace

const Model* ModelLibrary::far(std::string_view path, const Model& full) {
    const std::string key(path);
    if (auto it = far_.find(key); it != far_.end()) {
        return it->second.get();
    }
    const std::filesystem::path p(key);
    const std::string far_path = (p.parent_path() / "far" / p.filename()).generic_string();
    std::shared_ptr<const Model> model;
    std::error_code ec;
    if (std::filesystem::is_regular_file(assets_dir_ / far_path, ec)) {
        std::string error;
        if (auto bytes = AssetReader(assets_dir_).read(far_path, AssetKind::model, error)) {
            model = load_glb({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()},
                             far_path, error);
        }
        if (model) {
            error = mismatch(full, *model);
            if (!error.empty()) {
                error = far_path + ": " + error;
                model.reset();
            }
        }
        if (!model) {
            log_.error("far model refused: " + error + "; " + key + " is drawn at every distance");
        }
    }
    return far_.emplace(key, std::move(model)).first->second.get();
}

std::size_t ModelLibrary::loaded_count() const {
    std::size_t n = 0;
    for (const auto& [path, model] : models_) {
        n += model ? 1 : 0;
    }
    return n;
}

std::size_t ModelLibrary::loaded_bytes() const {
    std::size_t bytes = 0;
    for (const auto* map : {&models_, &far_}) {
        for (const auto& [path, model] : *map) {
            if (!model) {
                continue;
            }
            for (const ModelMesh& m : model->meshes) {
                for (const ModelPrimitive& p : m.primitives) {
                    bytes += p.vertices.size() * sizeof(ModelVertex) +
                             p.indices.size() * sizeof(std::uint32_t);
                }
            }
            for (const ModelImage& im : model->images) {
                bytes += im.encoded.size();
            }
        }
    }
    return bytes;
}

}  // namespace viza
