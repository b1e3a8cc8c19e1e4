#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/MathUtility.h"

#include <cmath>

IMPLEMENT_CLASS(EllipsoidParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

namespace
{
// Every draw of the ellipsoid emitters, interleaved across emitters in update order.
Rand gEllipsoidRand(1);
}

Vector3f RandomUnitVector(Rand& rand)
{
    const float t1 = rand.GetFloat();
    const float z = (1.0f - t1) - t1;
    const float t2 = rand.GetFloat();
    const float angle = kTwoPI * (1.0f - t2);
    const float r = std::sqrt(1.0f - z * z);
    return Vector3f(r * std::cos(angle), r * std::sin(angle), z);
}

Vector3f RandomPointInsideUnitSphere(Rand& rand)
{
    const Vector3f v = RandomUnitVector(rand);
    const float t = rand.GetFloat();
    return v * std::pow(t, 1.0f / 3.0f);
}

Vector3f RandomPointInsideEllipsoid(Rand& rand, const Vector3f& extents)
{
    return Scale(RandomPointInsideUnitSphere(rand), extents);
}

Vector3f RandomPointBetweenEllipsoid(Rand& rand, const Vector3f& extents, float minRange)
{
    const Vector3f u = Scale(RandomUnitVector(rand), extents);
    const float t = rand.GetFloat();
    return u * std::pow(ParticleLerp(1.0f, minRange, t), 1.0f / 3.0f);
}

EllipsoidParticleEmitter::EllipsoidParticleEmitter(ObjectCreationMode mode)
    : ParticleEmitter(mode)
    , m_Ellipsoid(1.0f, 1.0f, 1.0f)
    , m_MinEmitterRange(0.0f)
{
}

void EllipsoidParticleEmitter::Reset()
{
    Super::Reset();
    m_Ellipsoid = Vector3f(1.0f, 1.0f, 1.0f);
    m_MinEmitterRange = 0.0f;
}

template <class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", kDontAnimate);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

Rand& EllipsoidParticleEmitter::GetRandomGenerator()
{
    return gEllipsoidRand;
}

void EllipsoidParticleEmitter::SetupParticles(ParticlePositionArray& positions, ParticleArray& particles,
    const Vector3f& velocityOffset, const Matrix3x3f& rotation, int firstIndex)
{
    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const size_t count = std::min(positions.size(), particles.size());
    for (size_t i = size_t(firstIndex); i < count; ++i)
    {
        SetupParticle(positions[i], particles[i], velocityOffset, rotation, deltaTime);
        m_PrivateInfo.aabb.Encapsulate(positions[i]);
    }
}

void EllipsoidParticleEmitter::SetupParticle(Vector3f& position, Particle& particle, const Vector3f& velocityOffset,
    const Matrix3x3f& rotation, float deltaTime)
{
    // The draws come in this fixed order; a run repeats only if it never changes. The added frame
    // leaves the drawn life intact after the animator's ageing later in this same frame.
    float t = gEllipsoidRand.GetFloat();
    particle.energy = SecondsToEnergyTicks(ParticleLerp(m_MaxEnergy, m_MinEnergy, t) + deltaTime) + 1;

    // Born somewhere along this frame's path of the emitter, and already a random part of the
    // frame on its way.
    position = m_PrevEmitterPos;
    t = gEllipsoidRand.GetFloat();
    position += velocityOffset * (deltaTime * (1.0f - t));
    t = gEllipsoidRand.GetFloat();
    position += (m_EmitterPos - m_PrevEmitterPos) * t;
    const Vector3f p = RandomPointBetweenEllipsoid(gEllipsoidRand, m_Ellipsoid, m_MinEmitterRange);
    position += rotation.MultiplyVector3(p);

    particle.velocity = velocityOffset;
    particle.velocity += rotation.MultiplyVector3(RandomPointInsideEllipsoid(gEllipsoidRand, m_RndVelocity));
    // The tangents of the unrotated point: about the emitter's y axis, about its z axis, outward.
    const Vector3f aroundY = NormalizeSafe(Vector3f(p.z, 0.0f, -p.x));
    const Vector3f aroundZ = NormalizeSafe(Vector3f(p.x, 0.0f, -p.y));
    const Vector3f outward = NormalizeSafe(p);
    particle.velocity += rotation.MultiplyVector3(aroundY * m_TangentVelocity.x);
    particle.velocity += rotation.MultiplyVector3(aroundZ * m_TangentVelocity.y);
    particle.velocity += rotation.MultiplyVector3(outward * m_TangentVelocity.z);

    particle.color = ColorRGBA32(255, 255, 255, 255);
    t = gEllipsoidRand.GetFloat();
    particle.size = ParticleLerp(m_MaxSize, m_MinSize, t);
}
