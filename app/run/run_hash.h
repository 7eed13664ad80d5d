#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/service.h"

namespace viza {

class Engine;

// A fingerprint of a whole run: at every physics tick, every object of every loaded scene (in
// hierarchy order: name, active flag, local position, rotation and scale) and every parameter of
// its animation controllers (and their current states); plus every line the log writes, whatever
// the log switch says. Two runs with the same seed, options and touches give the same value on
// every build of the game (compilers, optimisation, sanitizers), so a changed value means the
// game behaved differently.
//
// Floats are hashed by their bits (with -0 as 0 and every NaN as one NaN), never by formatted
// text; only ordered containers are walked. Add it to the engine before the first frame; it
// stays for the engine's life.
class RunHash : public Service {
public:
    explicit RunHash(Engine& engine);
    ~RunHash() override;
    RunHash(const RunHash&) = delete;
    RunHash& operator=(const RunHash&) = delete;

    std::uint64_t value() const;
    // "hash: " and the value as 16 lower-case hexadecimal digits.
    std::string line() const;
    std::int64_t ticks() const { return ticks_; }

    void fixed_step(float dt) override;

private:
    void mix(std::uint64_t word);
    void mix(std::string_view bytes);
    void mix(float v);
    void hash_world();

    Engine& engine_;
    int sink_ = 0;
    std::uint64_t state_;
    std::uint64_t log_;
    std::int64_t ticks_ = 0;
};

}  // namespace viza
