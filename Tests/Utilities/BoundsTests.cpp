/*
 * Checks boxes stored as centre and extent or as minimum and maximum, along with the memory layout
 * of the small geometry records and the defaults and serialized names of the viewport. Most box
 * tests measure points and boxes against one shared constant box, or turn a box by a quarter so
 * that the expected numbers can be worked out by hand. Results that pass through a rotation are
 * compared within a small tolerance; the others are compared exactly. The transform tests also
 * write the result over their own input, which must give the same box.
 */
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Sphere.h"
#include "Runtime/Utilities/Viewport.h"
#include "Tests/Utilities/MathTestHelpers.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using MathTest::Near;

namespace
{
const float kTolerance = 1e-5f;
// Spans (0, 0, 2.5) to (2, 4, 3.5): the second vector is half the size, so x runs from 1 - 1 to 1
// + 1. The three extents differ, so that mixed-up axes show.
const AABB kBox(Vector3f(1, 2, 3), Vector3f(1, 2, 0.5f));

// The sizes are checked while compiling: a virtual method, padding or an extra field in one of
// these records stops the build.
TEST(Bounds, RecordsAreTheirFieldsOnly)
{
    // Scripts copy these as raw float blocks.
    static_assert(sizeof(AABB) == 6 * sizeof(float), "centre then extent");
    static_assert(sizeof(MinMaxAABB) == 6 * sizeof(float), "min then max");
    static_assert(sizeof(Plane) == 4 * sizeof(float), "normal then distance");
    static_assert(sizeof(Ray) == 6 * sizeof(float), "origin then direction");
    static_assert(sizeof(Sphere) == 4 * sizeof(float), "centre then radius");
    Viewport v;
    EXPECT_EQ(100.0f, v.m_OrthographicSize);
    EXPECT_EQ(0.1f, v.m_NearClip);
    EXPECT_EQ(1000.0f, v.m_FarClip);
    EXPECT_EQ(47.0f, v.m_FieldOfView);
    EXPECT_EQ(1.0f, v.m_Aspect);
    EXPECT_FALSE(v.m_Orthographic);
}

// Records each visited field's name and value, as a serializer would see them.
struct FieldRecorder
{
    // A list and not a map, because the order of the visits is checked as well as the names.
    std::vector<std::pair<std::string, float>> fields;
    void Transfer(float& value, const char* name) { fields.emplace_back(name, value); }
    // A bool can't bind to the float reference above, so it needs its own overload; it is stored
    // as 1 or 0 to fit the same list.
    void Transfer(bool& value, const char* name) { fields.emplace_back(name, value ? 1.0f : 0.0f); }
};

// Each value set here differs from the viewport's default, so a field that was skipped or replaced
// by its default would show. The odd spellings are part of the expected result.
TEST(Bounds, ViewportTransfersUnderTheOldFieldNames)
{
    Viewport v;
    v.m_OrthographicSize = 6;
    v.m_NearClip = 1;
    v.m_FarClip = 2;
    v.m_FieldOfView = 3;
    v.m_Aspect = 4;
    v.m_Orthographic = true;
    FieldRecorder recorder;
    v.Transfer(recorder);
    const std::vector<std::pair<std::string, float>> expected = {
        {"nearClip", 1}, {"farClip", 2}, {"fov", 3}, {"aspect", 4}, {"is ortho graphic", 1}, {"orthgraphic size", 6}};
    EXPECT_EQ(expected, recorder.fields);
}

struct InsideCase
{
    Vector3f p;
    bool inside;
};

TEST(Bounds, IsInsideCountsFacesAsInside)
{
    const InsideCase cases[] = {
        {Vector3f(1, 2, 3), true},
        {Vector3f(2, 2, 3), true},       // on the +x face
        {Vector3f(0, 0, 2.5f), true},    // a corner
        {Vector3f(2.001f, 2, 3), false},
        {Vector3f(1, -0.001f, 3), false},
        {Vector3f(1, 2, 3.6f), false},
    };
    for (const InsideCase& c : cases)
        EXPECT_EQ(c.inside, kBox.IsInside(c.p)) << MathTest::Show(c.p);
}

// Touching faces count as contained. The second box reaches x = 1.5 + 0.5 = 2, exactly the outer
// face, and passes; the third reaches 2.1 and fails.
TEST(Bounds, Containment)
{
    EXPECT_TRUE(IsContainedInAABB(kBox, kBox));
    EXPECT_TRUE(IsContainedInAABB(AABB(Vector3f(1.5f, 2, 3), Vector3f(0.5f, 1, 0.1f)), kBox));
    EXPECT_FALSE(IsContainedInAABB(AABB(Vector3f(1.5f, 2, 3), Vector3f(0.6f, 1, 0.1f)), kBox));
    EXPECT_FALSE(IsContainedInAABB(kBox, AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 0.4f))));
}

