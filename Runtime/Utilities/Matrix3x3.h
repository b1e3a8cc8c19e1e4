#pragma once
#include "Runtime/Utilities/Vector3.h"

class Matrix4x4f;

// Column-major 3x3 float matrix: rotations and scales without translation. Element
// (row, column) is number row + 3·column. A new matrix is left unset: call a Set function.
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetScale(const Vector3f& scale);
    // Rotation by angle radians about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    Matrix3x3f& SetOrthoNormalBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    Matrix3x3f& SetOrthoNormalBasisInverse(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    // The rotation that takes the unit vector from onto the unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Matrix3x3f& Transpose();
    Matrix3x3f& operator*=(const Matrix3x3f& b);
    // False and unchanged when the matrix is singular.
    bool Invert();
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(
            m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
            m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
            m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
};

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// Rotation whose forward (+Z) is forward and whose up (+Y) leans towards up. False, with
// m untouched, when forward is too short or parallel to up.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& m);

// Euler angles (x, y, z) of the rotation Ry(y)·Rx(x)·Rz(z), each in 0..2π. False when
// the rotation is gimbal-locked and the angles are not unique (z is then 0).
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);
