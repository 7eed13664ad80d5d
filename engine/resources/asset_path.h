#pragma once

#include <string_view>

namespace viza {

// Whether a path written in game data ("animators/player.json", "sounds/step.wav",
// "隐私政策清单文本/权限清单") can only name something inside the folder it is read from:
// relative and '/'-separated, with no empty, "." or ".." steps, and no backslash, colon or NUL.
// Links inside the folder are the reader's to check.
bool is_safe_asset_path(std::string_view path);

}  // namespace viza
