/*
 * Builds, combines, inverts and applies 4x4 float matrices stored column by column, with vectors
 * multiplied on the right. Each function that changes a matrix returns it, so calls can be
 * chained, and in a product the right-hand factor reaches a point first. Rotations are filled in
 * by QuaternionToMatrix, after which scale and translation are written over the result. The two
 * inverses differ in scope: one eliminates on all sixteen elements, the other reads only the 3x3
 * part and the translation.
 */
#include "Runtime/Utilities/Matrix4x4.h"

#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Quaternion.h"

#include <cmath>
#include <utility>

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
        // One index serves both the bottom row and the translation column, so only the corner is
        // left for after the loop.
        Get(3, column) = 0.0f;
        Get(column, 3) = 0.0f;
    }
    Get(3, 3) = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    // SetScale clears every element first, so this also works on a matrix that was never set.
    return SetScale(Vector3f::one);
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    for (float& f : m_Data)
        f = 0.0f;
    // Diagonal element n is number n + 4·n, hence 0, 5, 10 and 15.
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    // The identity must come first: it zeroes the translation that SetPosition then writes.
    SetIdentity();
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& translation, const Quaternionf& rotation)
{
    // SetPosition touches only elements 12 to 14; everything else, the bottom row included, is
    // what QuaternionToMatrix leaves.
    QuaternionToMatrix(rotation, *this);
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale)
{
    QuaternionToMatrix(rotation, *this);
    // Scaling whole columns gives rotation·scale, so a point is scaled along its own axes before
    // it is turned. A scale of (2, 1, 1) doubles the image of the x axis, wherever the rotation
    // points it.
    for (int row = 0; row < 3; ++row)
    {
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& translation, const Quaternionf& rotation)
{
    // The inverse of T·R is R⁻¹·T⁻¹, and the conjugate equals R⁻¹ only for a unit quaternion.
    // Translate multiplies from the right, so the negative translation acts first: with
    // translation (5, 0, 0), the point (5, 0, 0) lands on the origin under any rotation.
    QuaternionToMatrix(Conjugate(rotation), *this);
    return Translate(-translation);
}

Matrix4x4f& Matrix4x4f::SetOrthoNormalBasisInverse(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ)
{
    // The axes become rows, so a vector is turned into its dot products with inX, inY and inZ.
    // This transpose is the inverse only while the axes are unit length and mutually
    // perpendicular.
    Get(0, 0) = inX.x; Get(0, 1) = inX.y; Get(0, 2) = inX.z; Get(0, 3) = 0.0f;
    Get(1, 0) = inY.x; Get(1, 1) = inY.y; Get(1, 2) = inY.z; Get(1, 3) = 0.0f;
    Get(2, 0) = inZ.x; Get(2, 1) = inZ.y; Get(2, 2) = inZ.z; Get(2, 3) = 0.0f;
    Get(3, 0) = 0.0f;  Get(3, 1) = 0.0f;  Get(3, 2) = 0.0f;  Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fieldOfView, float aspect, float zNear, float zFar)
{
    // Dividing by 360 instead of 180 converts to radians and halves the angle at once: 90 degrees
    // gives a quarter of pi and a cotangent of 1.
    float halfAngle = fieldOfView * kPI / 360.0f;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    // Negative for zNear < zFar. With planes 1 and 3 it is −2, so the depth row holds −2 and −3: z
    // = −1 gives −1 / 1 = −1, and z = −3 gives 3 / 3 = 1.
    float depth = zNear - zFar;

    for (float& f : m_Data)
        f = 0.0f;
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zFar + zNear) / depth;
    Get(2, 3) = 2.0f * zNear * zFar / depth;
    // Makes w equal to −z, positive in front of the camera; the corner element stays 0 for the
    // same reason.
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // The identity supplies the bottom row 0 0 0 1, so w stays 1 and size does not depend on
    // depth.
    SetIdentity();
    float width = right - left;
    float height = top - bottom;
    float depth = zFar - zNear;
    // Opposite bounds must differ, as their distance is the divisor. Left 0 and right 4 give
    // factor 0.5 and offset −1, taking 0 to −1 and 4 to 1.
    Get(0, 0) = 2.0f / width;
    Get(0, 3) = -(right + left) / width;
    Get(1, 1) = 2.0f / height;
    Get(1, 3) = -(top + bottom) / height;
    Get(2, 2) = -2.0f / depth;
    Get(2, 3) = -(zFar + zNear) / depth;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    // The bottom row is scaled too, so the product is also right for a projection, whose bottom
    // row is not 0 0 0 1.
    for (int row = 0; row < 4; ++row)
    {
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Multiplying by a translation changes only the last column. The offset passes through the
    // existing matrix: after a scale of 2, moving by (3, 0, 0) adds 6 to the x position.
    for (int row = 0; row < 4; ++row)
        Get(row, 3) = Get(row, 0) * t.x + Get(row, 1) * t.y + Get(row, 2) * t.z + Get(row, 3);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Starting right of the diagonal swaps each pair once; starting at 0 would swap it back again.
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column)
            std::swap(Get(row, column), Get(column, row));
    return *this;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Column j of the product is a's columns weighted by column j of b: four independent
    // multiply-adds of whole columns, which the compiler keeps in vector registers.
    Matrix4x4f r;
    for (int j = 0; j < 4; ++j)
    {
        const float b0 = b.m_Data[4 * j + 0];
        const float b1 = b.m_Data[4 * j + 1];
        const float b2 = b.m_Data[4 * j + 2];
        const float b3 = b.m_Data[4 * j + 3];
        for (int i = 0; i < 4; ++i)
            r.m_Data[4 * j + i] = a.m_Data[i] * b0 + a.m_Data[4 + i] * b1 + a.m_Data[8 + i] * b2 + a.m_Data[12 + i] * b3;
    }
    return r;
}

