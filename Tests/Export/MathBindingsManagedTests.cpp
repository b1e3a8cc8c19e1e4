// The math internal calls as scripts reach them: they agree with the engine's own math on shared
// cases, clamp their parameters, and handle degenerate input without raising.
#include "Runtime/Export/MathBindings.h"
#include "Runtime/Utilities/PerlinNoise.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Components are compared with exact float equality, with no tolerance. A quaternion and its
// negation describe the same rotation but fail here, so a binding has to match the sign convention
// as well as the arithmetic of the value it is checked against.
void ExpectSameQuaternion(const Quaternionf& a, const Quaternionf& b, const char* what)
{
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
    EXPECT_EQ(a.w, b.w) << what;
}

// Exact like the quaternion check, and each mismatch reports its index in the flat sixteen-element
// array, so one failure does not hide the others.
void ExpectSameMatrix(const Matrix4x4f& a, const Matrix4x4f& b, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m_Data[i], b.m_Data[i]) << what << " element " << i;
}

class MathBindings : public testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no managed call is
    // attempted without a runtime.
    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }

    // Runs a call with no target object and expects it not to raise. The check is non-fatal, so
    // the result is still read after a failure. Arguments travel as untyped pointers to the
    // caller's variables, which is why the tests keep their inputs in non-const locals.
    static Quaternionf Quaternion(const char* description, std::vector<void*> arguments)
    {
        ManagedResult result = CallManaged(description, nullptr, arguments);
        EXPECT_EQ(result.exception, "") << description;
        return result.As<Quaternionf>();
    }
};

