/*
 * Packs boolean arrays into a tagged, length-prefixed byte string, stores it as Base64 text in the
 * preferences, and unpacks it again. encode and decode_checked mirror each other, so a layout
 * change must be made in both. write and read add the preference store around them, and read turns
 * a fault into a log line and an empty array.
 */
#include "game/progress/saved_bools.h"

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/progress/base64.h"

namespace viza::saved_bools {

namespace {
constexpr unsigned char bool_array_tag = 2;
constexpr std::size_t header_size = 5;
}  // namespace

std::string encode(const std::vector<bool>& values) {
    const std::size_t n = values.size();
    // Rounds up to whole bytes: 12 elements need (12 + 7) / 8 = 2 data bytes, 7 in all. The zero
    // fill means only true elements have to be written.
    std::string bytes(header_size + (n + 7) / 8, '\0');
    bytes[0] = static_cast<char>(bool_array_tag);
    // Stored as 32-bit signed whatever the size; only the game's own short arrays come here.
    const auto count = static_cast<std::uint32_t>(n);
    for (int b = 0; b < 4; ++b) {
        bytes[1 + static_cast<std::size_t>(b)] = static_cast<char>(count >> (8 * b) & 0xFF);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (values[i]) {
            // Element 9, for example, is bit 1 of byte 5 + 1 = 6.
            bytes[header_size + i / 8] = static_cast<char>(
                static_cast<unsigned char>(bytes[header_size + i / 8]) | 1u << (i % 8));
        }
    }
    return base64_encode(bytes);
}

Decoded decode_checked(std::string_view text) {
    const std::optional<std::string> bytes = base64_decode(text);
    // The size test also guards the fixed reads of bytes 0 to 4 below.
    if (!bytes || bytes->size() < header_size) {
        return {{}, Fault::corrupt};
    }
    if (static_cast<unsigned char>((*bytes)[0]) != bool_array_tag) {
        return {{}, Fault::not_bool_array};
    }
    std::uint32_t raw = 0;
    for (int b = 0; b < 4; ++b) {
        // Goes through unsigned char because plain char may be signed, and a byte of 0x80 or more
        // would then smear ones over the higher bits.
        raw |= static_cast<std::uint32_t>(static_cast<unsigned char>((*bytes)[1 + b])) << (8 * b);
    }
    const auto count = static_cast<std::int32_t>(raw);
    // Must come before the conversion to size_t, which would turn a negative count into a huge
    // one.
    if (count < 0 || count > max_count) {
        return {{}, Fault::corrupt};
    }
    const std::size_t n = static_cast<std::size_t>(count);
    const std::size_t stored_bits = (bytes->size() - header_size) * 8;
    Decoded out;
    out.values.assign(n, false);
    // Stops at the shorter of count and stored bits: a count of 12 with one data byte leaves
    // elements 8 to 11 false.
    for (std::size_t i = 0; i < n && i < stored_bits; ++i) {
        out.values[i] =
            (static_cast<unsigned char>((*bytes)[header_size + i / 8]) >> (i % 8) & 1u) != 0;
    }
    return out;
}

std::optional<std::vector<bool>> decode(std::string_view text) {
    Decoded d = decode_checked(text);
    if (d.fault != Fault::none) {
        return std::nullopt;
    }
    // The explicit move is needed because a member of a local is not moved implicitly on return.
    return std::move(d.values);
}

bool write(Preferences& prefs, std::string_view key, const std::vector<bool>& values) {
    const std::string text = encode(values);
    prefs.set_string(key, text);
    return prefs.has_key(key) && prefs.get_string(key) == text;
}

std::vector<bool> read(const Preferences& prefs, Log& log, std::string_view key) {
    if (!prefs.has_key(key)) {
        return {};
    }
    Decoded d = decode_checked(prefs.get_string(key));
    switch (d.fault) {
        case Fault::none:
            return std::move(d.values);
        case Fault::corrupt:
            log.error("Corrupt preference file for " + std::string(key));
            break;
        case Fault::not_bool_array:
            log.error(std::string(key) + " is not a boolean array");
            break;
    }
    return {};
}

}  // namespace viza::saved_bools
