// The engine's own trigonometry against the C library's float functions it replaces, over the
// angles and ratios a frame feeds them (a few turns either way; cosines in [-1, 1]).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/math/trig.h"

namespace {

std::vector<float> spread(float lo, float hi) {
    std::vector<float> v(1024);
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = lo + (hi - lo) * static_cast<float>((i * 613) % v.size()) / v.size();
    }
    return v;
}

template <typename F>
void run(benchmark::State& state, const std::vector<float>& in, F f) {
    float sum = 0;
    for (auto _ : state) {
        for (float x : in) {
            sum += f(x);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(in.size()));
}

const std::vector<float> angles = spread(-20.0f, 20.0f);
const std::vector<float> unit = spread(-1.0f, 1.0f);

void BM_SinOurs(benchmark::State& s) {
    run(s, angles, [](float x) { return viza::math::sin(x); });
}
void BM_SinLibm(benchmark::State& s) {
    run(s, angles, [](float x) { return std::sin(x); });
}
void BM_TanOurs(benchmark::State& s) {
    run(s, angles, [](float x) { return viza::math::tan(x); });
}
void BM_TanLibm(benchmark::State& s) {
    run(s, angles, [](float x) { return std::tan(x); });
}
void BM_AcosOurs(benchmark::State& s) {
    run(s, unit, [](float x) { return viza::math::acos(x); });
}
void BM_AcosLibm(benchmark::State& s) {
    run(s, unit, [](float x) { return std::acos(x); });
}
void BM_Atan2Ours(benchmark::State& s) {
    run(s, angles, [](float x) { return viza::math::atan2(x, 3.0f); });
}
void BM_Atan2Libm(benchmark::State& s) {
    run(s, angles, [](float x) { return std::atan2(x, 3.0f); });
}

BENCHMARK(BM_SinOurs);
BENCHMARK(BM_SinLibm);
BENCHMARK(BM_TanOurs);
BENCHMARK(BM_TanLibm);
BENCHMARK(BM_AcosOurs);
BENCHMARK(BM_AcosLibm);
BENCHMARK(BM_Atan2Ours);
BENCHMARK(BM_Atan2Libm);

}  // namespace
