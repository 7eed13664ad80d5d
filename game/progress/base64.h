#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace viza {

// Base64 as RFC 4648 section 4 defines it: the alphabet A-Z, a-z, 0-9, "+", "/", "=" padding to
// a multiple of four characters, no line breaks.
std::string base64_encode(std::string_view bytes);

// The bytes of `text`, or nothing when `text` is not canonical Base64: a length that is not a
// multiple of four, a character outside the alphabet (whitespace and line breaks included),
// padding anywhere but in the last one or two places, or pad bits that are not zero (RFC 4648
// section 3.5). Whatever decodes therefore encodes back to the same text. Never throws; the
// result is never longer than three quarters of the text.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace viza
