/*
 * Draws random numbers for scripts from a single shared generator and passes script log lines to
 * the engine's log. The Random bindings are thin wrappers that hand gScriptingRand to helpers, and
 * each helper advances the seed by a fixed number of draws. That number and the order of the draws
 * are part of the behaviour: changing either changes what a saved seed reproduces.
 */
#include "Runtime/Export/RandomDebugBindings.h"

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdint>
#include <ctime>

ScriptingRand gScriptingRand = {SInt32(std::time(nullptr))};

namespace
{
const float kRandomTwoPi = 6.2831855f;
}

// From seed 0 the next state is 2531011, whose upper half is 38, so the draw is 38.
int ScriptingRand::Draw()
{
    // Wraps as two's-complement arithmetic does; unsigned keeps that defined.
    seed = SInt32(uint32_t(seed) * 214013u + 2531011u);
    return (seed >> 16) & 0x7FFF;
}

float ScriptingRand::GetFloat()
{
    // The factor is 1/32767, so the largest draw gives 1.
    return float(Draw()) * 3.0518509e-05f;
}

float ScriptingRand::Range(float min, float max)
{
    // The draw runs backwards: 0 gives max and 1 gives min. Swapping them would mirror the results
    // of existing seeds.
    const float v = GetFloat();
    return max * (1.0f - v) + min * v;
}

int RangedRandom(ScriptingRand& rand, int min, int max)
{
    if (min == max)
        return min;
    // The span of two ints needs 33 bits; the result always lies between them.
    if (min < max)
        return int(min + rand.Draw() % (int64_t(max) - min));
    // Counts down from min: with min 10, max 0 and a draw of 38, 38 % 10 = 8 gives 2. The upward
    // case from 0 to 10 gives 8.
    return int(min - rand.Draw() % (int64_t(min) - max));
}

Vector3f RandomUnitVector(ScriptingRand& rand)
{
    // Equal slices of a sphere's height have equal area, so an even z and an even angle spread the
    // points evenly.
    const float z = rand.Range(-1.0f, 1.0f);
    const float a = rand.Range(0.0f, kRandomTwoPi);
    const float s = std::sqrt(1.0f - z * z);
    return Vector3f(s * std::cos(a), s * std::sin(a), z);
}

Vector3f RandomPointInsideUnitSphere(ScriptingRand& rand)
{
    const Vector3f direction = RandomUnitVector(rand);
    // Volume grows with the cube of the radius; without the cube root the points would crowd the
    // centre.
    return direction * std::pow(rand.GetFloat(), 0.33333334f);
}

Vector2f RandomUnitVector2(ScriptingRand& rand)
{
    const float a = rand.Range(0.0f, kRandomTwoPi);
    return Vector2f(std::cos(a), std::sin(a));
}

Vector2f RandomPointInsideUnitCircle(ScriptingRand& rand)
{
    const Vector2f direction = RandomUnitVector2(rand);
    // Area grows with the square of the radius, hence the square root.
    return direction * std::sqrt(rand.Range(0.0f, 1.0f));
}

Quaternionf RandomQuaternion(ScriptingRand& rand)
{
    Quaternionf q;
    q.x = rand.Range(-1.0f, 1.0f);
    q.y = rand.Range(-1.0f, 1.0f);
    q.z = rand.Range(-1.0f, 1.0f);
    q.w = rand.Range(-1.0f, 1.0f);
    q = NormalizeSafe(q);
    // A quaternion and its negative are the same rotation, so flipping the sign changes only the
    // form.
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return q;
}

int Random_Get_Custom_PropSeed()
{
    return gScriptingRand.seed;
}

void Random_Set_Custom_PropSeed(int value)
{
    gScriptingRand.seed = value;
}

float Random_Get_Custom_PropValue()
{
    return gScriptingRand.GetFloat();
}

float Random_CUSTOM_Range(float min, float max)
{
    return gScriptingRand.Range(min, max);
}

int Random_CUSTOM_RandomRangeInt(int min, int max)
{
    return RangedRandom(gScriptingRand, min, max);
}

Vector3f Random_Get_Custom_PropOnUnitSphere()
{
    return RandomUnitVector(gScriptingRand);
}

Vector3f Random_Get_Custom_PropInsideUnitSphere()
{
    return RandomPointInsideUnitSphere(gScriptingRand);
}

void Random_CUSTOM_GetRandomUnitCircle(Vector2f* result)
{
    // Drawn before the null test, so the sequence advances even without a result pointer.
    const Vector2f point = RandomPointInsideUnitCircle(gScriptingRand);
    if (result != nullptr)
        *result = point;
}

Quaternionf Random_Get_Custom_PropRotation()
{
    return RandomQuaternion(gScriptingRand);
}

void Debug_CUSTOM_Internal_Log(int level, MonoString* message, Reference<Object> context)
{
    int mode = kLogScriptingLog | kLogScriptingError;
    if (level == 0)
        mode = kLogScriptingLog | 0x400;
    else if (level == 1)
        mode = kLogScriptingLog | kLogScriptingWarning;
    // A script's line has no place in the engine's sources: it is reported without one.
    DebugStringToFile(MonoStringToCpp(message), 0, "", 0, mode, GetReferenceOptional(context));
}

bool Debug_Get_Custom_PropIsDebugBuild()
{
    BuildSettings* settings = GetBuildSettings();
    return settings != nullptr && settings->GetIsDebugBuild();
}

void Debug_CUSTOM_DrawLine(const Vector3f&, const Vector3f&, const ColorRGBAf&)
{
}

void Debug_CUSTOM_Break()
{
}
