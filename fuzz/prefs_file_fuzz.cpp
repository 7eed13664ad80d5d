// The preference file is saved data that may be damaged: decoding any bytes must not crash,
// and what decodes must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/prefs/prefs_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto entries = viza::decode_prefs(bytes, error)) {
        if (viza::encode_prefs(*entries) != bytes) {
            std::abort();
        }
    }
    return 0;
}
