// The wardrobe's saved ownership arrays come back from storage that may be damaged or edited:
// reading any text must not crash, what reads must survive a write and a read again, and the
// Base64 layer must give back exactly the text it accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/progress/base64.h"
#include "game/progress/saved_bools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = viza::base64_decode(text)) {
        if (viza::base64_encode(*bytes) != text) {
            std::abort();
        }
    }
    if (auto values = viza::saved_bools::decode(text)) {
        if (values->size() > static_cast<std::size_t>(viza::saved_bools::max_count) ||
            viza::saved_bools::decode(viza::saved_bools::encode(*values)) != values) {
            std::abort();
        }
    }
    return 0;
}
