#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/service.h"

namespace viza {

class Engine;
class Log;

// Text resources shipped with the game, by path below the resources folder and without the file
// ending ("隐私政策清单文本/权限清单" reads resources/隐私政策清单文本/权限清单.txt, else .json,
// else the bare name). Read through AssetReader: paths are UTF-8, '/'-separated and relative; one
// that is absolute, climbs with "..", holds a backslash or a NUL, resolves (through links)
// outside the folder, names something other than a regular file or a file over the text size
// limit is refused with an error line.
class Resources : public Service {
public:
    Resources(std::filesystem::path root, Log& log);

    // The engine's resources; std::logic_error when the engine was built without them.
    static Resources& of(Engine& engine);

    // The file's bytes, or nothing (with an error line) when it is missing or refused.
    std::optional<std::string> load_text(std::string_view path) const;
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    Log& log_;
};

}  // namespace viza
