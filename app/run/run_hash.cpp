#include "app/run/run_hash.h"

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"

namespace viza {

namespace {

constexpr std::uint64_t seed_a = 0x243f6a8885a308d3ull;
constexpr std::uint64_t seed_b = 0x13198a2e03707344ull;

// One step of a multiply-xorshift mixer: every input bit reaches every output bit.
std::uint64_t step(std::uint64_t h, std::uint64_t word) {
    h ^= word + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 31);
}

std::uint64_t bytes_hash(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (unsigned char c : bytes) {
        h = (h ^ c) * 0x100000001b3ull;
    }
    return h;
}

}  // namespace

RunHash::RunHash(Engine& engine) : engine_(engine), state_(seed_a), log_(seed_b) {
    sink_ = engine_.log().add_sink(
        [this](const LogLine& line) {
            log_ = step(log_, line.level == LogLevel::error ? 2 : 1);
            log_ = step(log_, bytes_hash(line.text));
        },
        Log::Sink::always);
}

RunHash::~RunHash() {
    engine_.log().remove_sink(sink_);
}

void RunHash::mix(std::uint64_t word) {
    state_ = step(state_, word);
}

void RunHash::mix(std::string_view bytes) {
    mix(bytes_hash(bytes));
}

void RunHash::mix(float v) {
    if (std::isnan(v)) {
        v = std::numeric_limits<float>::quiet_NaN();
    } else if (v == 0.0f) {
        v = 0.0f;
    }
    mix(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v)));
}

void RunHash::fixed_step(float) {
    ++ticks_;
    hash_world();
}

void RunHash::hash_world() {
    mix(static_cast<std::uint64_t>(engine_.time().frame_count()));
    engine_.for_each_object([this](GameObject& go) {
        mix(go.name());
        mix(static_cast<std::uint64_t>(go.active_self()));
        const Transform& t = go.transform();
        const Vec3 p = t.local_position();
        const Quat q = t.local_rotation();
        const Vec3 s = t.local_scale();
        for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z, s.x, s.y, s.z}) {
            mix(v);
        }
        for (const auto& c : go.components()) {
            const auto* anim = dynamic_cast<const Animator*>(c.get());
            if (!anim) {
                continue;
            }
            anim->visit_parameters(
                [this](std::string_view name, ParamKind kind, float f, int i, bool b) {
                    mix(name);
                    mix(static_cast<std::uint64_t>(kind));
                    mix(f);
                    mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)));
                    mix(static_cast<std::uint64_t>(b));
                });
            mix(anim->current_state_name());
        }
    });
}

std::uint64_t RunHash::value() const {
    return step(step(state_, log_), static_cast<std::uint64_t>(ticks_));
}

std::string RunHash::line() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "hash: %016" PRIx64, value());
    return buf;
}

}  // namespace viza
