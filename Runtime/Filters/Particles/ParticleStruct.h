#pragma once
// The particle records the emitters own and their animators, colliders and renderers work on,
// and the conversions between the seconds scripts see and the ticks particles live in.
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

#include <cmath>
#include <cstdint>
#include <vector>

// No emitter ever holds more.
const int kMaxParticleCount = 16250;
// A particle's life runs in ticks of 1/1024 s: ageing is then one integer subtraction.
const float kTimeEpsilon = 0.0009765625f;
// Lives of this many seconds and more all saturate at the largest tick count.
const float kMaxEnergySeconds = 1048575.0f;
const int32_t kMaxEnergyTicks = 2147483646;

// One particle, without its position (kept in a list of its own beside the particles).
struct Particle
{
    // Units per second in the emitter's simulation space.
    Vector3f velocity;
    // Edge length of the particle's quad in world units.
    float size;
    // Remaining life in ticks; a particle at 0 or below is dead.
    int32_t energy;
    ColorRGBA32 color;
};
static_assert(sizeof(Particle) == 24, "particles are 24-byte records");

// The particle as scripts read and write it, life in seconds and colour in floats.
struct SimpleParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBAf color;
};
static_assert(sizeof(SimpleParticle) == 48, "script particles are 48-byte records");

typedef std::vector<Particle> ParticleArray;
typedef std::vector<Vector3f> ParticlePositionArray;

// What an emitter hands its companions each frame.
struct PrivateParticleInfo
{
    // Particle positions in simulation space; empty when min lies above max.
    MinMaxAABB aabb;
    float maxEmitterParticleSize = 0.0f;
    // The emitter's largest size, raised by the animator's growth.
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = false;
    // Emission was on at some frame since the system was activated.
    bool hadEverEmitted = false;
    bool isEmitting = false;
};

// Seconds to ticks, truncated toward zero. Absurd lives saturate (a negative one at the negative
// of the largest count: dead either way) instead of overflowing; not a number saturates high.
inline int32_t SecondsToEnergyTicks(float seconds)
{
    if (!(seconds < kMaxEnergySeconds))
        return kMaxEnergyTicks;
    if (seconds <= -kMaxEnergySeconds)
        return -kMaxEnergyTicks;
    return int32_t(seconds * 1024.0f);
}

inline float EnergyTicksToSeconds(int32_t ticks)
{
    return float(ticks) * kTimeEpsilon;
}

// A float brought into an int for counting, toward zero; values beyond the range saturate and
// not a number gives 0, where a plain conversion would be undefined.
inline int32_t SaturatingTruncate(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483520.0f)
        return 2147483520;
    if (value <= -2147483520.0f)
        return -2147483520;
    return int32_t(value);
}

// All three components are finite numbers.
inline bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The blend every random setting is drawn with: t = 0 gives a, t = 1 gives b.
inline float ParticleLerp(float a, float b, float t)
{
    return a * (1.0f - t) + b * t;
}

// Halves away from zero, staying a float.
inline float RoundHalfAwayFromZero(float x)
{
    return x > 0.0f ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
}
