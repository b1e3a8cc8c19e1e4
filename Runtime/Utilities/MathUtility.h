#pragma once
// Scalar helpers shared by the vector, matrix and bounds code.
#include <cmath>

constexpr float kPI = 3.14159265358979323846f;
// 2π as the nearest float, and the bound above which an angle wraps back into 0..2π.
constexpr float kTwoPI = 6.2831855f;

inline float Sqr(float x) { return x * x; }

inline float FloatMin(float a, float b) { return b < a ? b : a; }
inline float FloatMax(float a, float b) { return b > a ? b : a; }

// 1/√x, with 0 for 0 so that normalising a zero vector leaves it zero instead of
// producing non-numbers.
inline float FastInvSqrt(float x)
{
    return x == 0.0f ? 0.0f : 1.0f / std::sqrt(x);
}
