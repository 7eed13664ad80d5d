#pragma once

#include <cstdint>

namespace viza {

// The game's one source of randomness, seeded once (`--seed`), identical on every compiler and
// platform (its own generator and bounding, not the standard library's distributions).
class Random {
public:
    explicit Random(std::uint64_t seed = 0) { reseed(seed); }
    void reseed(std::uint64_t seed);

    // min <= result < max_exclusive; returns min when the range is empty.
    int range_exclusive(int min, int max_exclusive);
    // min <= result <= max_inclusive; returns min when max_inclusive < min.
    int range_inclusive(int min, int max_inclusive);
    // min <= result < max (floats); min when max <= min.
    float range(float min, float max);
    float value01();  // [0, 1)
    std::uint64_t next_u64();

private:
    std::uint64_t bounded(std::uint64_t bound);  // [0, bound), unbiased; bound > 0
    std::uint64_t state_[4]{};
};

}  // namespace viza
