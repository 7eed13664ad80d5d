// Strings cross the JNI boundary as UTF-16 and live in the engine as UTF-8; both sides come from
// outside (the ad host's answers, Java fields). The input is read both as UTF-8 bytes and as
// UTF-16 units: conversions never crash, always give well-formed text, and converting well-formed
// text back and forth changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/platform/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string wide = viza::utf8_to_utf16(bytes);
    const std::string narrow = viza::utf16_to_utf8(wide);
    // `narrow` is well formed, so it survives a round trip exactly, and it reads as `wide`.
    if (viza::utf8_to_utf16(narrow) != wide ||
        viza::utf16_to_utf8(viza::utf8_to_utf16(narrow)) != narrow) {
        std::abort();
    }
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const std::string from_units = viza::utf16_to_utf8(units);
    const std::u16string again = viza::utf8_to_utf16(from_units);
    if (viza::utf16_to_utf8(again) != from_units || again.size() > units.size()) {
        std::abort();
    }
    return 0;
}