// Bit 0 of the index picks the side on x, bit 1 on y and bit 2 on z, a set bit meaning the
// positive side. Index 3 is binary 011, hence (1, 2, -3).
TEST(Bounds, VerticesAreNumberedByAxisBits)
{
    Vector3f v[8];
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    box.GetVertices(v);
    EXPECT_EQ(Vector3f(-1, -2, -3), v[0]);
    EXPECT_EQ(Vector3f(1, -2, -3), v[1]);
    EXPECT_EQ(Vector3f(-1, 2, -3), v[2]);
    EXPECT_EQ(Vector3f(1, 2, -3), v[3]);
    EXPECT_EQ(Vector3f(-1, -2, 3), v[4]);
    EXPECT_EQ(Vector3f(1, 2, 3), v[7]);
}

struct ClosestCase
{
    Vector3f p, closest;
    float sqrDistance;
};

// The closest point is p with each coordinate clamped to the box. For (-1, 6, 5.5) that gives (0,
// 4, 3.5), off by 1, 2 and 2, so the squared distance is 9.
TEST(Bounds, ClosestPointAndSquaredDistance)
{
    const ClosestCase cases[] = {
        {Vector3f(0.3f, 0.7f, 2.9f), Vector3f(0.3f, 0.7f, 2.9f), 0},   // inside: p itself
        {Vector3f(2, 4, 3.5f), Vector3f(2, 4, 3.5f), 0},               // the far corner
        {Vector3f(5, 2, 3), Vector3f(2, 2, 3), 9},                     // beyond one face
        {Vector3f(1, -3, 3), Vector3f(1, 0, 3), 9},
        {Vector3f(-1, 6, 5.5f), Vector3f(0, 4, 3.5f), 1 + 4 + 4},      // beyond a corner
    };
    for (const ClosestCase& c : cases)
    {
        // Starting values that no case expects, so an output left unwritten fails.
        Vector3f point(9, 9, 9);
        float sqrDistance = -1;
        CalculateClosestPoint(c.p, kBox, point, sqrDistance);
        EXPECT_EQ(c.closest, point) << MathTest::Show(c.p);
        EXPECT_EQ(c.sqrDistance, sqrDistance) << MathTest::Show(c.p);
        EXPECT_EQ(c.sqrDistance, CalculateSqrDistance(c.p, kBox)) << MathTest::Show(c.p);
    }
}

// The new extent sums the old ones weighted by the absolute values of the matrix entries, which
// gives the box around the turned box. A quarter turn just swaps x and y.
TEST(Bounds, RotateExtents)
{
    Matrix3x3f quarter;
    quarter.SetAxisAngle(Vector3f::zAxis, kPI / 2);
    EXPECT_TRUE(Near(Vector3f(2, 1, 3), RotateExtents(Vector3f(1, 2, 3), quarter), kTolerance));
    Matrix3x3f eighth;
    eighth.SetAxisAngle(Vector3f::zAxis, kPI / 4);
    // The sine and cosine of 45 degrees: x and y both become 1 * s + 2 * s = 3 * s.
    float s = std::sqrt(0.5f);
    EXPECT_TRUE(Near(Vector3f(3 * s, 3 * s, 3), RotateExtents(Vector3f(1, 2, 3), eighth), kTolerance));

    // The scale acts before the rotation: (1, 2, 3) becomes (2, 2, 3), and the turn swaps two
    // equal numbers. The negative factor must not make an extent negative, and the position must
    // not count at all.
    Matrix4x4f m(quarter);
    m.Scale(Vector3f(2, -1, 1));
    m.SetPosition(Vector3f(100, 100, 100));
    EXPECT_TRUE(Near(Vector3f(2, 2, 3), RotateExtents(Vector3f(1, 2, 3), m), kTolerance));
}

TEST(Bounds, TransformByRotationAndPosition)
{
    Quaternionf quarter = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2);
    AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    AABB out;
    // The centre is turned first and moved afterwards: (1, 0, 0) goes to (0, 1, 0), then to (10,
    // 1, 0).
    TransformAABB(box, quarter, Vector3f(10, 0, 0), out);
    EXPECT_TRUE(Near(Vector3f(10, 1, 0), out.m_Center, kTolerance));
    EXPECT_TRUE(Near(Vector3f(2, 1, 3), out.m_Extent, kTolerance));

    AABB back;
    // The way back restores the box only because a quarter turn keeps it aligned with the axes; at
    // 45 degrees each direction would enlarge it.
    InverseTransformAABB(out, quarter, Vector3f(10, 0, 0), back);
    EXPECT_TRUE(Near(box.m_Center, back.m_Center, kTolerance));
    EXPECT_TRUE(Near(box.m_Extent, back.m_Extent, kTolerance));

    // In place.
    AABB same = box;
    TransformAABB(same, quarter, Vector3f(10, 0, 0), same);
    // Zero tolerance: writing over the input must not change the result at all.
    EXPECT_TRUE(Near(out.m_Center, same.m_Center, 0) && Near(out.m_Extent, same.m_Extent, 0));
}

