/*
 * Converts bytes to Base64 text and back in groups of 24 bits, three bytes on one side and four
 * 6-bit digits on the other. The reverse table is built from the alphabet at compile time, so the
 * two directions cannot disagree.
 */
#include "game/progress/base64.h"

#include <array>
#include <cstdint>

namespace viza {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t not_base64 = -1;

constexpr std::array<std::int8_t, 256> make_values() {
    std::array<std::int8_t, 256> values{};
    // Filled with -1 because 0 is a real digit value, that of "A".
    values.fill(not_base64);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        // The cast matters where char is signed: a byte above 127 would otherwise give a negative
        // index. The lookups below cast for the same reason.
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return values;
}
constexpr std::array<std::int8_t, 256> values = make_values();

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Cat" is 0x436174, which splits into 16, 54, 5 and 52 and gives "Q2F0".
        const std::uint32_t group =
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
            static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[group >> 18 & 63];
        out += alphabet[group >> 12 & 63];
        out += alphabet[group >> 6 & 63];
        out += alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero: "Ca" becomes 0x436100 and gives "Q2E=", and "C" alone
        // gives "Qw==".
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (rest == 2) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        out += alphabet[group >> 18 & 63];
        out += alphabet[group >> 12 & 63];
        out += rest == 2 ? alphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // Text that is not empty has at least four characters here, so size() - 2 stays in range.
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3 - padding);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is taken off the last group only. Any other "=" is looked up like a digit and
        // rejected, as it is not in the alphabet.
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::int8_t v = 0;
            if (k < digits) {
                v = values[static_cast<unsigned char>(text[i + k])];
                if (v == not_base64) {
                    return std::nullopt;
                }
            }
            // Padded places shift in zeros, which keeps the real bytes at the top of the group.
            group = group << 6 | static_cast<std::uint32_t>(v);
        }
        // A padded group's unused low bits must be zero, or two texts would mean the same bytes.
        if ((padding == 1 && last && (group & 0xFF) != 0) ||
            (padding == 2 && last && (group & 0xFFFF) != 0)) {
            return std::nullopt;
        }
        out += static_cast<char>(group >> 16 & 0xFF);
        if (digits > 2) {
            out += static_cast<char>(group >> 8 & 0xFF);
        }
        if (digits > 3) {
            out += static_cast<char>(group & 0xFF);
        }
    }
    return out;
}

}  // namespace viza
