#pragma once

namespace viza::progress_keys {

// The preference keys of the saved progress, spelled exactly as stored (case-sensitive).
inline constexpr const char* SavedCoins = "SavedCoins";                  // integer, 0 when absent
inline constexpr const char* SaveAccessoryIndex = "SaveAccessoryIndex";  // integer, never read
inline constexpr const char* SaveGlassesIndex = "SaveGlassesIndex";      // integer, never read
inline constexpr const char* SaveUniformIndex = "SaveUniformIndex";      // integer, never read
// Boolean arrays (saved_bools.h) of 12, 9 and 4 elements.
inline constexpr const char* accessoryBools = "accessoryBools";
inline constexpr const char* glassesBools = "glassesBools";
inline constexpr const char* uniforBools = "uniforBools";
// String: the scene the loading scene loads when it is set to read it from the preferences.
inline constexpr const char* LoadLevel = "LoadLevel";

}  // namespace viza::progress_keys
