#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Particles/FiniteSettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/Time.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(ParticleAnimator)
IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

namespace
{
// The random force's draws, three per particle per frame.
Rand gAnimatorRand(1);

const ColorRGBA32 kDefaultColorAnimation[5] = {
    ColorRGBA32(255, 255, 255, 10),
    ColorRGBA32(255, 255, 255, 180),
    ColorRGBA32(255, 255, 255, 255),
    ColorRGBA32(255, 255, 255, 180),
    ColorRGBA32(255, 255, 255, 10),
};

// Keeps the key index below 4 at full energy, so that there is always a next key to blend to.
const float kColorKeyEpsilon = 0.00001f;
}

void KillParticle(ParticlePositionArray& positions, ParticleArray& particles, size_t index)
{
    particles[index] = particles.back();
    particles.pop_back();
    positions[index] = positions.back();
    positions.pop_back();
}

ParticleAnimator::ParticleAnimator(ObjectCreationMode mode)
    : Halvo::Component(mode)
    , m_WorldRotationAxis(Vector3f::zero)
    , m_LocalRotationAxis(Vector3f::zero)
    , m_RndForce(Vector3f::zero)
    , m_Force(Vector3f::zero)
    , m_Damping(1.0f)
    , m_SizeGrow(0.0f)
    , m_AutodestructState(kAutodestructOff)
    , m_DoesAnimateColor(true)
    , m_StopSimulation(false)
    , m_TimeCarry(0.0f)
{
    std::copy(kDefaultColorAnimation, kDefaultColorAnimation + 5, m_ColorAnimation);
}

void ParticleAnimator::Reset()
{
    Super::Reset();
    m_WorldRotationAxis = m_LocalRotationAxis = m_RndForce = m_Force = Vector3f::zero;
    m_Damping = 1.0f;
    m_SizeGrow = 0.0f;
    std::copy(kDefaultColorAnimation, kDefaultColorAnimation + 5, m_ColorAnimation);
    m_AutodestructState = kAutodestructOff;
    m_DoesAnimateColor = true;
    m_StopSimulation = false;
}

template <class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    transfer.Transfer(m_ColorAnimation[0], "colorAnimation[0]", kDontAnimate);
    transfer.Transfer(m_ColorAnimation[1], "colorAnimation[1]", kDontAnimate);
    transfer.Transfer(m_ColorAnimation[2], "colorAnimation[2]", kDontAnimate);
    transfer.Transfer(m_ColorAnimation[3], "colorAnimation[3]", kDontAnimate);
    transfer.Transfer(m_ColorAnimation[4], "colorAnimation[4]", kDontAnimate);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", kDontAnimate);
    transfer.Transfer(m_RndForce, "rndForce", kDontAnimate);
    transfer.Transfer(m_Force, "force", kDontAnimate);
    transfer.Transfer(m_Damping, "damping", kDontAnimate);
    transfer.Transfer(m_StopSimulation, "stopSimulation", kHideInEditorMask);
    // Stored as a flag: reading one re-arms without forgetting that particles have existed.
    bool autodestruct = m_AutodestructState != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
    {
        if (!autodestruct)
            m_AutodestructState = kAutodestructOff;
        else if (m_AutodestructState == kAutodestructOff)
            m_AutodestructState = kAutodestructArmed;
    }
}

Rand& ParticleAnimator::GetRandomGenerator()
{
    return gAnimatorRand;
}

void ParticleAnimator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode & kDidLoadFromDisk)
        ZeroNonFiniteSettingsLogged(*this, "Particle animator");
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf* colors)
{
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i].Set(colors[i]);
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf* colors) const
{
    for (int i = 0; i < 5; ++i)
        colors[i] = m_ColorAnimation[i];
}

bool ParticleAnimator::WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const
{
    if (m_AutodestructState == kAutodestructOff || !IsWorldPlaying())
        return false;
    return m_AutodestructState == kAutodestructHadParticles || (info.hadEverEmitted && !info.isEmitting);
}

