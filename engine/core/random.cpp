/*
 * Produces a number stream that depends on the seed alone. reseed spreads one seed over the four
 * state words, next_u64 advances them, and the other draws are built on its output. An empty range
 * draws nothing and bounded may draw repeatedly, so the calls made so far decide what later ones
 * return.
 */
#include "engine/core/random.h"

namespace viza {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::reseed(std::uint64_t seed) {
    for (auto& s : state_) {
        // splitmix advances seed through its reference, so the four words differ and cannot all be
        // zero, a state the generator would never leave.
        s = splitmix(seed);
    }
}

// xoshiro256**
std::uint64_t Random::next_u64() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

std::uint64_t Random::bounded(std::uint64_t bound) {
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    // limit is a multiple of bound. For bound 10 the remainder is 5, so the top 6 of the 2^64
    // values are drawn again.
    std::uint64_t r;
    do {
        r = next_u64();
    } while (r >= limit);
    return r % bound;
}

int Random::range_exclusive(int min, int max_exclusive) {
    if (max_exclusive <= min) {
        return min;
    }
    // Widened before subtracting, because INT_MIN to INT_MAX spans 4294967295, too much for an
    // int.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max_exclusive) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(bounded(span)));
}

int Random::range_inclusive(int min, int max_inclusive) {
    if (max_inclusive < min) {
        return min;
    }
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max_inclusive) - min) + 1;
    return static_cast<int>(min + static_cast<std::int64_t>(bounded(span)));
}

float Random::value01() {
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is
    // 16777215/16777216.
    return static_cast<float>(next_u64() >> 40) * (1.0f / 16777216.0f);
}

float Random::range(float min, float max) {
    if (!(max > min)) {
        return min;
    }
    float v = min + (max - min) * value01();
    // Rounding in the sum can reach max even though value01 stays below 1.
    return v < max ? v : min;
}

}  // namespace viza
