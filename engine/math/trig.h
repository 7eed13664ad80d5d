#pragma once

// The engine's own trigonometry. The C library's float functions are not the same everywhere:
// x86-64 and arm64 builds of one glibc disagree in the last bit for some inputs of tanf, asinf,
// acosf and atan2f, and a phone's C library differs again. These are computed in double with
// nothing but +, -, *, / and sqrt (all exactly rounded by IEEE 754, and never fused: the project
// builds with -ffp-contract=off), so every machine gets the same bits. Each float result is the
// exactly rounded value except, rarely, one ulp off where the true value lies within about 1e-16
// of half-way between two floats. Everything the run hash sees uses these instead of std::.
//
// Arguments in radians. Edges follow the C library: +-0 keeps its sign where the C functions do
// (sin, tan, asin, atan, atan2), NaN in gives NaN out, sin/cos/tan of an infinity and asin/acos
// outside [-1, 1] are NaN, atan2 of zeros and infinities gives the C library's quadrant angles.
namespace viza::math {

float sin(float x);
float cos(float x);
float tan(float x);
float asin(float x);
float acos(float x);
float atan(float x);
float atan2(float y, float x);

// Double forms for code that works in double. Same machinery, so a few units in the last place
// from the true value rather than exactly rounded; still identical on every machine.
double acos(double x);
double atan2(double y, double x);

}  // namespace viza::math
