#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace viza {

// Writes RGBA pixels, bottom row first (as GL reads them), as an 8-bit RGB PNG file, through a
// temporary file renamed into place. False with the reason in `error`.
bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<std::uint8_t>& rgba_bottom_up, std::string& error);

}  // namespace viza