struct MatrixTransformCase
{
    const char* name;
    Matrix4x4f m;
    // The caller states what kind of matrix it passes, so each case pairs the matrix with its
    // matching type.
    TransformType type;
    AABB expected;
};

Matrix4x4f TRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    Matrix4x4f m;
    m.SetTRS(t, q, s);
    return m;
}

// In the non-uniform case the centre (1, 0, 0) is scaled to (2, 0, 0) and then turned to (0, 2,
// 0). In the mirrored case the centre changes sign while the extent stays positive.
TEST(Bounds, TransformByMatrix)
{
    Quaternionf quarter = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2);
    Quaternionf none(0, 0, 0, 1);
    AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    const MatrixTransformCase cases[] = {
        {"rotation", TRS(Vector3f(10, 0, 0), quarter, Vector3f::one), kNoScaleTransform, AABB(Vector3f(10, 1, 0), Vector3f(2, 1, 3))},
        {"uniform scale 2 doubles the extent", TRS(Vector3f(0, 0, 5), none, Vector3f(2, 2, 2)), kUniformScaleTransform, AABB(Vector3f(2, 0, 5), Vector3f(2, 4, 6))},
        {"non-uniform scale then rotation", TRS(Vector3f::zero, quarter, Vector3f(2, 1, 1)), kNonUniformScaleTransform, AABB(Vector3f(0, 2, 0), Vector3f(2, 2, 3))},
        {"mirroring", TRS(Vector3f::zero, none, Vector3f(-1, 1, 1)), TransformType(kUniformScaleTransform | kOddNegativeScaleTransform), AABB(Vector3f(-1, 0, 0), Vector3f(1, 2, 3))},
    };
    for (const MatrixTransformCase& c : cases)
    {
        AABB out;
        TransformAABB(box, c.m, c.type, out);
        EXPECT_TRUE(Near(c.expected.m_Center, out.m_Center, kTolerance)) << c.name;
        EXPECT_TRUE(Near(c.expected.m_Extent, out.m_Extent, kTolerance)) << c.name;
        EXPECT_GE(out.m_Extent.x, 0.0f) << c.name;

        AABB same = box;
        TransformAABB(same, c.m, c.type, same);
        EXPECT_EQ(out, same) << c.name << ": in and out may be the same box";
    }
}

TEST(Bounds, MinMaxBox)
{
    // An empty box starts inside out, with its minimum at plus infinity and its maximum at minus
    // infinity, so the first point becomes both corners without a special case.
    MinMaxAABB mm;
    EXPECT_EQ(Vector3f::infinityVec, mm.m_Min);
    EXPECT_EQ(-Vector3f::infinityVec, mm.m_Max);

    mm.Encapsulate(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), mm.m_Min);
    EXPECT_EQ(Vector3f(1, 2, 3), mm.m_Max);
    mm.Encapsulate(Vector3f(-1, 5, 3));
    EXPECT_EQ(Vector3f(-1, 2, 3), mm.m_Min);
    EXPECT_EQ(Vector3f(1, 5, 3), mm.m_Max);
    // This box spans -0.5 to 0.5 on x and y and -4 to 4 on z, so it lowers the minimum on y and z
    // and raises the maximum on z only.
    mm.Encapsulate(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 4)));
    EXPECT_EQ(Vector3f(-1, -0.5f, -4), mm.m_Min);
    EXPECT_EQ(Vector3f(1, 5, 4), mm.m_Max);
    mm.Expand(1);
    EXPECT_EQ(Vector3f(-2, -1.5f, -5), mm.m_Min);
    EXPECT_EQ(Vector3f(2, 6, 5), mm.m_Max);

    AABB box;
    box.FromMinMaxAABB(mm);
    // On y the centre is (-1.5 + 6) / 2 = 2.25 and the extent (6 + 1.5) / 2 = 3.75. These are
    // exact in binary, so the way back can be compared without tolerance.
    EXPECT_EQ(AABB(Vector3f(0, 2.25f, 0), Vector3f(2, 3.75f, 5)), box);
    MinMaxAABB back;
    back.FromAABB(box);
    EXPECT_EQ(mm.m_Min, back.m_Min);
    EXPECT_EQ(mm.m_Max, back.m_Max);
}
}
