#pragma once

#include <cstdint>

namespace viza {

// The phone vendors the ad host tells apart, by the activity's "platformName" field ("VIVO",
// "MI", "OPPO", exactly). The values are part of the contract with the ad host.
enum class platformName : std::int32_t {
    VIVO = 0,
    MI = 1,
    OPPO = 2,
};

}  // namespace viza
