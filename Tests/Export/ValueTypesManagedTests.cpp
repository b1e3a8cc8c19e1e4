// The engine assembly's value types and scalar math as scripts use them: results computed in
// double precision and rounded once, equality, hashing, rectangles and the matrix product.
#include "Runtime/Export/MathBindings.h"
#include "Runtime/Input/iPhoneInput.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Runs the managed engine assembly's value types and scalar functions and checks them against
// constants worked out beforehand or against the native engine. Plain structs with the script
// types' field order serve as raw storage: their address is the receiver of an instance call or an
// argument, and returned values are read back through As. An argument typed as object, as in
// Equals, must first be boxed with its class. Floats are compared exactly, so one rounding too
// many fails a test. The touch test also alters global input state and puts it back.
struct ScriptVector2
{
    float x, y;
};
struct ScriptVector3
{
    float x, y, z;
};
// Stands in for Quaternion as well as Vector4, since both are four floats with w last.
struct ScriptVector4
{
    float x, y, z, w;
};
// Holds a size, not a far corner: the right edge is x + width and the bottom edge is y + height.
struct ScriptRect
{
    float x, y, width, height;
};

// NaN is unequal to everything, itself included, so tests that expect it need SameFloat or a call
// that returns bool.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives the float's bit pattern as a signed integer, so 1.0f becomes 0x3F800000. A negative float
// sets the top bit and yields a negative number. Copying with memcpy avoids reading a float
// through an int pointer, which the language does not allow.
int32_t FloatHash(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

bool SameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || FloatHash(a) == FloatHash(b);
}

class ValueTypes : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }

    // For static methods returning a float. An exception is recorded as a failure with the
    // method's name, but does not stop the test.
    static float Float(const char* description, std::vector<void*> arguments)
    {
        ManagedResult result = CallManaged(description, nullptr, arguments);
        EXPECT_EQ(result.exception, "") << description;
        return result.As<float>();
    }
};

// One call and its answer. Parameters the method does not have are left at zero in the table.
struct ScalarCase
{
    const char* description;
    float a, b, c;
    float expected;
};