void ParticleAnimator::UpdateAnimator(ParticlePositionArray& positions, ParticleArray& particles, PrivateParticleInfo& info)
{
    if (particles.empty())
    {
        m_TimeCarry = 0.0f;
        if (WillAutoDestructIfNoParticles(info))
        {
            // A negative delay makes the destruction due at once, at the end of this frame.
            if (Halvo::GameObject* gameObject = GetGameObjectPtr())
                DestroyObjectDelayed(gameObject, -100.0f);
        }
        return;
    }
    if (m_AutodestructState == kAutodestructArmed)
        m_AutodestructState = kAutodestructHadParticles;
    if (m_StopSimulation)
        return;
    info.aabb = MinMaxAABB();
    const TimeManager* time = GetTimeManager();
    UpdateParticles(time != nullptr ? time->GetDeltaTime() : 0.0f, positions, particles, info);
    info.maxParticleSize = info.maxEmitterParticleSize + m_SizeGrow * info.maxEnergy;
}

void ParticleAnimator::UpdateParticles(float deltaTime, ParticlePositionArray& positions, ParticleArray& particles,
    PrivateParticleInfo& info)
{
    // Everything that is the same for every particle is worked out once.
    const Vector3f forceStep = m_Force * deltaTime;
    const Transform* transform = QueryComponent<Transform>();
    Vector3f rotationStep;
    if (info.useWorldSpace)
    {
        const Vector3f local = transform != nullptr ? transform->TransformDirection(m_LocalRotationAxis) : m_LocalRotationAxis;
        rotationStep = deltaTime * (m_WorldRotationAxis + local);
    }
    else
    {
        const Vector3f world = transform != nullptr ? transform->InverseTransformDirection(m_WorldRotationAxis) : m_WorldRotationAxis;
        rotationStep = deltaTime * (world + m_LocalRotationAxis);
    }
    const float dampingFactor = std::pow(m_Damping, deltaTime);
    const float growFactor = std::pow(m_SizeGrow + 1.0f, deltaTime);
    const Vector3f randomExtent = m_RndForce * deltaTime;

    // Whole ticks are spent; the rest of the frame is carried, so the ticks spent never fall more
    // than one behind the time elapsed.
    const float elapsed = deltaTime + m_TimeCarry;
    const int32_t ticks = elapsed < kMaxEnergySeconds ? SaturatingTruncate(elapsed * 1024.0f) : kMaxEnergyTicks;
    m_TimeCarry = elapsed - float(ticks) * kTimeEpsilon;

    // Keys are read from death (0) to birth (4) by the energy left, measured against the
    // emitter's longest life; a life below one tick counts as one tick.
    const float colorScale = (4.0f / std::max(info.maxEnergy, kTimeEpsilon)) * kTimeEpsilon;
    ColorRGBA32 keys[5];
    for (int j = 0; j < 5; ++j)
        keys[j] = m_ColorAnimation[4 - j];
    const float keyLimit = 4.0f - kColorKeyEpsilon;

    size_t i = 0;
    while (i < particles.size())
    {
        Particle& particle = particles[i];
        // Compared before subtracting: a particle written with an absurd negative life must not
        // overflow on its way out.
        if (particle.energy <= ticks)
        {
            // The last particle takes this slot and is processed in this same pass.
            KillParticle(positions, particles, i);
            continue;
        }
        particle.energy -= ticks;
        if (m_DoesAnimateColor)
        {
            // A longest life that is not a number (a script may set one) reads as just born,
            // like a life beyond the keys: the key index must stay inside the table.
            float x = colorScale * float(particle.energy);
            if (!(x < keyLimit))
                x = keyLimit;
            const int key = int(x);
            const int weight = int(0.5f + (x - float(key)) * 255.0f);
            particle.color = Lerp(keys[key], keys[key + 1], uint32_t(weight));
        }
        particle.velocity = forceStep + particle.velocity * dampingFactor;
        particle.velocity += RandomPointInsideCube(gAnimatorRand, randomExtent);
        particle.velocity += Cross(rotationStep, particle.velocity);
        positions[i] += particle.velocity * deltaTime;
        particle.size *= growFactor;
        info.aabb.Encapsulate(positions[i]);
        ++i;
    }
}
