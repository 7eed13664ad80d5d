// The preference file is saved data that may be damaged or edited. Its checksum would reject
// nearly every mutation before the decoder sees it, so the target writes a matching checksum
// over the input's last four bytes first: the mutations reach the entries, lengths and types.
// Decoding any bytes must not crash, and what decodes must survive an encode and a decode
// unchanged (the decoder accepts keys in any order, so the bytes themselves may differ).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/prefs/prefs_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= 4) {
        const std::uint32_t crc =
            viza::prefs_crc32(std::string_view(bytes).substr(0, bytes.size() - 4));
        for (int i = 0; i < 4; ++i) {
            bytes[bytes.size() - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFFu);
        }
    }
    std::string error;
    if (auto entries = viza::decode_prefs(bytes, error)) {
        const std::string again = viza::encode_prefs(*entries);
        std::string error_again;
        auto round = viza::decode_prefs(again, error_again);
        if (!round || *round != *entries) {
            std::abort();
        }
        // What the game writes is in its one canonical form.
        if (viza::encode_prefs(*round) != again) {
            std::abort();
        }
    }
    return 0;
}
