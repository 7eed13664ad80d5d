#include "engine/math/trig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using viza::math::acos;
using viza::math::asin;
using viza::math::atan;
using viza::math::atan2;
using viza::math::cos;
using viza::math::sin;
using viza::math::tan;

using Lim = std::numeric_limits<float>;
constexpr float inf = Lim::infinity();
constexpr float nan = Lim::quiet_NaN();

// Every NaN counts as one value; otherwise the bits must agree, so -0 is not +0.
bool same(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::string show(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a (%.9g)", double(v), double(v));
    return text;
}

// The edges every function must get exactly right, and the values around them.
const std::vector<float> edges = {0.0f,
                                  -0.0f,
                                  1.0f,
                                  -1.0f,
                                  Lim::denorm_min(),
                                  -Lim::denorm_min(),
                                  1e-40f,
                                  -1e-40f,
                                  Lim::min(),
                                  -Lim::min(),
                                  1e-20f,
                                  -1e-7f,
                                  0.5f,
                                  -0.5f,
                                  0.70710677f,
                                  0.99999994f,
                                  -0.99999994f,
                                  1.00000012f,
                                  -1.00000012f,
                                  2.0f,
                                  inf,
                                  -inf,
                                  nan,
                                  -nan,
                                  Lim::max(),
                                  -Lim::max()};

// Angles where reductions go wrong: near multiples of pi/2 (the float nearest pi/2, pi, ...),
// large ones whose reduction needs bits far into 2/pi, and some in between.
const std::vector<float> angles = {0.78539816f, 0.78539819f, 1.5707963f,   -1.5707964f, 3.1415927f,
                                   -3.1415925f, 4.712389f,   6.2831855f,   -6.2831850f, 10.0f,
                                   100.0f,      355.0f,      -1000.0f,     12345.678f,  1e5f,
                                   1.6e6f,      -3e7f,       1e10f,        -7.5e22f,    1e30f,
                                   3.4e38f,     823549.6f,   102940408.0f, 0.2f,        -0.3333f};

// A sweep of both signs over every binade, in steps of odd mantissas.
std::vector<float> sweep(float lo, float hi, int per_binade) {
    std::vector<float> out;
    for (float base = lo; base < hi; base *= 2.0f) {
        for (int i = 0; i < per_binade; ++i) {
            const float v = base * (1.0f + (2.0f * i + 1.0f) / (2.0f * per_binade) * 0.999f);
            out.push_back(v);
            out.push_back(-v);
        }
    }
    return out;
}

template <typename Ours, typename Reference>
void expect_agreement(const char* name, const std::vector<float>& inputs, Ours ours,
                      Reference ref) {
    int wrong = 0;
    for (float x : inputs) {
        const float want = static_cast<float>(ref(static_cast<double>(x)));
        const float got = ours(x);
        if (!same(got, want) && ++wrong <= 5) {
            ADD_FAILURE() << name << "(" << show(x) << ") = " << show(got) << ", expected "
                          << show(want);
        }
    }
    EXPECT_EQ(wrong, 0) << name << " over " << inputs.size() << " inputs";
}

std::vector<float> join(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Trig, SinCosTanAgreeWithTheDoubleFunctionsRounded) {
    const auto inputs = join(join(edges, angles), sweep(1e-30f, 1e30f, 24));
    expect_agreement(
        "sin", inputs, [](float x) { return sin(x); }, [](double x) { return std::sin(x); });
    expect_agreement(
        "cos", inputs, [](float x) { return cos(x); }, [](double x) { return std::cos(x); });
    expect_agreement(
        "tan", inputs, [](float x) { return tan(x); }, [](double x) { return std::tan(x); });
}

TEST(Trig, InverseFunctionsAgreeWithTheDoubleFunctionsRounded) {
    const auto unit = join(edges, sweep(1e-30f, 1.0f, 200));
    expect_agreement(
        "asin", unit, [](float x) { return asin(x); }, [](double x) { return std::asin(x); });
    expect_agreement(
        "acos", unit, [](float x) { return acos(x); }, [](double x) { return std::acos(x); });
    const auto wide = join(join(edges, angles), sweep(1e-30f, 1e30f, 24));
    expect_agreement(
        "atan", wide, [](float x) { return atan(x); }, [](double x) { return std::atan(x); });
    EXPECT_TRUE(std::isnan(acos(-1.00000012f)));
    EXPECT_EQ(acos(-1.0f), 3.14159274f);
}

TEST(Trig, Atan2AgreesInEveryQuadrantAndAtEveryEdge) {
    std::vector<float> values = edges;
    for (float v : {0.1f, 3.0f, 1e-30f, 7e25f, 0.57735026f}) {
        values.push_back(v);
        values.push_back(-v);
    }
    int wrong = 0;
    for (float y : values) {
        for (float x : values) {
            const float want = static_cast<float>(std::atan2(double(y), double(x)));
            const float got = atan2(y, x);
            if (!same(got, want) && ++wrong <= 5) {
                ADD_FAILURE() << "atan2(" << show(y) << ", " << show(x) << ") = " << show(got)
                              << ", expected " << show(want);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Trig, DoubleFormsStayWithinTheirStatedError) {
    for (double x = -1.0; x <= 1.0; x += 1.0 / 64) {
        EXPECT_NEAR(acos(x), std::acos(x), 1e-15) << x;
        EXPECT_NEAR(atan2(x, 0.25), std::atan2(x, 0.25), 1e-15) << x;
    }
    EXPECT_TRUE(std::isnan(acos(1.5)));
    EXPECT_EQ(atan2(-0.0, -1.0), -3.141592653589793);
}

}  // namespace
