#pragma once

// Benchmark counters from an engine's frame profile: each phase and service hook in microseconds
// a frame, the whole frame as "frame".
#include <benchmark/benchmark.h>

#include "engine/core/frame_profile.h"

namespace viza::bench {

inline void report_breakdown(benchmark::State& state, const FrameProfile& profile) {
    const double frames = static_cast<double>(profile.frames());
    if (frames == 0) {
        return;
    }
    for (const FrameProfile::Entry& e : profile.entries()) {
        const double us = e.seconds / frames * 1e6;
        if (us >= 0.1) {  // not the hooks a service leaves empty
            state.counters[e.name] = us;
        }
    }
    state.counters["frame"] = profile.frame_seconds() / frames * 1e6;
}

}  // namespace viza::bench
