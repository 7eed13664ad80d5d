#include "engine/render/model_library.h"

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

std::size_t ModelLibrary::loaded_count() const {
    std::size_t n = 0;
    for (const auto& [path, model] : models_) {
        n += model ? 1 : 0;
    }
    return n;
}

std::size_t ModelLibrary::loaded_bytes() const {
    std::size_t bytes = 0;
    for (const auto& [path, model] : models_) {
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
    return bytes;
}

}  // namespace viza
