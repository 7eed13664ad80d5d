#pragma once

#include <string>
#include <string_view>

namespace viza {

// Conversions between the engine's UTF-8 text and the UTF-16 of Java strings. Both accept any
// input: a byte that does not belong to a well-formed UTF-8 sequence (overlong forms, encoded
// surrogates, values past U+10FFFF, truncated sequences) becomes one U+FFFD, and so does an
// unpaired surrogate in UTF-16. NUL is an ordinary character in both directions (the engine's
// strings are not NUL-terminated text, and Java's modified UTF-8 is never used).
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace viza
