#pragma once
// The native side of the scripts' Random and Debug classes: one process-wide generator whose
// draws come in a fixed order, so that a seed repeats its sequence, and script log lines.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

// The scripts' generator: a 32-bit linear congruential state, seeded from the calendar clock
// when the program starts.
struct ScriptingRand
{
    SInt32 seed;

    // One draw: the next state's bits 16 to 30, 0 to 32767.
    int Draw();
    // 0 to 1 inclusive.
    float GetFloat();
    // max·(1 − v) + min·v for a draw v.
    float Range(float min, float max);
};

extern ScriptingRand gScriptingRand;

// min up to but not including max (down to but not including max when max is below min); min
// when they are equal, without a draw.
int RangedRandom(ScriptingRand& rand, int min, int max);
Vector3f RandomUnitVector(ScriptingRand& rand);
Vector3f RandomPointInsideUnitSphere(ScriptingRand& rand);
Vector2f RandomUnitVector2(ScriptingRand& rand);
Vector2f RandomPointInsideUnitCircle(ScriptingRand& rand);
// Unit length, w never negative.
Quaternionf RandomQuaternion(ScriptingRand& rand);

int Random_Get_Custom_PropSeed();
void Random_Set_Custom_PropSeed(int value);
float Random_Get_Custom_PropValue();
float Random_CUSTOM_Range(float min, float max);
int Random_CUSTOM_RandomRangeInt(int min, int max);
Vector3f Random_Get_Custom_PropOnUnitSphere();
Vector3f Random_Get_Custom_PropInsideUnitSphere();
void Random_CUSTOM_GetRandomUnitCircle(Vector2f* result);
Quaternionf Random_Get_Custom_PropRotation();

// Level 0 logs, 1 warns, anything else is an error; a context that is null or gone is none.
void Debug_CUSTOM_Internal_Log(int level, MonoString* message, Reference<Object> context);
bool Debug_Get_Custom_PropIsDebugBuild();
void Debug_CUSTOM_DrawLine(const Vector3f& start, const Vector3f& end, const ColorRGBAf& color);
void Debug_CUSTOM_Break();
