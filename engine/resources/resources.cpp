#include "engine/resources/resources.h"

#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/resources/asset_path.h"

namespace viza {

Resources::Resources(std::filesystem::path root, Log& log) : root_(std::move(root)), log_(log) {}

Resources& Resources::of(Engine& engine) {
    return engine.required_service<Resources>("Resources");
}

std::optional<std::filesystem::path> Resources::locate(std::string_view path) const {
    namespace fs = std::filesystem;
    if (!is_safe_asset_path(path)) {
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root_, ec);
    for (const char* ending : {".txt", ".json", ""}) {
        fs::path candidate = root_ / fs::path(std::u8string(path.begin(), path.end()));
        candidate += ending;
        if (!fs::is_regular_file(candidate, ec)) {
            continue;
        }
        // A link inside the folder must not lead out of it.
        const fs::path real = fs::weakly_canonical(candidate, ec);
        auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
        if (b != base.end()) {
            return std::nullopt;
        }
        return real;
    }
    return fs::path();
}

std::optional<std::string> Resources::load_text(std::string_view path) const {
    auto file = locate(path);
    if (!file) {
        log_.error("Resource path \"" + std::string(path) +
                   "\" is refused: it must be a relative path inside the resources folder");
        return std::nullopt;
    }
    if (file->empty()) {
        log_.error("Resource \"" + std::string(path) + "\" not found under " + root_.string());
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    if (!in && !in.eof()) {
        log_.error("Resource \"" + std::string(path) + "\" could not be read");
        return std::nullopt;
    }
    return out.str();
}

}  // namespace viza