TEST_F(MathBindings, AgreeWithTheEnginesMath)
{
    const Vector3f eulers[] = {Vector3f(0, 0, 0), Vector3f(0.3f, -1.2f, 2.5f), Vector3f(3.1415927f, 0.5f, -0.25f)};
    // The loop copies each element because the address of a const array entry would not convert to
    // void*.
    for (Vector3f euler : eulers)
        ExpectSameQuaternion(Quaternion("BindingCalls:FromEulerRad", {&euler}), EulerToQuaternion(euler), "euler");

    Vector3f position(1, -2, 3), scale(2, 0.5f, 1);
    Quaternionf rotation = EulerToQuaternion(Vector3f(0.3f, -1.2f, 2.5f));
    Matrix4x4f trs;
    trs.SetTRS(position, rotation, scale);
    ExpectSameMatrix(CallManaged("HalvoEngine.Matrix4x4:TRS(HalvoEngine.Vector3,HalvoEngine.Quaternion,HalvoEngine.Vector3)", nullptr, {&position, &rotation, &scale}).As<Matrix4x4f>(), trs, "TRS");

    Matrix4x4f inverse;
    // Fatal on failure, because the three comparisons that follow all use this inverse as their
    // expected value.
    ASSERT_TRUE(InvertMatrix4x4_Full(trs, inverse));
    ExpectSameMatrix(CallManaged("HalvoEngine.Matrix4x4:Inverse(HalvoEngine.Matrix4x4)", nullptr, {&trs}).As<Matrix4x4f>(), inverse, "Inverse");
    // The getter is an instance member, so the matrix goes in as the target and the argument list
    // stays empty.
    ExpectSameMatrix(CallManaged("HalvoEngine.Matrix4x4:get_inverse()", &trs, {}).As<Matrix4x4f>(), inverse, "inverse");
    Matrix4x4f inverted;
    // The second argument is an output: the call writes through the pointer into the local matrix
    // and returns whether the inversion succeeded.
    EXPECT_TRUE(CallManaged("BindingCalls:Invert", nullptr, {&trs, &inverted}).As<bool>());
    ExpectSameMatrix(inverted, inverse, "Invert");
    // Transpose works in place, so it runs on a copy and trs stays valid as the input of the calls
    // below.
    Matrix4x4f transposed = trs;
    transposed.Transpose();
    ExpectSameMatrix(CallManaged("BindingCalls:Transpose", nullptr, {&trs}).As<Matrix4x4f>(), transposed, "Transpose");
    EXPECT_FALSE(CallManaged("BindingCalls:IsIdentity", nullptr, {&trs}).As<bool>());
    Matrix4x4f nearIdentity;
    nearIdentity.SetIdentity();
    // Element 5 lies on the diagonal, so it becomes about 1.000009. The identity test must
    // tolerate that much drift yet still reject the scaled and rotated matrix above.
    nearIdentity.m_Data[5] += 0.000009f;
    EXPECT_TRUE(CallManaged("BindingCalls:IsIdentity", nullptr, {&nearIdentity}).As<bool>());

    float left = -2, right = 2, bottom = -1, top = 1, zNear = 0.5f, zFar = 10, fov = 60, aspect = 1.5f;
    Matrix4x4f ortho, perspective;
    ortho.SetOrtho(left, right, bottom, top, zNear, zFar);
    perspective.SetPerspective(fov, aspect, zNear, zFar);
    ExpectSameMatrix(CallManaged("BindingCalls:Ortho", nullptr, {&left, &right, &bottom, &top, &zNear, &zFar}).As<Matrix4x4f>(), ortho, "Ortho");
    ExpectSameMatrix(CallManaged("BindingCalls:Perspective", nullptr, {&fov, &aspect, &zNear, &zFar}).As<Matrix4x4f>(), perspective, "Perspective");

    // The arguments are centre and extents, so the box spans 0 to 2 in x, -1 to 3 in y and -2 to 4
    // in z. The point (2, 3, 4) is its maximum corner and counts as inside. The point (4, 1, 1) is
    // 2 past the x face, giving a squared distance of 4.
    AABB box(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    Vector3f corner(2, 3, 4), outside(4, 1, 1);
    EXPECT_TRUE(CallManaged("BindingCalls:BoundsContains", nullptr, {&box, &corner}).As<bool>());
    EXPECT_FALSE(CallManaged("BindingCalls:BoundsContains", nullptr, {&box, &outside}).As<bool>());
    EXPECT_EQ(CallManaged("BindingCalls:BoundsSqrDistance", nullptr, {&box, &outside}).As<float>(), 4.0f);
    EXPECT_EQ(CallManaged("BindingCalls:BoundsSqrDistance", nullptr, {&box, &corner}).As<float>(), 0.0f);
    Ray ray(Vector3f(-5, 1, 1), Vector3f(1, 0, 0));
    // Starts at a value no hit would give, so the 5 must come from the call: the ray starts at x =
    // -5 and enters the box at x = 0.
    float distance = -1;
    EXPECT_TRUE(CallManaged("BindingCalls:BoundsIntersectRay", nullptr, {&ray, &box, &distance}).As<bool>());
    EXPECT_EQ(distance, 5.0f);
    // This ray runs parallel to the y axis at x = -5, so it never reaches the box.
    Ray away(Vector3f(-5, 1, 1), Vector3f(0, 1, 0));
    EXPECT_FALSE(CallManaged("BindingCalls:BoundsIntersectRay", nullptr, {&away, &box, &distance}).As<bool>());

    const float points[][2] = {{0.0f, 0.0f}, {0.3f, 1.7f}, {12.5f, -3.25f}};
    for (const auto& p : points)
    {
        float x = p[0], y = p[1];
        // The binding rescales the raw noise: -0.69 becomes 0 and 0.793 becomes 1. The comparison
        // is exact, so changing either constant on one side only breaks it.
        EXPECT_EQ(CallManaged("HalvoEngine.Mathf:INTERNAL_CALL_PerlinNoise", nullptr, {&x, &y}).As<float>(), (PerlinNoise::Noise(x, y) + 0.69f) / 1.483f) << x << ", " << y;
    }
}

TEST_F(MathBindings, ClosestPowerOfTwoPrefersTheLargerOnATie)
{
    // 3, 6 and 1536 lie midway between two powers and go up. 1535 is 511 from 1024 but 513 from
    // 2048, so it goes down. Zero stays zero.
    const int cases[][2] = {{3, 4}, {5, 4}, {6, 8}, {1, 1}, {0, 0}, {1024, 1024}, {1536, 2048}, {1535, 1024}};
    for (const auto& c : cases)
    {
        int value = c[0];
        EXPECT_EQ(CallManaged("HalvoEngine.Mathf:INTERNAL_CALL_ClosestPowerOfTwo", nullptr, {&value}).As<int>(), c[1]) << value;
    }
}

TEST_F(MathBindings, DegenerateRotations)
{
    float ninety = 90, halfTurn = 180;
    Vector3f zero(0, 0, 0), yTwice(0, 2, 0);
    ExpectSameQuaternion(Quaternion("BindingCalls:AngleAxis", {&ninety, &zero}), Quaternionf::identity(), "zero axis");
    // The axis has length 2, so y reaches 1 only if the axis is normalised first.
    const Quaternionf aboutY = Quaternion("BindingCalls:AngleAxis", {&halfTurn, &yTwice});
    EXPECT_EQ(aboutY.x, 0.0f);
    EXPECT_FLOAT_EQ(aboutY.y, 1.0f);
    EXPECT_EQ(aboutY.z, 0.0f);
    // The float half-angle is not exactly a right angle, so its cosine is a tiny nonzero number
    // and a comparison with 0 would fail.
    EXPECT_EQ(aboutY.w, std::cos(3.1415927f / 2.0f));
    // AxisAngle takes the axis first and radians, where AngleAxis takes degrees first; both must
    // give identical components.
    float radians = 3.1415927f;
    ExpectSameQuaternion(Quaternion("BindingCalls:AxisAngle", {&yTwice, &radians}), aboutY, "radians");

    Vector3f up(0, 1, 0), forward(0, 0, 1), down(0, -3, 0);
    {
        LogCapture log;
        ExpectSameQuaternion(Quaternion("BindingCalls:LookRotation", {&zero, &up}), Quaternionf::identity(), "zero look");
        // Fatal, because the next lines index the first report.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, "Look rotation viewing vector is zero");
        EXPECT_EQ(log.Reports()[0].mode, 4);
    }
    // Along the up vector the forward axis is still turned onto the direction.
    LogCapture quiet;
    const Quaternionf alongUp = Quaternion("BindingCalls:LookRotation", {&down, &up});
    // Direction and up are parallel here, so up cannot settle the roll. Only the turned axis is
    // checked, and for a unit vector y = -1 already fixes the other two components.
    const Vector3f turned = alongUp * Vector3f::zAxis;
    EXPECT_NEAR(turned.y, -1.0f, 1e-6f);
    EXPECT_EQ(quiet.Count(), 0u);
    Quaternionf looked = Quaternion("BindingCalls:LookRotation", {&forward, &up});
    ExpectSameQuaternion(looked, Quaternionf::identity(), "forward");

    Vector3f from(1, 0, 0), to(0, 1, 0);
    ExpectSameQuaternion(Quaternion("BindingCalls:FromToRotation", {&from, &to}), FromToQuaternionSafe(from, to), "from-to");
}

TEST_F(MathBindings, InterpolationClampsItsParameter)
{
    Quaternionf a = Quaternionf::identity(), b = EulerToQuaternion(Vector3f(0, 1.5f, 0));
    float two = 2, one = 1, minusOne = -1, zero = 0, half = 0.5f;
    const char* const quaternionCalls[] = {"BindingCalls:Slerp", "BindingCalls:Lerp"};
    for (const char* call : quaternionCalls)
    {
        // Each call is compared with itself at the end of the range, so this checks the clamp
        // alone, whatever the interpolation returns there.
        ExpectSameQuaternion(Quaternion(call, {&a, &b, &two}), Quaternion(call, {&a, &b, &one}), call);
        ExpectSameQuaternion(Quaternion(call, {&a, &b, &minusOne}), Quaternion(call, {&a, &b, &zero}), call);
    }
    // The shorter arc: the negated target is the same rotation.
    Quaternionf negated(-b.x, -b.y, -b.z, -b.w);
    // The negated target has a negative dot product with the identity. The call must flip the
    // target and not the start, or the result would come out negated and fail the exact
    // comparison.
    ExpectSameQuaternion(Quaternion("BindingCalls:Lerp", {&a, &negated, &half}), Quaternion("BindingCalls:Lerp", {&a, &b, &half}), "shorter arc");

    Vector3f u(1, 0, 0), v(0, 2, 0);
    const Vector3f atTwo = CallManaged("BindingCalls:Vector3Slerp", nullptr, {&u, &v, &two}).As<Vector3f>();
    const Vector3f atOne = CallManaged("BindingCalls:Vector3Slerp", nullptr, {&u, &v, &one}).As<Vector3f>();
    EXPECT_EQ(atTwo.x, atOne.x);
    EXPECT_EQ(atTwo.y, atOne.y);
    const Vector3f atMinus = CallManaged("BindingCalls:Vector3Slerp", nullptr, {&u, &v, &minusOne}).As<Vector3f>();
    EXPECT_EQ(atMinus.x, 1.0f);
    EXPECT_EQ(atMinus.y, 0.0f);
    // The vectors are a quarter turn apart, about 1.57 radians, so 0.1 limits the turn, while 10
    // is well above their length difference of 1.
    float maxRadians = 0.1f, maxMagnitude = 10;
    const Vector3f towards = CallManaged("BindingCalls:RotateTowards", nullptr, {&u, &v, &maxRadians, &maxMagnitude}).As<Vector3f>();
    const Vector3f expected = RotateTowards(u, v, maxRadians, maxMagnitude);
    EXPECT_EQ(towards.x, expected.x);
    EXPECT_EQ(towards.y, expected.y);

    // All three vectors are rewritten in place. The normal keeps its direction and shrinks to
    // length 1; the tangent loses its part along the normal, so (1, 1, 0) becomes (1, 0, 0).
    Vector3f normal(0, 3, 0), tangent(1, 1, 0), binormal(0, 0, 5);
    CallManaged("BindingCalls:OrthoNormalize3", nullptr, {&normal, &tangent, &binormal});
    EXPECT_FLOAT_EQ(normal.y, 1.0f);
    EXPECT_FLOAT_EQ(tangent.x, 1.0f);
    EXPECT_NEAR(tangent.y, 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(binormal, tangent), 0.0f, 1e-6f);
    // Here the normal lies along x, so the same tangent keeps only its y part and becomes (0, 1,
    // 0).
    Vector3f n2(2, 0, 0), t2(1, 1, 0);
    CallManaged("BindingCalls:OrthoNormalize2", nullptr, {&n2, &t2});
    EXPECT_FLOAT_EQ(n2.x, 1.0f);
    EXPECT_FLOAT_EQ(t2.y, 1.0f);
}

TEST_F(MathBindings, InverseAndAxisAngle)
{
    // The conjugate keeps a length of 2.
    Quaternionf q(0.2f, -0.4f, 1.0f, 1.6f);
    const Quaternionf inverse = Quaternion("BindingCalls:Inverse", {&q});
    // Only the signs of x, y and z change; w stays 1.6 and nothing is divided by the length.
    ExpectSameQuaternion(inverse, Quaternionf(-0.2f, 0.4f, -1.0f, 1.6f), "conjugate");

    Quaternionf identity = Quaternionf::identity();
    // The nines show that both outputs are written. The identity has no axis of its own, so the
    // call answers with the x axis and a zero angle.
    Vector3f axis(9, 9, 9);
    float angle = 9;
    CallManaged("BindingCalls:ToAxisAngleRad", nullptr, {&identity, &axis, &angle});
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis.x, 1.0f);
    EXPECT_EQ(axis.y + axis.z, 0.0f);
    // An unnormalised quaternion is normalised first: half a turn about y, twice as long.
    Quaternionf longHalfTurn(0, 2, 0, 0);
    CallManaged("BindingCalls:ToAxisAngleRad", nullptr, {&longHalfTurn, &axis, &angle});
    EXPECT_FLOAT_EQ(angle, 3.1415927f);
    EXPECT_FLOAT_EQ(axis.y, 1.0f);
    // Far too short to normalise sensibly, so the angles are expected to be zero. A NaN in any of
    // them would make the sum fail the comparison.
    Quaternionf tiny(0, 0, 0, 0.000001f);
    const Vector3f euler = CallManaged("BindingCalls:ToEulerRad", nullptr, {&tiny}).As<Vector3f>();
    EXPECT_EQ(euler.x + euler.y + euler.z, 0.0f);
}

// The inversion leaves its output alone for a singular matrix, so the copy comes back as it went.
TEST_F(MathBindings, SingularInverseReturnsTheArgument)
{
    Matrix4x4f singular;
    // Each run of four elements holds 1, 2, 3, 4, so the runs are linearly dependent and the
    // determinant is zero.
    for (int i = 0; i < 16; ++i)
        singular.m_Data[i] = float(i % 4 + 1);
    ExpectSameMatrix(CallManaged("HalvoEngine.Matrix4x4:Inverse(HalvoEngine.Matrix4x4)", nullptr, {&singular}).As<Matrix4x4f>(), singular, "singular");
    Matrix4x4f out;
    out.SetIdentity();
    // Failure is reported through the return value, without an exception; the contents of the
    // output are not checked.
    EXPECT_FALSE(CallManaged("BindingCalls:Invert", nullptr, {&singular, &out}).As<bool>());
}
}
