#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace viza {

// Writes RGBA pixels, bottom row first (as GL reads them), as an 8-bit RGB PNG file, through
// OutputFile (only over a regular file or nothing; no .part left on a failure). False with the
// reason in `error`.
bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<std::uint8_t>& rgba_bottom_up, std::string& error);

}  // namespace viza
