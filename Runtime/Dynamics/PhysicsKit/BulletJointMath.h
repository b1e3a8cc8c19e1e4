#pragma once
// Small numbers and sums the Bullet back end's solver files share: the strongest drive and the
// fastest motor a joint hands the library, the helpers that keep values within them, and a 3x3
// solve in double.
#include <LinearMath/btScalar.h>

#include <algorithm>
#include <cmath>

// Springs, dampers, forces, speeds and targets of drives and motors reach the library no larger
// than these: a joint asked for more would drive its bodies faster than the solver's products can
// carry in one step, and hand the bodies around them no numbers.
const float kMaxJointStrength = 1e20f;
const float kMaxJointSpeed = 1e8f;
inline float Strength(float value) { return std::min(value, kMaxJointStrength); }
inline float Clamped(float value, float limit) { return std::max(-limit, std::min(limit, value)); }
inline btScalar Square(btScalar value) { return value * value; }

inline double Determinant3(const double m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Cramer's rule; false where the matrix has no inverse or the answer no numbers.
inline bool Solve3(const double m[3][3], const double rhs[3], double out[3])
{
    const double det = Determinant3(m);
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det))
        return false;
    for (int col = 0; col < 3; ++col)
    {
        double t[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                t[r][c] = c == col ? rhs[r] : m[r][c];
        out[col] = Determinant3(t) / det;
        if (!std::isfinite(out[col]))
            return false;
    }
    return true;
}
