/*
 * Runs particle systems through their frame and keeps the live particles in two parallel arrays,
 * one for positions and one for the rest, where the same index means the same particle. Once a
 * frame the list of active emitters is walked; each emitter publishes its settings in
 * m_PrivateInfo, adds new particles, then hands the arrays to the animator, collider and renderer
 * on its game object. New entries are appended here, but their contents come from SetupParticles,
 * which the concrete emitter overrides. Particles can also be added singly, read, replaced or
 * cleared outside that step, and both arrays must change length together.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Particles/FiniteSettings.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_ABSTRACT_CLASS(ParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

namespace
{
// The emitters of active game objects, in the order they joined.
List<ParticleEmitter> gActiveEmitters;
// The timed emission's draws.
Rand gEmitterRand(1);

// Without a time manager no time passes: a steady emitter gains nothing, while a one-shot burst,
// which does not depend on time, still fires.
float FrameDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// The fallback is 1, not the inverse of the 0 above, so the emitter's displacement in CalcOffsets
// stays finite without a time manager.
float FrameInvDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetInvDeltaTime() : 1.0f;
}

bool IsFiniteParticle(const SimpleParticle& particle)
{
    const ColorRGBAf& c = particle.color;
    return IsFiniteVector(particle.position) && IsFiniteVector(particle.velocity) && std::isfinite(particle.size)
        && std::isfinite(particle.energy) && std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
}

ParticleEmitter::ParticleEmitter(ObjectCreationMode mode)
    : Halvo::Component(mode)
    , m_EmitterPos(Vector3f::zero)
    , m_PrevEmitterPos(Vector3f::zero)
    , m_EmissionCarry(0.0f)
    , m_MinSize(0.1f)
    , m_MaxSize(0.1f)
    , m_MinEnergy(3.0f)
    , m_MaxEnergy(3.0f)
    , m_MinEmission(50.0f)
    , m_MaxEmission(50.0f)
    , m_EmitterVelocityScale(0.05f)
    , m_WorldVelocity(Vector3f::zero)
    , m_LocalVelocity(Vector3f::zero)
    , m_TangentVelocity(Vector3f::zero)
    , m_RndVelocity(Vector3f::zero)
    , m_UseWorldSpace(true)
    , m_Emit(true)
    , m_OneShot(false)
    , m_FirstEmit(true)
    , m_EmittersListNode(this)
{
}

ParticleEmitter::~ParticleEmitter()
{
    m_EmittersListNode.RemoveFromList();
}

// Of this class's own state only the settings go back to defaults; live particles, the emission
// carry, the tracked positions and list membership stay as they are.
void ParticleEmitter::Reset()
{
    Super::Reset();
    m_MinSize = m_MaxSize = 0.1f;
    m_MinEnergy = m_MaxEnergy = 3.0f;
    m_MinEmission = m_MaxEmission = 50.0f;
    m_EmitterVelocityScale = 0.05f;
    m_WorldVelocity = m_LocalVelocity = m_TangentVelocity = m_RndVelocity = Vector3f::zero;
    m_UseWorldSpace = true;
    m_Emit = true;
    m_OneShot = false;
}

// The order of the calls and the quoted names belong to the stored layout, so neither may follow a
// renamed or moved field. m_Emit is a lone bool, hence the alignment before the floats.
template <class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Emit, "m_Emit", kDontAnimate);
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", kDontAnimate);
    transfer.Transfer(m_MaxSize, "maxSize", kDontAnimate);
    transfer.Transfer(m_MinEnergy, "minEnergy", kDontAnimate);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", kDontAnimate);
    transfer.Transfer(m_MinEmission, "minEmission", kDontAnimate);
    transfer.Transfer(m_MaxEmission, "maxEmission", kDontAnimate);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", kDontAnimate);
    transfer.Transfer(m_LocalVelocity, "localVelocity", kDontAnimate);
    transfer.Transfer(m_RndVelocity, "rndVelocity", kDontAnimate);
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    // The concrete emitter's fields follow these two bools without padding.
    transfer.Transfer(m_OneShot, "m_OneShot");
    // The first stored layout kept the emitter's share of its own velocity 40 times larger.
    if (transfer.IsOldVersion(1))
        m_EmitterVelocityScale /= 40.0f;
}

Rand& ParticleEmitter::GetRandomGenerator()
{
    return gEmitterRand;
}

void ParticleEmitter::ZeroNonFiniteSettings()
{
    ZeroNonFiniteSettingsLogged(*this, "Particle emitter");
}

void ParticleEmitter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode & kDidLoadFromDisk)
        ZeroNonFiniteSettings();
    // Must come after the transfer, since the stored m_UseWorldSpace decides whether the tracked
    // position is the transform's or zero.
    ResetEmitterPos();
    if (mode & kDidLoadFromDisk)
        m_PrivateInfo.hadEverEmitted = false;
    // A one-shot system starts empty and fires its first burst in its first frame.
    if (m_OneShot)
    {
        m_Particles.clear();
        m_ParticlePositions.clear();
    }
    UpdateActiveListMembership();
}

void ParticleEmitter::Activate()
{
    ResetEmitterPos();
    // An armed animator destroys an empty system that has emitted and is no longer emitting;
    // forgetting past emission keeps a newly activated one from being destroyed before it emits
    // again.
    m_PrivateInfo.hadEverEmitted = false;
    if (!m_EmittersListNode.IsInList())
        gActiveEmitters.push_back(m_EmittersListNode);
}

void ParticleEmitter::Deactivate(Halvo::DeactivateOperation)
{
    m_EmittersListNode.RemoveFromList();
}

// Brings list membership in line with IsActive. It can be called repeatedly, because an emitter
// already in the right state is left alone and keeps its place in the update order.
void ParticleEmitter::UpdateActiveListMembership()
{
    const bool active = IsActive();
    if (active && !m_EmittersListNode.IsInList())
        gActiveEmitters.push_back(m_EmittersListNode);
    else if (!active && m_EmittersListNode.IsInList())
        m_EmittersListNode.RemoveFromList();
}

void ParticleEmitter::UpdateAllParticleSystems()
{
    for (List<ParticleEmitter>::iterator i = gActiveEmitters.begin(); i != gActiveEmitters.end();)
    {
        ParticleEmitter& emitter = **i;
        // Advanced before the update, so that an emitter that leaves the list during its own
        // update does not take the iterator with it.
        ++i;
        emitter.UpdateParticleSystem();
    }
}

void ParticleEmitter::UpdateParticleSystem()
{
    if (!IsActive())
        return;
    // Published before anything else runs, because the animator reads these values in this same
    // frame. maxParticleSize is only a starting value: the animator replaces it with one that
    // allows for growth, unless it is stopped or has no particles.
    m_PrivateInfo.maxEmitterParticleSize = m_MaxSize;
    m_PrivateInfo.maxParticleSize = m_MaxSize;
    m_PrivateInfo.maxEnergy = m_MaxEnergy;
    m_PrivateInfo.useWorldSpace = m_UseWorldSpace;
    if (m_Emit)
        m_PrivateInfo.hadEverEmitted = true;
    m_PrivateInfo.isEmitting = m_Emit;

    ParticleAnimator* animator = QueryComponent<ParticleAnimator>();
    if (m_Emit)
    {
        // A spent one-shot system that is about to destroy itself does not fire again.
        const bool spent = animator != nullptr && m_OneShot && m_Particles.empty()
            && animator->WillAutoDestructIfNoParticles(m_PrivateInfo);
        // With emission on, the animator's test holds only once particles have existed. An armed
        // one-shot system therefore still gets its first burst, and one without autodestruct fires
        // again each time it runs empty.
        if (!spent)
            TimedEmit(FrameDeltaTime());
    }
    // Runs even when emission is off, so that remaining particles live out their time and
    // autodestruct can trigger. New particles are aged and moved in the frame they are born, and
    // the collider then works on the moved positions.
    if (animator != nullptr)
        animator->UpdateAnimator(m_ParticlePositions, m_Particles, m_PrivateInfo);
    if (WorldParticleCollider* collider = QueryComponent<WorldParticleCollider>())
        collider->UpdateParticleCollider(m_ParticlePositions, m_Particles, m_PrivateInfo);
    if (ParticleRenderer* renderer = QueryComponent<ParticleRenderer>())
        renderer->UpdateParticleRenderer();
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // Storage for a steady emitter's population is reserved ahead, so that it settles and stops
    // reallocating. Targets that are negative or not a number take the limit.
    const float target = m_OneShot ? RoundHalfAwayFromZero(m_MaxEmission) : std::trunc(m_MaxEmission * m_MaxEnergy) + 1.0f;
    // With the defaults, 50 a second living 3 seconds, 151 slots are reserved. A target that is
    // not a number fails both comparisons and so never reaches the cast.
    const size_t capacity = target >= 0.0f && target <= float(kMaxParticleCount) ? size_t(target) : size_t(kMaxParticleCount);
    m_Particles.reserve(capacity);
    m_ParticlePositions.reserve(capacity);

    int count = 0;
    if (!m_OneShot)
    {
        const float t = gEmitterRand.GetFloat();
        // The fraction of a particle is carried between frames, or low rates would never emit. At
        // 50 a second and frames of 0.016 s, the first frame wants 0.8, emits none and carries
        // 0.8; the next wants 1.6, emits one and carries 0.6.
        const float wanted = m_EmissionCarry + ParticleLerp(m_MaxEmission, m_MinEmission, t) * deltaTime;
        const float whole = std::trunc(wanted);
        count = SaturatingTruncate(whole);
        // An infinite or undefined amount must not enter the carry, where it would spoil every
        // later frame.
        m_EmissionCarry = std::isfinite(wanted) ? wanted - whole : 0.0f;
    }
    else if (m_Particles.empty())
    {
        const float t = gEmitterRand.GetFloat();
        // For a one-shot system the emission settings are a number of particles, not a rate, so
        // deltaTime plays no part.
        count = SaturatingTruncate(RoundHalfAwayFromZero(ParticleLerp(m_MaxEmission, m_MinEmission, t)));
    }
    // Limited by the reserved storage as well as the hard maximum, so timed emission does not
    // force a reallocation. With a capacity of 151 and 150 alive, a count of 5 becomes 1; the
    // other 4 are lost, as the carry holds only the fraction.
    const int room = int(std::min(m_Particles.capacity(), size_t(kMaxParticleCount))) - GetParticleCount();
    count = std::min(count, room);

    if (m_UseWorldSpace)
    {
        // Shifted on each emitting frame, even when count is 0, so that the two positions span one
        // frame. CalcOffsets divides their distance by one frame's time, and a longer span would
        // give too high a speed.
        m_PrevEmitterPos = m_EmitterPos;
        Transform* transform = QueryComponent<Transform>();
        m_EmitterPos = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    }
    else
        m_EmitterPos = m_PrevEmitterPos = Vector3f::zero;

    // Also stops a zero or negative count, which the cast would turn into a huge one.
    if (count >= 1)
        Emit(unsigned(count));
}

void ParticleEmitter::Emit(unsigned count)
{
    if (count == 0)
        return;
    // The first emission never sees a stale previous position.
    if (m_FirstEmit)
    {
        ResetEmitterPos();
        m_FirstEmit = false;
    }
    const size_t oldCount = m_Particles.size();
    const size_t newCount = std::min(oldCount + size_t(count), size_t(kMaxParticleCount));
    if (newCount <= oldCount)
        return;
    m_Particles.resize(newCount);
    m_ParticlePositions.resize(newCount);
    Vector3f velocityOffset;
    Matrix3x3f rotation;
    CalcOffsets(&velocityOffset, &rotation);
    // oldCount is the index of the first new entry. The override may take back entries it cannot
    // place, so the arrays can end up shorter than newCount.
    SetupParticles(m_ParticlePositions, m_Particles, velocityOffset, rotation, int(oldCount));
}

void ParticleEmitter::Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy, const ColorRGBA32& color)
{
    if (GetParticleCount() >= kMaxParticleCount)
        return;
    Particle particle;
    particle.velocity = velocity;
    particle.size = size;
    // The extra tick keeps a life that converts to 0 ticks from being dead at birth.
    particle.energy = SecondsToEnergyTicks(energy) + 1;
    particle.color = color;
    m_Particles.push_back(particle);
    m_ParticlePositions.push_back(position);
    UpdateActiveListMembership();
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    m_ParticlePositions.clear();
    UpdateActiveListMembership();
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateActiveListMembership();
    // The positions are not tracked while emission is off. Without this, the whole distance moved
    // in the meantime would count as one frame's motion and fling the first new particles.
    if (emit)
        ResetEmitterPos();
}

void ParticleEmitter::ResetEmitterPos()
{
    if (m_UseWorldSpace)
    {
        Transform* transform = QueryComponent<Transform>();
        m_EmitterPos = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    }
    else
        m_EmitterPos = Vector3f::zero;
    // Equal positions mean that no emitter motion is passed on to particles until the emitter
    // moves again.
    m_PrevEmitterPos = m_EmitterPos;
}

void ParticleEmitter::CalcOffsets(Vector3f* velocityOffset, Matrix3x3f* rotation)
{
    Transform* transform = QueryComponent<Transform>();
    if (m_UseWorldSpace)
    {
        Quaternionf worldRotation = Quaternionf::identity();
        if (transform != nullptr)
        {
            // Refreshed here because Emit can run without TimedEmit having updated the position
            // first. As an example of the motion term below, a move of 1 unit in a 0.02 s frame is
            // 50 units a second, of which a scale of 0.05 passes on 2.5.
            m_EmitterPos = transform->GetPosition();
            worldRotation = transform->GetRotation();
        }
        QuaternionToMatrix(worldRotation, *rotation);
        *velocityOffset = rotation->MultiplyVector3(m_LocalVelocity) + m_WorldVelocity
            + (m_EmitterPos - m_PrevEmitterPos) * FrameInvDeltaTime() * m_EmitterVelocityScale;
    }
    else
    {
        // Particles here live in the emitter's own space, so the local velocity is used as it is,
        // the world velocity is turned into that space, and no emitter motion is added.
        rotation->SetIdentity();
        *velocityOffset = m_LocalVelocity + (transform != nullptr ? transform->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity);
    }
}

void ParticleEmitter::ReadParticles(SimpleParticle* out, int first, int count) const
{
    // Summed in 64 bits so that a large first and count cannot wrap around and pass. A bad range
    // writes nothing to out, and a negative count copies nothing.
    if (first < 0 || int64_t(first) + int64_t(count) > int64_t(GetParticleCount()))
    {
        ErrorStringObject("Reading out of bounds particles", const_cast<ParticleEmitter*>(this));
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const Particle& particle = m_Particles[size_t(first + i)];
        SimpleParticle& target = out[i];
        target.position = m_ParticlePositions[size_t(first + i)];
        target.velocity = particle.velocity;
        target.size = particle.size;
        target.energy = EnergyTicksToSeconds(particle.energy);
        target.color = particle.color;
    }
}

// Replaces the whole population, packing survivors toward the front. If the second of three has no
// energy left, it is written to slot 1 but not counted, the third overwrites it, and the final
// resize leaves two.
void ParticleEmitter::WriteParticles(const SimpleParticle* in, int count)
{
    if (count > kMaxParticleCount)
    {
        ErrorStringObject(Format("You are assigning more than %d particles", kMaxParticleCount), this);
        count = kMaxParticleCount;
    }
    // A null array or negative count empties the system.
    if (count < 0 || in == nullptr)
        count = 0;
    m_PrivateInfo.aabb = MinMaxAABB();
    m_Particles.resize(size_t(count));
    m_ParticlePositions.resize(size_t(count));
    size_t kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const SimpleParticle& given = in[i];
        // Every given position counts toward the box, kept or not; one that is not a finite
        // number would make the box useless.
        if (IsFiniteVector(given.position))
            m_PrivateInfo.aabb.Encapsulate(given.position);
        // A particle with a value that is not a finite number is dropped like a dead one.
        if (!IsFiniteParticle(given))
            continue;
        Particle& particle = m_Particles[kept];
        particle.velocity = given.velocity;
        particle.size = given.size;
        // No extra tick is added, unlike in Emit, so reading particles and writing them back does
        // not lengthen their lives, and a life of 0 ticks drops the particle.
        particle.energy = SecondsToEnergyTicks(given.energy);
        particle.color = ColorRGBA32(given.color);
        m_ParticlePositions[kept] = given.position;
        // A dead particle's slot is taken by the next one.
        if (particle.energy > 0)
            ++kept;
    }
    m_Particles.resize(kept);
    m_ParticlePositions.resize(kept);
}
