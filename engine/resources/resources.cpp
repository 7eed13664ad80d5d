/*
 * Loads text resources by trying a list of endings through an AssetReader and logging one error
 * line when none can be read.
 */
#include "engine/resources/resources.h"

#include "engine/core/engine.h"
#include "engine/resources/asset_reader.h"

namespace viza {

Resources::Resources(std::filesystem::path root, Log& log) : root_(std::move(root)), log_(log) {}

Resources& Resources::of(Engine& engine) {
    return engine.required_service<Resources>("Resources");
}

std::optional<std::string> Resources::load_text(std::string_view path) const {
    const AssetReader reader(root_);
    std::string error;
    for (const char* ending : {".txt", ".json", ""}) {
        if (auto text = reader.read(std::string(path) + ending, AssetKind::text, error)) {
            return text;
        }
        // Only a missing file lets the search go on. A .txt that exists but is refused ends it, so
        // the problem is reported instead of being hidden by a .json beside it.
        if (!AssetReader::is_missing(error)) {
            log_.error("Resource \"" + std::string(path) + "\": " + error);
            return std::nullopt;
        }
    }
    log_.error("Resource \"" + std::string(path) + "\" not found under " + root_.string());
    return std::nullopt;
}

}  // namespace viza
