#pragma once
// Small numbers the Bullet back end's joint files share: the strongest drive and the fastest
// motor a joint hands the library, and the helpers that keep values within them.
#include <LinearMath/btScalar.h>

#include <algorithm>

// Springs, dampers, forces, speeds and targets of drives and motors reach the library no larger
// than these: a joint asked for more would drive its bodies faster than the solver's products can
// carry in one step, and hand the bodies around them no numbers.
const float kMaxJointStrength = 1e20f;
const float kMaxJointSpeed = 1e8f;
inline float Strength(float value) { return std::min(value, kMaxJointStrength); }
inline float Clamped(float value, float limit) { return std::max(-limit, std::min(limit, value)); }
inline btScalar Square(btScalar value) { return value * value; }
