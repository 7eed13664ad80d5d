/*
 * Decides from the text alone, without touching the disk, whether a path stays below its folder,
 * by checking each step between slashes.
 */
#include "engine/resources/asset_path.h"

namespace viza {

bool is_safe_asset_path(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos || path.find(':') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const auto end = path.find('/', start);
        const std::string_view part = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A doubled or trailing slash shows up as an empty part: "a/" yields "a", then "".
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

}  // namespace viza
