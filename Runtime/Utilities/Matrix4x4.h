#pragma once
#include "Runtime/Utilities/Vector3.h"

class Matrix3x3f;
struct Quaternionf;

// Column-major 4x4 float matrix: transforms, views and projections. Element (row, column)
// is number row + 4·column; the translation is numbers 12 to 14. A new matrix is left
// unset: call a Set function.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetTR(const Vector3f& translation, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale);
    // The inverse of SetTR(translation, rotation) for a unit rotation.
    Matrix4x4f& SetTRInverse(const Vector3f& translation, const Quaternionf& rotation);
    Matrix4x4f& SetOrthoNormalBasisInverse(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    // fieldOfView is the vertical angle in degrees; the camera looks down −Z and depth
    // maps to −1..1.
    Matrix4x4f& SetPerspective(float fieldOfView, float aspect, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

    void SetPosition(const Vector3f& v) { m_Data[12] = v.x; m_Data[13] = v.y; m_Data[14] = v.z; }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }

    // In place: this·S(scale) and this·T(translation).
    Matrix4x4f& Scale(const Vector3f& scale);
    Matrix4x4f& Translate(const Vector3f& translation);

    Matrix4x4f& Transpose();
    Matrix4x4f& operator*=(const Matrix4x4f& b);

    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        const float* m = m_Data;
        return Vector3f(
            m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    }

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        const float* m = m_Data;
        return Vector3f(
            m[0] * v.x + m[4] * v.y + m[8] * v.z,
            m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z);
    }

    // Projects p and divides by w. False, with out zero, when w is too close to 0 for the
    // division to mean anything (a point on the camera plane).
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;

    // Inverse transforms for matrices whose 3x3 part is a pure rotation.
    Vector3f InverseMultiplyPoint3Affine(const Vector3f& p) const
    {
        return InverseMultiplyVector3Affine(p - GetPosition());
    }
    Vector3f InverseMultiplyVector3Affine(const Vector3f& v) const
    {
        const float* m = m_Data;
        return Vector3f(
            m[0] * v.x + m[1] * v.y + m[2] * v.z,
            m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z);
    }

    bool IsIdentity(float epsilon) const;
};

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);

// Gaussian elimination with partial pivoting. False, with out untouched, when the matrix is
// singular. in and out may be the same matrix.
bool InvertMatrix4x4_Full(const Matrix4x4f& in, Matrix4x4f& out);
// Inverse of an affine matrix through the cofactors of its 3x3 part. False, with out all
// zero, when that part is (nearly) singular.
bool InvertMatrix4x4_General3D(const Matrix4x4f& in, Matrix4x4f& out);

// MultiplyPoint3 over arrays; in and out may be the same array. Nothing for count ≤ 0.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// The upper 3x3 times each vector.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