// Each double-precision case has a single-precision answer one bit or more away.
TEST_F(ValueTypes, ScalarMathAsSpecified)
{
    // Round takes halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Lerp and SmoothStep
    // limit t to 0..1, so Lerp(2, 4, 1.5) is 4. Clamp tests the lower bound first, hence 10 for
    // the reversed range 10..0. Min and Max return the second argument whenever the comparison is
    // false, so NaN survives only in second place. SmoothStep(2, 4, 0.25) weighs by 0.0625 * 2.5 =
    // 0.15625, giving 2.3125.
    const ScalarCase cases[] = {
        {"HalvoEngine.Mathf:Round(single)", 2.5f, 0, 0, 2.0f},
        {"HalvoEngine.Mathf:Round(single)", 3.5f, 0, 0, 4.0f},
        {"HalvoEngine.Mathf:Round(single)", -2.5f, 0, 0, -2.0f},
        {"HalvoEngine.Mathf:Round(single)", 2.6f, 0, 0, 3.0f},
        {"HalvoEngine.Mathf:Sqrt(single)", 2.0f, 0, 0, 1.41421354f},
        {"HalvoEngine.Mathf:Lerp(single,single,single)", 2, 4, 1.5f, 4.0f},
        {"HalvoEngine.Mathf:Lerp(single,single,single)", 2, 4, -1, 2.0f},
        {"HalvoEngine.Mathf:Lerp(single,single,single)", 2, 4, 0.25f, 2.5f},
        {"HalvoEngine.Mathf:Lerp(single,single,single)", -5.31f, 9.91f, 0.47f, 1.8433998823165894f},
        {"HalvoEngine.Mathf:Clamp(single,single,single)", 5, 10, 0, 10.0f},
        {"HalvoEngine.Mathf:Clamp(single,single,single)", 5, 0, 3, 3.0f},
        {"HalvoEngine.Mathf:Clamp(single,single,single)", 2, 0, 3, 2.0f},
        {"HalvoEngine.Mathf:ClampToUnit(single)", -0.5f, 0, 0, 0.0f},
        {"HalvoEngine.Mathf:ClampToUnit(single)", 1.5f, 0, 0, 1.0f},
        {"HalvoEngine.Mathf:ClampToUnit(single)", kNaN, 0, 0, kNaN},
        {"HalvoEngine.Mathf:Min(single,single)", 1, 2, 0, 1.0f},
        {"HalvoEngine.Mathf:Min(single,single)", kNaN, 1, 0, 1.0f},
        {"HalvoEngine.Mathf:Min(single,single)", 1, kNaN, 0, kNaN},
        {"HalvoEngine.Mathf:Max(single,single)", 1, 2, 0, 2.0f},
        {"HalvoEngine.Mathf:Max(single,single)", kNaN, 1, 0, 1.0f},
        {"HalvoEngine.Mathf:Max(single,single)", 1, kNaN, 0, kNaN},
        {"HalvoEngine.Mathf:SmoothStep(single,single,single)", 0, 1, 0.5f, 0.5f},
        {"HalvoEngine.Mathf:SmoothStep(single,single,single)", 2, 4, 2, 4.0f},
        {"HalvoEngine.Mathf:SmoothStep(single,single,single)", 2, 4, 0.25f, 2.3125f},
    };
    for (const ScalarCase& c : cases)
    {
        // Copies are needed because the call takes void pointers and the table is const.
        float a = c.a, b = c.b, t = c.c;
        const float result = Float(c.description, {&a, &b, &t});
        // EXPECT_EQ would reject the rows whose right answer is NaN.
        EXPECT_TRUE(SameFloat(result, c.expected)) << c.description << " " << c.a << " " << c.b << " " << c.c << " gave " << result;
    }
    // The integer overloads are chosen by the signature in the description, not by the type of the
    // arguments.
    int one = 3, other = -7;
    EXPECT_EQ(CallManaged("HalvoEngine.Mathf:Min(int,int)", nullptr, {&one, &other}).As<int>(), -7);
    EXPECT_EQ(CallManaged("HalvoEngine.Mathf:Max(int,int)", nullptr, {&one, &other}).As<int>(), 3);
}

TEST_F(ValueTypes, VectorLengthsAndProductsRoundOnce)
{
    // The squares add up to 0.25 + 19.36 + 57.76 = 77.37. Rounding that sum to float before the
    // square root could move the last bit of the length.
    ScriptVector3 v = {-0.5f, 4.4f, 7.6f};
    EXPECT_EQ(CallManaged("HalvoEngine.Vector3:get_length()", &v, {}).As<float>(), 8.796022415161133f);
    // 4.3 and 8.4 squared add up to 89.05, and the constant is the float nearest to it. The
    // property and the static method must agree on it.
    ScriptVector2 w = {4.3f, 8.4f};
    EXPECT_EQ(CallManaged("HalvoEngine.Vector2:get_squaredLength()", &w, {}).As<float>(), 89.04999542236328f);
    EXPECT_EQ(CallManaged("HalvoEngine.Vector2:SqrMagnitude(HalvoEngine.Vector2)", nullptr, {&w}).As<float>(), 89.04999542236328f);

    // This is pi / 180 as a float, so 90 and 180 degrees must land exactly on the floats for half
    // pi and pi.
    float scale = 0.0174532924f;
    ScriptVector3 degrees = {0, 90, 180};
    const ScriptVector3 radians = CallManaged("HalvoEngine.Vector3:op_Multiply(HalvoEngine.Vector3,single)", nullptr, {&degrees, &scale}).As<ScriptVector3>();
    EXPECT_EQ(radians.z, 3.1415927f);
    EXPECT_EQ(radians.y, 1.57079637f);

    // These operands and their results are exactly representable as floats, so rounding plays no
    // part in the operator checks.
    ScriptVector2 a = {1, 2}, b = {0.5f, -3};
    float two = 2;
    const ScriptVector2 sum = CallManaged("HalvoEngine.Vector2:op_Addition(HalvoEngine.Vector2,HalvoEngine.Vector2)", nullptr, {&a, &b}).As<ScriptVector2>();
    const ScriptVector2 difference = CallManaged("HalvoEngine.Vector2:op_Subtraction(HalvoEngine.Vector2,HalvoEngine.Vector2)", nullptr, {&a, &b}).As<ScriptVector2>();
    const ScriptVector2 negated = CallManaged("HalvoEngine.Vector2:op_UnaryNegation(HalvoEngine.Vector2)", nullptr, {&a}).As<ScriptVector2>();
    const ScriptVector2 scaled = CallManaged("HalvoEngine.Vector2:op_Multiply(HalvoEngine.Vector2,single)", nullptr, {&b, &two}).As<ScriptVector2>();
    EXPECT_EQ(sum.x, 1.5f);
    EXPECT_EQ(sum.y, -1.0f);
    EXPECT_EQ(difference.x, 0.5f);
    EXPECT_EQ(difference.y, 5.0f);
    EXPECT_EQ(negated.x, -1.0f);
    EXPECT_EQ(negated.y, -2.0f);
    EXPECT_EQ(scaled.x, 1.0f);
    EXPECT_EQ(scaled.y, -6.0f);
    // The conversion to Vector3 fills the missing z with 0.
    const ScriptVector3 widened = CallManaged("HalvoEngine.Vector2:op_Implicit(HalvoEngine.Vector2)", nullptr, {&a}).As<ScriptVector3>();
    EXPECT_EQ(widened.x, 1.0f);
    EXPECT_EQ(widened.y, 2.0f);
    EXPECT_EQ(widened.z, 0.0f);
}

