#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viza {

class Log;
class Preferences;

// The boolean-array encoding of the saved wardrobe ownership: the Base64 text of
//
//   offset  size          field
//   0       1             array tag, 2 for a boolean array
//   1       4             element count n, 32-bit signed, little-endian on every device
//   5       ceil(n / 8)   element i is bit (i mod 8) of byte 5 + floor(i / 8), bit 0 the least
//                         significant; unused high bits of the last byte are 0
//
// for example 12 elements with only element 0 set are "AgwAAAABAA==".
namespace saved_bools {

// The most elements a stored count may claim. A count may exceed the bits that follow it (the
// missing elements read as false), so the count alone decides the size of the result; this cap
// keeps a damaged or tampered value from asking for gigabytes. The wardrobe's largest
// catalogue has 12 items.
inline constexpr std::int32_t max_count = 1 << 16;

enum class Fault {
    none,
    // Not Base64, fewer than 5 bytes, or a count that is negative or above max_count.
    corrupt,
    // Decodes, but byte 0 is not the boolean-array tag 2.
    not_bool_array,
};

struct Decoded {
    std::vector<bool> values;  // empty unless fault is none
    Fault fault = Fault::none;
};

// The stored text for `values`. Arrays longer than max_count encode too, but read back corrupt.
std::string encode(const std::vector<bool>& values);

// Reads a stored text: exactly n elements, element i from its bit when byte 5 + floor(i / 8)
// exists and false otherwise; bits beyond element n - 1 are ignored. Pure, never throws, and
// checks the count against max_count before allocating anything for it.
Decoded decode_checked(std::string_view text);

// decode_checked without the reason: nothing on any fault.
std::optional<std::vector<bool>> decode(std::string_view text);

// Sets `key` to the encoded `values`. Returns whether the store now holds that text: false when
// it refused the value (too long; the store logs why). The game ignores the flag.
bool write(Preferences& prefs, std::string_view key, const std::vector<bool>& values);

// The array under `key`; empty when the key is absent (no log line) or its value is faulty:
// then an error line goes to `log`, "Corrupt preference file for <key>" or "<key> is not a
// boolean array", and the stored value is left as it is. A key holding an integer reads as a
// corrupt value.
std::vector<bool> read(const Preferences& prefs, Log& log, std::string_view key);

}  // namespace saved_bools
}  // namespace viza