// The product is built in a separate matrix before the assignment, so b may be this very matrix.
Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& b)
{
    *this = *this * b;
    return *this;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    const float* m = m_Data;
    // The bottom row times (p, 1). A NaN fails the comparison below and is reported as false,
    // while a negative w, from a point behind a perspective camera, is divided like any other.
    float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (std::fabs(w) > 0.0000001f)
    {
        out = MultiplyPoint3(p) / w;
        return true;
    }
    out = Vector3f::zero;
    return false;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float expected = row == column ? 1.0f : 0.0f;
            // Written as a negation so that a NaN element counts as a mismatch. The comparison is
            // strict, so an epsilon of 0 matches nothing.
            if (!(std::fabs(Get(row, column) - expected) < epsilon))
                return false;
        }
    return true;
}

bool InvertMatrix4x4_Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    // [in | identity] as four rows of eight; rows are swapped through pointers.
    float rows[4][8];
    float* r[4];
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            rows[i][j] = in.Get(i, j);
            rows[i][4 + j] = i == j ? 1.0f : 0.0f;
        }
        r[i] = rows[i];
    }

    for (int column = 0; column < 4; ++column)
    {
        // Partial pivoting: the largest magnitude wins, the earlier row on a tie.
        int pivot = column;
        for (int i = column + 1; i < 4; ++i)
            if (std::fabs(r[i][column]) > std::fabs(r[pivot][column]))
                pivot = i;
        // Swapping pointers moves all eight entries of a row, so the right half records the row
        // exchanges by itself.
        std::swap(r[column], r[pivot]);
        // The largest candidate being zero means no row can supply a pivot. The test is exact, so
        // a nearly singular matrix passes and can give huge elements.
        if (r[column][column] == 0.0f)
            return false;

        const float* p = r[column];
        for (int i = column + 1; i < 4; ++i)
        {
            float factor = r[i][column] / p[column];
            if (factor == 0.0f)
                continue;
            // Starts past the pivot column: the eliminated entry keeps its old value, which is
            // harmless because later steps read only on and right of the diagonal.
            for (int k = column + 1; k < 8; ++k)
                if (p[k] != 0.0f)
                    r[i][k] -= factor * p[k];
        }
    }

    // Back-substitution, bottom row first, on the right half only: the left half is now
    // upper triangular and its entries are read as the coefficients.
    for (int i = 3; i >= 0; --i)
    {
        float* row = r[i];
        // Rows below i are already finished, so their right halves are final rows of the inverse.
        for (int k = i + 1; k < 4; ++k)
        {
            float factor = row[k];
            if (factor == 0.0f)
                continue;
            for (int j = 4; j < 8; ++j)
                row[j] -= factor * r[k][j];
        }
        float inverse = 1.0f / row[i];
        for (int j = 4; j < 8; ++j)
            row[j] *= inverse;
    }

    // Read through r, since the swaps reordered only the pointers and not the rows array.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.Get(i, j) = r[i][4 + j];
    return true;
}

