#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/model/gltf_loader.h"

namespace viza {

class Log;

// The models of one engine, loaded from .glb files below the assets folder the first time
// something asks for them and kept until the engine ends, so the frame's pointers to them stay
// valid (Frame::models). A file that is refused (missing, unsafe path, too large, not a valid
// model: see load_glb) is one error line naming the file and what is wrong, written once: later
// requests for it get nullptr without another line, so a refused model is not retried every
// frame.
class ModelLibrary {
public:
    ModelLibrary(std::filesystem::path assets_dir, Log& log)
        : assets_dir_(std::move(assets_dir)), log_(log) {}

    // The model at `path` (relative to the assets folder, "models/viza.glb"), or nullptr.
    const Model* load(std::string_view path);
    // The far level of detail of `full`, the model loaded from `path`: the file of the same name
    // in a "far" folder beside it ("models/far/viza.glb"), for a renderer to draw where the model
    // is a few dozen pixels tall and in the sun's shadow map. Posed with the full model's
    // matrices, so it must have the same nodes (by name, in order), mesh nodes and skins; one
    // that does not, or does not load, is refused with one error line (the full model is then
    // drawn at every distance). nullptr without a file, which is no error.
    const Model* far(std::string_view path, const Model& full);

    std::size_t loaded_count() const;
    // Bytes of vertex, index and image data over every model loaded.
    std::size_t loaded_bytes() const;

private:
    std::filesystem::path assets_dir_;
    Log& log_;
    std::unordered_map<std::string, std::shared_ptr<const Model>> models_;  // nullptr: refused
    std::unordered_map<std::string, std::shared_ptr<const Model>> far_;     // by the full path
};

}  // namespace viza
