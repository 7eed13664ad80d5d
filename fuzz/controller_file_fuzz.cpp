// Animation controller files come from disk: any bytes parse or give an error, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/anim/controller.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    viza::parse_controller(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json",
                           error);
    return 0;
}