bool InvertMatrix4x4_General3D(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float* m = in.m_Data;
    // Six products of the determinant; summing the positive and negative ones apart keeps
    // cancellation to a single subtraction.
    float positive = 0.0f;
    float negative = 0.0f;
    float t = m[0] * m[5] * m[10];
    (t >= 0.0f ? positive : negative) += t;
    t = m[4] * m[9] * m[2];
    (t >= 0.0f ? positive : negative) += t;
    t = m[8] * m[1] * m[6];
    (t >= 0.0f ? positive : negative) += t;
    t = -m[8] * m[5] * m[2];
    (t >= 0.0f ? positive : negative) += t;
    t = -m[4] * m[1] * m[10];
    (t >= 0.0f ? positive : negative) += t;
    t = -m[0] * m[9] * m[6];
    (t >= 0.0f ? positive : negative) += t;
    float det = positive + negative;

    // Squaring ignores the sign, so mirroring matrices pass. The limit is a determinant of about
    // 3.2e-13: a uniform scale of 0.0001 (1e-12) is inverted, one of 0.00001 (1e-15) is refused.
    if ((double)det * (double)det < 1e-25)
    {
        for (float& f : out.m_Data)
            f = 0.0f;
        return false;
    }

    float invDet = 1.0f / det;
    Matrix4x4f r;
    // Transposed cofactors over the determinant: a diagonal of 2, 4, 5 gives 20 / 40 = 0.5 here.
    // They go into r because in is read again for the translation and may be the same object as
    // out.
    r.Get(0, 0) = (m[5] * m[10] - m[9] * m[6]) * invDet;
    r.Get(1, 0) = -(m[1] * m[10] - m[9] * m[2]) * invDet;
    r.Get(2, 0) = (m[1] * m[6] - m[5] * m[2]) * invDet;
    r.Get(0, 1) = -(m[4] * m[10] - m[8] * m[6]) * invDet;
    r.Get(1, 1) = (m[0] * m[10] - m[8] * m[2]) * invDet;
    r.Get(2, 1) = -(m[0] * m[6] - m[4] * m[2]) * invDet;
    r.Get(0, 2) = (m[4] * m[9] - m[8] * m[5]) * invDet;
    r.Get(1, 2) = -(m[0] * m[9] - m[8] * m[1]) * invDet;
    r.Get(2, 2) = (m[0] * m[5] - m[4] * m[1]) * invDet;

    // Undoing p·M + t needs −M⁻¹·t: scale 2 with translation 6 gives −3. MultiplyVector3 skips the
    // translation column, which r does not have yet.
    Vector3f translation = -r.MultiplyVector3(in.GetPosition());
    r.SetPosition(translation);
    // The input's bottom row is never read; it is assumed to be 0 0 0 1.
    r.Get(3, 0) = 0.0f;
    r.Get(3, 1) = 0.0f;
    r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
    return true;
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    const float* d = m.m_Data;
    const float m0 = d[0], m1 = d[1], m2 = d[2];
    const float m4 = d[4], m5 = d[5], m6 = d[6];
    const float m8 = d[8], m9 = d[9], m10 = d[10];
    const float m12 = d[12], m13 = d[13], m14 = d[14];
    for (int i = 0; i < count; ++i)
    {
        // Read the whole point before writing: in and out may be the same array.
        const float x = in[i].x, y = in[i].y, z = in[i].z;
        // No w is computed, so a projection needs PerspectiveMultiplyPoint3 instead.
        out[i] = Vector3f(m0 * x + m4 * y + m8 * z + m12, m1 * x + m5 * y + m9 * z + m13, m2 * x + m6 * y + m10 * z + m14);
    }
}

// Leaves out elements 12 to 14, so directions turn and scale but do not move. Lengths are not
// restored afterwards. As above, each vector is copied before its slot is written, so the arrays
// may coincide.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    const float* d = m.m_Data;
    const float m0 = d[0], m1 = d[1], m2 = d[2];
    const float m4 = d[4], m5 = d[5], m6 = d[6];
    const float m8 = d[8], m9 = d[9], m10 = d[10];
    for (int i = 0; i < count; ++i)
    {
        const float x = in[i].x, y = in[i].y, z = in[i].z;
        out[i] = Vector3f(m0 * x + m4 * y + m8 * z, m1 * x + m5 * y + m9 * z, m2 * x + m6 * y + m10 * z);
    }
}
