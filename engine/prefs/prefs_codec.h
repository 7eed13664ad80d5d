#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace viza {

// The bytes of a preference file, apart from any file handling.
//
// File format, version 1. All integers are little-endian.
//
//   offset  size  field
//   0       4     magic, the bytes "VZPF"
//   4       4     format version (u32) = 1
//   8       4     entry count N (u32)
//   12      ...   N entries, each:
//                   1        type: 0 = 32-bit signed int, 1 = byte string
//                   4        key length K (u32), then K key bytes
//                   type 0:  4  value (i32, two's complement)
//                   type 1:  4  value length V (u32), then V value bytes
//   end-4   4     CRC-32 (IEEE 802.3: reflected polynomial 0xEDB88320, initial value and final
//                 xor 0xFFFFFFFF) of every byte before it
//
// Keys and values are raw bytes with no encoding and no terminator: NUL, newlines and invalid
// UTF-8 are all fine. Keys are unique within a file; the writer emits them in byte order. A
// file with any other magic or version, a bad checksum, a length running past the end, bytes
// left over after the last entry, an unknown type or a repeated key is rejected as a whole.
// Each key and each string value is at most 4 GiB - 1 bytes (the u32 length prefix).

using PrefValue = std::variant<std::int32_t, std::string>;
using PrefEntries = std::map<std::string, PrefValue, std::less<>>;

inline constexpr std::uint32_t prefs_format_version = 1;

// Largest key or string value the format can carry.
inline constexpr std::size_t prefs_max_bytes = 0xFFFFFFFFu;

// Returns the whole file content. Every key and string must be at most prefs_max_bytes long.
std::string encode_prefs(const PrefEntries& entries);

// Returns the entries of a complete, intact file, or nullopt with `error` set to a short reason
// ("bad magic", "checksum mismatch", "truncated", ...). Never reads outside `bytes` and never
// allocates more than `bytes` would hold, whatever the length fields claim.
std::optional<PrefEntries> decode_prefs(std::string_view bytes, std::string& error);

// CRC-32 as used by the format; `crc` continues an earlier call (start with 0).
std::uint32_t prefs_crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace viza
