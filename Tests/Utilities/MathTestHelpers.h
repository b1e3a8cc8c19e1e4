/*
 * Gives GoogleTest readable output for vectors, quaternions and matrices, and compares them
 * component by component. The PrintTo overloads are global so that GoogleTest and Show find them
 * through the argument's type. The typed Near overloads hand their component count to the
 * template, and SameRotation builds on Near. BitEqual is the strict counterpart, for results that
 * must be exact or untouched.
 */
#pragma once
// Printers and tolerance comparisons for the math value types, so a failing check shows
// both values in full.
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

inline void PrintTo(const Vector3f& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Quaternionf& q, std::ostream* os) { *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")"; }

inline void PrintTo(const Matrix4x4f& m, std::ostream* os)
{
    // Prints rows as written on paper, although the floats are stored column by column.
    for (int r = 0; r < 4; ++r)
        *os << "\n  [" << m.Get(r, 0) << ", " << m.Get(r, 1) << ", " << m.Get(r, 2) << ", " << m.Get(r, 3) << "]";
}

inline void PrintTo(const Matrix3x3f& m, std::ostream* os)
{
    for (int r = 0; r < 3; ++r)
        *os << "\n  [" << m.Get(r, 0) << ", " << m.Get(r, 1) << ", " << m.Get(r, 2) << "]";
}

namespace MathTest
{
template <class T>
std::string Show(const T& value)
{
    std::ostringstream os;
    PrintTo(value, &os);
    return os.str();
}

// True when every component of a and b differs by at most tolerance (and neither is NaN).
template <class T>
testing::AssertionResult Near(const T& expected, const T& actual, float tolerance, int count)
{
    // The index in a failure message follows storage order. For a 4x4 matrix, component 13 is row
    // 13 % 4 = 1, column 13 / 4 = 3.
    const float* e = expected.GetPtr();
    const float* a = actual.GetPtr();
    for (int i = 0; i < count; ++i)
    {
        // Written as a negated <= because comparisons with NaN are false; a plain > would let NaN
        // pass.
        if (!(std::fabs(e[i] - a[i]) <= tolerance))
            return testing::AssertionFailure() << "component " << i << " differs by more than " << tolerance
                                               << "\n expected " << Show(expected) << "\n   actual " << Show(actual);
    }
    return testing::AssertionSuccess();
}

// The count has to match the type's number of floats, as a larger one would read past its end.
inline testing::AssertionResult Near(const Vector3f& e, const Vector3f& a, float tolerance) { return Near(e, a, tolerance, 3); }
inline testing::AssertionResult Near(const Quaternionf& e, const Quaternionf& a, float tolerance) { return Near(e, a, tolerance, 4); }
inline testing::AssertionResult Near(const Matrix3x3f& e, const Matrix3x3f& a, float tolerance) { return Near(e, a, tolerance, 9); }
inline testing::AssertionResult Near(const Matrix4x4f& e, const Matrix4x4f& a, float tolerance) { return Near(e, a, tolerance, 16); }

// q and −q are the same rotation.
inline testing::AssertionResult SameRotation(const Quaternionf& e, const Quaternionf& a, float tolerance)
{
    // Example: (0, 0, 0, 1) and (0, 0, 0, -1) match through the second test.
    if (Near(e, a, tolerance) || Near(-e, a, tolerance))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "neither q nor -q matches\n expected " << Show(e) << "\n   actual " << Show(a);
}

inline Matrix4x4f Identity4()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

inline Matrix3x3f Identity3()
{
    Matrix3x3f m;
    m.SetIdentity();
    return m;
}

// A matrix filled with one value, for checking that a function left its output alone.
inline Matrix4x4f Filled4(float value)
{
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = value;
    return m;
}

inline Matrix3x3f Filled3(float value)
{
    Matrix3x3f m;
    for (float& f : m.m_Data)
        f = value;
    return m;
}

// Compares bytes, so 0.0 and -0.0 differ, while NaNs with the same bits are equal.
inline bool BitEqual(const Matrix4x4f& a, const Matrix4x4f& b) { return std::memcmp(a.m_Data, b.m_Data, sizeof a.m_Data) == 0; }
inline bool BitEqual(const Matrix3x3f& a, const Matrix3x3f& b) { return std::memcmp(a.m_Data, b.m_Data, sizeof a.m_Data) == 0; }
}