TEST_F(ValueTypes, ConstructorsAndConstants)
{
    struct Color
    {
        float r, g, b, a;
    };
    float r = 0.25f, g = 0.5f, b = 0.75f;
    MonoClass* colorClass = mono_class_from_name(EnsureManagedRuntime()->GetAssemblyImage(0), "HalvoEngine", "Color");
    ASSERT_NE(colorClass, nullptr);
    // Starts from 9 so that a field the constructor left alone would show. The three-argument
    // constructor must also write alpha, as 1.
    Color color = {9, 9, 9, 9};
    // A value type's constructor works on the storage it is given, so the result is found in color
    // itself and not in a return value.
    CallManaged("HalvoEngine.Color:.ctor(single,single,single)", &color, {&r, &g, &b});
    EXPECT_EQ(color.r, 0.25f);
    EXPECT_EQ(color.b, 0.75f);
    EXPECT_EQ(color.a, 1.0f);
    const Color red = CallManaged("HalvoEngine.Color:get_red()", nullptr, {}).As<Color>();
    const Color black = CallManaged("HalvoEngine.Color:get_black()", nullptr, {}).As<Color>();
    // Alpha is part of the sum: red is 1 + 0 + 0 + 1 = 2, and black has nothing but its alpha of
    // 1.
    EXPECT_EQ(red.r + red.g + red.b + red.a, 2.0f);
    EXPECT_EQ(black.r + black.g + black.b + black.a, 1.0f);
    const ScriptVector3 one = CallManaged("HalvoEngine.Vector3:get_one()", nullptr, {}).As<ScriptVector3>();
    EXPECT_EQ(one.x + one.y + one.z, 3.0f);
    const ScriptVector4 identity = CallManaged("HalvoEngine.Quaternion:get_identity()", nullptr, {}).As<ScriptVector4>();
    EXPECT_EQ(identity.w, 1.0f);
    EXPECT_EQ(identity.x + identity.y + identity.z, 0.0f);
    float x = 1, y = 2, z = 3;
    ScriptVector3 made = {};
    CallManaged("HalvoEngine.Vector3:.ctor(single,single,single)", &made, {&x, &y, &z});
    EXPECT_EQ(made.x, 1.0f);
    EXPECT_EQ(made.z, 3.0f);
    Matrix4x4f matrix = CallManaged("HalvoEngine.Matrix4x4:get_identity()", nullptr, {}).As<Matrix4x4f>();
    // In a flat 4x4 array the diagonal lies at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.m_Data[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(ValueTypes, Vector2EqualityIsBelowTheThreshold)
{
    struct Case
    {
        ScriptVector2 a, b;
        bool equal;
    };
    // The rows close in on the limit from both sides: a distance of 0.0000099 is still equal,
    // 0.0000101 no longer is. A NaN component makes the vectors unequal.
    const Case cases[] = {
        {{0, 0}, {0.000005f, 0}, true},
        {{0, 0}, {0.001f, 0}, false},
        {{1, 1}, {1, 1}, true},
        {{0, 0}, {0.0000099f, 0}, true},
        {{0, 0}, {0.0000101f, 0}, false},
        {{0, 0}, {kNaN, 0}, false},
    };
    for (Case c : cases)
    {
        EXPECT_EQ(CallManaged("HalvoEngine.Vector2:op_Equality(HalvoEngine.Vector2,HalvoEngine.Vector2)", nullptr, {&c.a, &c.b}).As<bool>(), c.equal)
            << c.b.x;
        // Inequality must be the exact opposite in every row, so it is true for the NaN pair.
        EXPECT_EQ(CallManaged("HalvoEngine.Vector2:op_Inequality(HalvoEngine.Vector2,HalvoEngine.Vector2)", nullptr, {&c.a, &c.b}).As<bool>(), !c.equal)
            << c.b.x;
    }
}

TEST_F(ValueTypes, RectanglesAreHalfOpenAndKeepTheOppositeEdge)
{
    struct Case
    {
        ScriptVector2 point;
        bool inside;
    };
    ScriptRect rect = {0, 0, 10, 10};
    // The left and top edges belong to the rectangle, the right and bottom edges do not: 9.99 is
    // inside and 10 is outside. A NaN coordinate is never inside.
    const Case cases[] = {
        {{0, 0}, true}, {{9.99f, 9.99f}, true}, {{10, 5}, false}, {{5, 10}, false},
        {{-0.01f, 5}, false}, {{kNaN, 5}, false}, {{5, kNaN}, false},
    };
    for (Case c : cases)
        EXPECT_EQ(CallManaged("HalvoEngine.Rect:Contains(HalvoEngine.Vector2)", &rect, {&c.point}).As<bool>(), c.inside)
            << c.point.x << ", " << c.point.y;

    // The right edge starts at 2 + 10 = 12 and the bottom at 3 + 20 = 23. Moving left to 5 leaves
    // a width of 7, and moving top to 7 leaves a height of 16.
    ScriptRect moved = {2, 3, 10, 20};
    float five = 5, seven = 7;
    CallManaged("HalvoEngine.Rect:set_left(single)", &moved, {&five});
    CallManaged("HalvoEngine.Rect:set_top(single)", &moved, {&seven});
    EXPECT_EQ(moved.x, 5.0f);
    EXPECT_EQ(moved.width, 7.0f);
    EXPECT_EQ(moved.y, 7.0f);
    EXPECT_EQ(moved.height, 16.0f);
    // Setting the far edges changes the size and not the origin: 20 - 5 = 15 wide and 30 - 7 = 23
    // high.
    float right = 20, bottom = 30;
    CallManaged("HalvoEngine.Rect:set_right(single)", &moved, {&right});
    CallManaged("HalvoEngine.Rect:set_bottom(single)", &moved, {&bottom});
    EXPECT_EQ(moved.x, 5.0f);
    EXPECT_EQ(moved.width, 15.0f);
    EXPECT_EQ(moved.height, 23.0f);
    EXPECT_EQ(CallManaged("HalvoEngine.Rect:get_bottom()", &moved, {}).As<float>(), 30.0f);
    CallManaged("HalvoEngine.Rect:set_x(single)", &moved, {&five});
    EXPECT_EQ(moved.width, 15.0f);

    // The operator compares as floats do, so a rectangle holding NaN differs even from itself.
    // Equals treats NaN the other way in the next test.
    ScriptRect same = moved, other = moved, nan = {kNaN, 0, 1, 1};
    other.height = 1;
    EXPECT_FALSE(CallManaged("HalvoEngine.Rect:op_Inequality(HalvoEngine.Rect,HalvoEngine.Rect)", nullptr, {&moved, &same}).As<bool>());
    EXPECT_TRUE(CallManaged("HalvoEngine.Rect:op_Inequality(HalvoEngine.Rect,HalvoEngine.Rect)", nullptr, {&moved, &other}).As<bool>());
    EXPECT_TRUE(CallManaged("HalvoEngine.Rect:op_Inequality(HalvoEngine.Rect,HalvoEngine.Rect)", nullptr, {&nan, &nan}).As<bool>());
}

TEST_F(ValueTypes, EqualsWantsABoxOfTheSameTypeAndTakesNaNAsEqual)
{
    MonoImage* engine = EnsureManagedRuntime()->GetAssemblyImage(0);
    MonoDomain* domain = mono_domain_get();
    MonoClass* vector2 = mono_class_from_name(engine, "HalvoEngine", "Vector2");
    MonoClass* vector3 = mono_class_from_name(engine, "HalvoEngine", "Vector3");
    MonoClass* quaternion = mono_class_from_name(engine, "HalvoEngine", "Quaternion");
    MonoClass* rect = mono_class_from_name(engine, "HalvoEngine", "Rect");
    ASSERT_TRUE(vector2 && vector3 && quaternion && rect);

    // The NaN in the middle tells Equals apart from the operators: a copy with NaN in the same
    // place must count as equal.
    ScriptVector3 v = {1, kNaN, 3};
    ScriptVector3 same = v;
    // Agrees with v in its two fields, so the refusal below has to come from the type of the box.
    ScriptVector2 shorter = {1, kNaN};
    // 3.0000002f is the next float above 3. Equals has no tolerance, so even this smallest step
    // must make the quaternions differ.
    ScriptVector4 q = {1, 2, 3, kNaN}, nearly = {1, 2, 3.0000002f, kNaN};
    int number = 1;
    // The receiver is the raw struct, while the argument is a new managed object into which
    // mono_value_box copies the value.
    EXPECT_TRUE(CallManaged("HalvoEngine.Vector3:Equals(object)", &v, {mono_value_box(domain, vector3, &same)}).As<bool>());
    EXPECT_FALSE(CallManaged("HalvoEngine.Vector3:Equals(object)", &v, {mono_value_box(domain, vector2, &shorter)}).As<bool>());
    EXPECT_FALSE(CallManaged("HalvoEngine.Vector3:Equals(object)", &v, {mono_value_box(domain, mono_get_int32_class(), &number)}).As<bool>());
    EXPECT_FALSE(CallManaged("HalvoEngine.Vector3:Equals(object)", &v, {nullptr}).As<bool>());
    EXPECT_TRUE(CallManaged("HalvoEngine.Vector2:Equals(object)", &shorter, {mono_value_box(domain, vector2, &shorter)}).As<bool>());
    EXPECT_TRUE(CallManaged("HalvoEngine.Quaternion:Equals(object)", &q, {mono_value_box(domain, quaternion, &q)}).As<bool>());
    EXPECT_FALSE(CallManaged("HalvoEngine.Quaternion:Equals(object)", &q, {mono_value_box(domain, quaternion, &nearly)}).As<bool>());
    ScriptRect r = {1, 2, 3, 4};
    EXPECT_TRUE(CallManaged("HalvoEngine.Rect:Equals(object)", &r, {mono_value_box(domain, rect, &r)}).As<bool>());
    EXPECT_FALSE(CallManaged("HalvoEngine.Rect:Equals(object)", &r, {mono_value_box(domain, quaternion, &q)}).As<bool>());
}

// Negative values show that the right shifts keep the sign.
TEST_F(ValueTypes, HashesCombineTheFloatsBits)
{
    const float x = -1.5f, y = 2.25f, z = -3.75f, w = 100.5f;
    const int32_t hx = FloatHash(x), hy = FloatHash(y), hz = FloatHash(z), hw = FloatHash(w);
    // Shifts as unsigned because bits leave at the top: 2.25f is 0x40100000 and becomes
    // 0x00400000. Overflow in a signed shift is not well defined in older C++ standards.
    auto shl = [](int32_t h) { return int32_t(uint32_t(h) << 2); };
    ScriptVector2 v2 = {x, y};
    ScriptVector3 v3 = {x, y, z};
    ScriptVector4 v4 = {x, y, z, w};
    // Here z serves as the width and w as the height, which explains the operands of the
    // rectangle's hash below.
    ScriptRect rect = {x, y, z, w};
    EXPECT_EQ(CallManaged("HalvoEngine.Vector2:GetHashCode()", &v2, {}).As<int32_t>(), hx ^ shl(hy));
    // z is negative, so 0xC0700000 >> 2 must give 0xF01C0000. A shift that filled with zeros would
    // give 0x301C0000 and another hash.
    EXPECT_EQ(CallManaged("HalvoEngine.Vector3:GetHashCode()", &v3, {}).As<int32_t>(), hx ^ shl(hy) ^ (hz >> 2));
    EXPECT_EQ(CallManaged("HalvoEngine.Vector4:GetHashCode()", &v4, {}).As<int32_t>(), hx ^ shl(hy) ^ (hz >> 2) ^ (hw >> 1));
    EXPECT_EQ(CallManaged("HalvoEngine.Quaternion:GetHashCode()", &v4, {}).As<int32_t>(), hx ^ shl(hy) ^ (hz >> 2) ^ (hw >> 1));
    // x, width, y, height: the rectangle mixes its size in before its second coordinate.
    EXPECT_EQ(CallManaged("HalvoEngine.Rect:GetHashCode()", &rect, {}).As<int32_t>(), hx ^ shl(hz) ^ (hy >> 2) ^ (hw >> 1));
}

TEST_F(ValueTypes, MatrixProductIsColumnMajorAndRoundsEachElementOnce)
{
    Matrix4x4f a, b;
    for (int i = 0; i < 16; ++i)
    {
        // The arrays are filled in storage order, a with 1 to 16 and b with 16 down to 1, so an
        // element's value reveals its index.
        a.m_Data[i] = float(i + 1);
        b.m_Data[i] = float(16 - i);
    }
    Matrix4x4f product = CallManaged("HalvoEngine.Matrix4x4:op_Multiply(HalvoEngine.Matrix4x4,HalvoEngine.Matrix4x4)", nullptr, {&a, &b}).As<Matrix4x4f>();
    // Row 1 of a is 2, 6, 10, 14 and column 2 of b is 8, 7, 6, 5: 16 + 42 + 60 + 70 = 188. With
    // the factors swapped this element would be 358.
    EXPECT_EQ(product.Get(1, 2), 188.0f);
    EXPECT_EQ(product.Get(2, 1), 3 * 12.0f + 7 * 11.0f + 11 * 10.0f + 15 * 9.0f);

    // The products -1.38, -4.32, 0.66 and -4.42 add up to -9.46, and the constant is the nearest
    // float. Only element (0, 0) is checked, so just this row and column are replaced.
    const float row[4] = {-0.6f, 1.8f, -0.3f, 2.6f}, column[4] = {2.3f, -2.4f, -2.2f, -1.7f};
    for (int k = 0; k < 4; ++k)
    {
        a.Get(0, k) = row[k];
        b.Get(k, 0) = column[k];
    }
    product = CallManaged("HalvoEngine.Matrix4x4:op_Multiply(HalvoEngine.Matrix4x4,HalvoEngine.Matrix4x4)", nullptr, {&a, &b}).As<Matrix4x4f>();
    EXPECT_EQ(product.Get(0, 0), -9.460000038146973f);
}

TEST_F(ValueTypes, MultiplyPointDividesByTheProjectedW)
{
    Matrix4x4f m;
    m.SetIdentity();
    // For the point (1, 2, 3) this shifts x to 2, while the bottom row makes w = 2 + 2 = 4.
    // Dividing (2, 2, 3) by 4 gives (0.5, 0.5, 0.75).
    m.Get(0, 3) = 1.0f;
    m.Get(3, 1) = 1.0f;
    m.Get(3, 3) = 2.0f;
    ScriptVector3 point = {1, 2, 3};
    const ScriptVector3 result = CallManaged("HalvoEngine.Matrix4x4:MultiplyPoint(HalvoEngine.Vector3)", &m, {&point}).As<ScriptVector3>();
    EXPECT_EQ(result.x, 0.5f);
    EXPECT_EQ(result.y, 0.5f);
    EXPECT_EQ(result.z, 0.75f);
}

TEST_F(ValueTypes, EulerHandsPiInSinglePrecisionToTheEngine)
{
    float x = 0, y = 0, z = 180;
    const Quaternionf euler = CallManaged("HalvoEngine.Quaternion:Euler(single,single,single)", nullptr, {&x, &y, &z}).As<Quaternionf>();
    // The script side takes degrees and the engine radians. Exact equality in all four components
    // holds only if 180 degrees arrives as the very float 3.1415927f.
    const Quaternionf direct = EulerToQuaternion(Vector3f(0.0f, 0.0f, 3.1415927f));
    EXPECT_EQ(euler.x, direct.x);
    EXPECT_EQ(euler.y, direct.y);
    EXPECT_EQ(euler.z, direct.z);
    EXPECT_EQ(euler.w, direct.w);
}

// The script's touch record is the engine's, byte for byte.
TEST_F(ValueTypes, TouchRecordMatchesTheEngines)
{
    MonoClass* touch = mono_class_from_name(EnsureManagedRuntime()->GetAssemblyImage(0), "HalvoEngine", "iPhoneTouch");
    ASSERT_NE(touch, nullptr);
    // The value size leaves out the object header, so it compares directly with sizeof.
    EXPECT_EQ(mono_class_value_size(touch, nullptr), int(sizeof(iPhoneTouch)));
    EXPECT_EQ(sizeof(iPhoneTouch), 32u);
    // Field names differ between the two sides, so the pairs are listed by hand. A field added or
    // moved on one side needs the same change on the other and here.
    const struct
    {
        const char* field;
        size_t offset;
    } fields[] = {
        {"m_FingerId", offsetof(iPhoneTouch, fingerId)}, {"m_Position", offsetof(iPhoneTouch, position)},
        {"m_PositionDelta", offsetof(iPhoneTouch, deltaPosition)}, {"m_TimeDelta", offsetof(iPhoneTouch, deltaTime)},
        {"m_TapCount", offsetof(iPhoneTouch, tapCount)}, {"m_Phase", offsetof(iPhoneTouch, phase)},
    };
    for (const auto& f : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(touch, f.field);
        ASSERT_NE(field, nullptr) << f.field;
        // Field offsets count the boxed object's header.
        EXPECT_EQ(size_t(mono_field_get_offset(field)) - sizeof(MonoObject), f.offset) << f.field;
    }
    // Filled in declaration order: finger 7, position, delta, time, 2 taps, phase 3. The getters
    // then read the native record in place, as a script would.
    iPhoneTouch record = {7, Vector2f(10, 20), Vector2f(1, 2), 0.5f, 2, 3};
    EXPECT_EQ(CallManaged("HalvoEngine.iPhoneTouch:get_fingerId()", &record, {}).As<int>(), 7);
    EXPECT_EQ(CallManaged("HalvoEngine.iPhoneTouch:get_phase()", &record, {}).As<int>(), 3);
    const ScriptVector2 position = CallManaged("HalvoEngine.iPhoneTouch:get_position()", &record, {}).As<ScriptVector2>();
    EXPECT_EQ(position.x, 10.0f);
    EXPECT_EQ(position.y, 20.0f);
}

TEST_F(ValueTypes, NetworkRecords)
{
    MonoImage* engine = EnsureManagedRuntime()->GetAssemblyImage(0);
    MonoClass* player = mono_class_from_name(engine, "HalvoEngine", "NetworkPlayer");
    MonoClass* view = mono_class_from_name(engine, "HalvoEngine", "NetworkViewID");
    ASSERT_TRUE(player && view);
    // A NetworkPlayer is driven here as a single int, so the address of an int can serve as the
    // receiver.
    int index = 3, sameIndex = 3, otherIndex = 4;
    EXPECT_EQ(CallManaged("HalvoEngine.NetworkPlayer:get_index()", &index, {}).As<int>(), 3);
    EXPECT_EQ(CallManaged("HalvoEngine.NetworkPlayer:GetHashCode()", &index, {}).As<int>(), 3);
    EXPECT_TRUE(CallManaged("HalvoEngine.NetworkPlayer:Equals(object)", &index, {mono_value_box(mono_domain_get(), player, &sameIndex)}).As<bool>());
    EXPECT_FALSE(CallManaged("HalvoEngine.NetworkPlayer:Equals(object)", &index, {mono_value_box(mono_domain_get(), player, &otherIndex)}).As<bool>());
    EXPECT_FALSE(CallManaged("HalvoEngine.NetworkPlayer:Equals(object)", &index, {mono_value_box(mono_domain_get(), view, &index)}).As<bool>());
    // A view ID is three ints whose hash is their exclusive or. With -1 as the last word each bit
    // of 0x0F10 flips, giving -3857.
    int words[3] = {0x10, 0x0F00, -1};
    EXPECT_EQ(CallManaged("HalvoEngine.NetworkViewID:GetHashCode()", words, {}).As<int>(), 0x10 ^ 0x0F00 ^ -1);
    EXPECT_FALSE(CallManaged("HalvoEngine.NetworkViewID:Equals(object)", words, {mono_value_box(mono_domain_get(), player, &index)}).As<bool>());
}

// Scripts read this frame's touches as the engine's records, byte for byte.
TEST_F(ValueTypes, TouchesOfAFrame)
{
    // The first half needs a state without touches: scripts must then get an empty array, not
    // null.
    ASSERT_EQ(iphone::GetTouchCount(), 0);
    ManagedResult none = CallManaged("EarlyMembers:Touches()", nullptr, {});
    EXPECT_EQ(none.exception, "");
    ASSERT_NE(none.value, nullptr);
    EXPECT_EQ(mono_array_length(reinterpret_cast<MonoArray*>(none.value)), 0u);

    // The frame counter and the touch slots are globals shared with other tests, so both are saved
    // before being changed.
    const UInt32 savedFrame = iphone::gEventFrame;
    const iphone::Touch savedSlot = iphone::gTouches[3];
    iphone::gEventFrame = 5;
    // Slot 3 is filled while the others stay free. The touch is still read as number 0 below,
    // because the index counts reported touches and not slots.
    iphone::Touch& slot = iphone::gTouches[3];
    slot.fingerId = 2;
    slot.position = Vector2f(100.5f, 200.25f);
    slot.deltaPosition = Vector2f(-1.5f, 3);
    slot.deltaTime = 0.125f;
    slot.tapCount = 2;
    slot.phase = iphone::kTouchMoved;
    slot.occupied = true;
    slot.eventFrame = 4;
    ManagedResult one = CallManaged("EarlyMembers:Touches()", nullptr, {});
    // The engine's own reading is taken in the same state as the script's, so the two records
    // describe the same touch.
    iPhoneTouch expected;
    ASSERT_TRUE(iphone::GetTouch(0, expected));
    // Put back as soon as both readings are taken, ahead of the assertions below that may leave
    // the test early.
    iphone::gTouches[3] = savedSlot;
    iphone::gEventFrame = savedFrame;
    MonoArray* touches = reinterpret_cast<MonoArray*>(one.value);
    ASSERT_NE(touches, nullptr);
    ASSERT_EQ(mono_array_length(touches), 1u);
    // The six fields fill the 32 bytes without padding, so comparing raw memory cannot trip over
    // undefined gaps.
    EXPECT_EQ(std::memcmp(mono_array_addr_with_size(touches, 32, 0), &expected, 32), 0);
}

TEST_F(ValueTypes, TextOfEachType)
{
    ScriptVector3 v = {1, 2.5f, -3};
    // Vectors print one decimal per component, rectangles two with a label for each field, and
    // whole numbers keep their zeros.
    EXPECT_EQ(CallManaged("HalvoEngine.Vector3:ToString()", &v, {}).Text(), "(1.0, 2.5, -3.0)");
    ScriptRect r = {1, 2, 3, 4};
    EXPECT_EQ(CallManaged("HalvoEngine.Rect:ToString()", &r, {}).Text(), "(x:1.00, y:2.00, width:3.00, height:4.00)");
}
}
