#include "engine/math/trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace viza::math {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The first 352 bits of the binary fraction of 2/pi, for reducing large angles exactly.
constexpr std::uint32_t two_over_pi[] = {0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0,
                                         0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
                                         0xb7246e3a, 0x424dd2e0, 0x06492eea};
constexpr int two_over_pi_words = sizeof(two_over_pi) / sizeof(two_over_pi[0]);

// 64-bit targets only (x86-64, arm64), as the game is.
__extension__ typedef unsigned __int128 u128;

std::uint32_t two_over_pi_word(int w) {
    return w < 0 || w >= two_over_pi_words ? 0 : two_over_pi[w];
}

// Bits pos .. pos + 63 of 2/pi, bit 1 being the first after the binary point (bits at 0 and
// before are the integer part, 0).
std::uint64_t two_over_pi_bits(int pos) {
    const int offset = pos - 1;
    const int word = offset >= 0 ? offset / 32 : -((-offset + 31) / 32);
    const int shift = offset - word * 32;
    const u128 chunk = (u128(two_over_pi_word(word)) << 64) |
                       (u128(two_over_pi_word(word + 1)) << 32) | two_over_pi_word(word + 2);
    return std::uint64_t(chunk >> (32 - shift));
}

// x = quadrant * pi/2 + r with |r| <= pi/4 (within rounding), for finite x >= 0 of any size.
// x is m * 2^k with a 24-bit integer m; x * 2/pi modulo 4 then needs only the bits of 2/pi from
// k - 1 on (earlier ones give multiples of 4), taken as a 128-bit fixed-point number with two
// integer bits: the product wraps modulo 4 by itself. 24 + 128 bits leave over 100 bits for r
// even when x lies close to a multiple of pi/2.
double reduce(float x, int& quadrant) {
    if (x <= float(pi / 4)) {
        quadrant = 0;
        return x;
    }
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint64_t m = (bits & 0x7fffff) | 0x800000;
    const int k = int(bits >> 23) - 150;
    const u128 window = (u128(two_over_pi_bits(k - 1)) << 64) | two_over_pi_bits(k + 63);
    const u128 product = m * window;
    const u128 one = u128(1) << 126;
    const u128 rounded = (product + (one >> 1)) >> 126;
    quadrant = int(rounded & 3);
    const u128 frac = product - (rounded << 126);  // signed, |frac| <= one / 2, modulo 2^128
    const bool negative = (frac >> 127) != 0;
    const u128 size = negative ? -frac : frac;
    const double hi = double(std::uint64_t(size >> 64)) * 0x1p-62;
    const double lo = double(std::uint64_t(size)) * 0x1p-126;
    const double turns = hi + lo;
    return (negative ? -turns : turns) * half_pi;
}

// Taylor series to the 17th and 18th powers: below 1e-19 off for |r| <= pi/4.
double sin_kernel(double r) {
    const double r2 = r * r;
    double p = 1.0 / 355687428096000.0;
    p = p * r2 - 1.0 / 1307674368000.0;
    p = p * r2 + 1.0 / 6227020800.0;
    p = p * r2 - 1.0 / 39916800.0;
    p = p * r2 + 1.0 / 362880.0;
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    return r + r * r2 * p;
}

double cos_kernel(double r) {
    const double r2 = r * r;
    double p = -1.0 / 6402373705728000.0;
    p = p * r2 + 1.0 / 20922789888000.0;
    p = p * r2 - 1.0 / 87178291200.0;
    p = p * r2 + 1.0 / 479001600.0;
    p = p * r2 - 1.0 / 3628800.0;
    p = p * r2 + 1.0 / 40320.0;
    p = p * r2 - 1.0 / 720.0;
    p = p * r2 + 1.0 / 24.0;
    return 1.0 - 0.5 * r2 + r2 * r2 * p;
}

// atan(z) for 0 <= z <= 1. Two halvings (atan z = 2 atan(z / (1 + sqrt(1 + z^2)))) bring z
// below tan(pi/16) ~ 0.2, where 13 terms of the series are below 1e-18 off.
double atan_unit(double z) {
    z = z / (1.0 + std::sqrt(1.0 + z * z));
    z = z / (1.0 + std::sqrt(1.0 + z * z));
    const double z2 = z * z;
    double p = 1.0 / 25.0;
    p = -p * z2 + 1.0 / 23.0;
    p = -p * z2 + 1.0 / 21.0;
    p = -p * z2 + 1.0 / 19.0;
    p = -p * z2 + 1.0 / 17.0;
    p = -p * z2 + 1.0 / 15.0;
    p = -p * z2 + 1.0 / 13.0;
    p = -p * z2 + 1.0 / 11.0;
    p = -p * z2 + 1.0 / 9.0;
    p = -p * z2 + 1.0 / 7.0;
    p = -p * z2 + 1.0 / 5.0;
    p = -p * z2 + 1.0 / 3.0;
    return 4.0 * (z - z * z2 * p);
}

double atan2_double(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) {
        return nan;
    }
    const double ay = std::fabs(y), ax = std::fabs(x);
    double a;
    if (ay == 0.0) {
        a = 0.0;
    } else if (ax == 0.0) {
        a = half_pi;
    } else if (std::isinf(ay)) {
        a = std::isinf(ax) ? pi / 4 : half_pi;
    } else if (std::isinf(ax)) {
        a = 0.0;
    } else if (ay <= ax) {
        a = atan_unit(ay / ax);
    } else {
        a = half_pi - atan_unit(ax / ay);
    }
    if (std::signbit(x)) {
        a = ay == 0.0 ? pi : (std::isinf(ay) && std::isinf(ax) ? 3 * pi / 4 : pi - a);
    }
    return std::copysign(a, y);
}

// acos through atan2 of (sqrt(1 - x^2), x): accurate at both ends where a series or
// acos(x) = pi/2 - asin(x) would lose digits.
double acos_double(double x) {
    if (!(std::fabs(x) <= 1.0)) {
        return nan;
    }
    return atan2_double(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

}  // namespace

float sin(float x) {
    if (!std::isfinite(x)) {
        return float(nan);
    }
    int quadrant;
    const double r = reduce(std::fabs(x), quadrant);
    const double s = quadrant & 1 ? cos_kernel(r) : sin_kernel(r);
    const double v = quadrant & 2 ? -s : s;
    return float(std::signbit(x) ? -v : v);
}

float cos(float x) {
    if (!std::isfinite(x)) {
        return float(nan);
    }
    int quadrant;
    const double r = reduce(std::fabs(x), quadrant);
    const double c = quadrant & 1 ? sin_kernel(r) : cos_kernel(r);
    return float((quadrant + 1) & 2 ? -c : c);
}

float tan(float x) {
    if (!std::isfinite(x)) {
        return float(nan);
    }
    int quadrant;
    const double r = reduce(std::fabs(x), quadrant);
    const double s = sin_kernel(r), c = cos_kernel(r);
    const double t = quadrant & 1 ? -c / s : s / c;
    return float(std::signbit(x) ? -t : t);
}

float asin(float x) {
    if (!(std::fabs(x) <= 1.0f)) {
        return float(nan);
    }
    // 1 - x and 1 + x are exact in double for a float x, and so is their product.
    const double d = x;
    return float(atan2_double(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float acos(float x) {
    return float(acos_double(x));
}

float atan(float x) {
    return float(atan2_double(x, 1.0));
}

float atan2(float y, float x) {
    return float(atan2_double(y, x));
}

double acos(double x) {
    return acos_double(x);
}

double atan2(double y, double x) {
    return atan2_double(y, x);
}

}  // namespace viza::math
