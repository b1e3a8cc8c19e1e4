/*
 * Takes each particle into world space, looks back along the step it has just made, and writes
 * what a hit changes into the emitter's two lists in their own simulation space. Positions and
 * particles are parallel lists, so index i must mean the same particle in both. Most settings are
 * turned into per-call values before the loop; the bounce factor and the message flag are read
 * again at each hit. Messages run scripts in the middle of the loop, so after them the list sizes
 * and the particle are fetched anew.
 */
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/FiniteSettings.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(WorldParticleCollider)
IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

namespace
{
// Particles that moved less than this in the frame cast no ray.
const float kMinStep = 0.00001f;
}

Vector3f ReflectVector(const Vector3f& v, const Vector3f& n)
{
    // With v = (1, -2, 0) and n = (0, 1, 0) the dot product is -2, so 4 is added along n and the
    // result is (1, 2, 0).
    return v - n * (2.0f * Dot(n, v));
}

WorldParticleCollider::WorldParticleCollider(ObjectCreationMode mode)
    : Halvo::Component(mode)
    , m_MinKillVelocity(0.0f)
    , m_BounceFactor(0.5f)
    , m_CollisionEnergyLoss(0.0f)
    , m_CollidesWith(0xFFFFFFFFu)
    , m_SendCollisionMessage(false)
{
}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    // The same values as in the constructor; the two lists have to be kept in step.
    m_MinKillVelocity = 0.0f;
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
}

template <class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    // Pads the stream after the bool, so that the float behind it starts aligned.
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

void WorldParticleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Values set from code do not pass through this check, so the frame step copes with odd
    // numbers itself.
    if (mode & kDidLoadFromDisk)
        ZeroNonFiniteSettingsLogged(*this, "World particle collider");
}

void WorldParticleCollider::UpdateParticleCollider(ParticlePositionArray& positions, ParticleArray& particles, PrivateParticleInfo& info)
{
    PhysicsManager* physics = GetPhysicsManager();
    if (physics == nullptr)
        return;
    // Seconds become ticks: a loss of 0.5 gives 512. A loss beyond the tick range, or one that is
    // not a number, fails the comparison and takes the largest count.
    const int32_t lossTicks = m_CollisionEnergyLoss < kMaxEnergySeconds ? SaturatingTruncate(m_CollisionEnergyLoss * 1024.0f) : kMaxEnergyTicks;
    // Squared once here, so that a hit can compare squared speeds without a root.
    const float minKillSq = m_MinKillVelocity * m_MinKillVelocity;
    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;

    // Local particles are taken into the world through the emitter's unscaled frame and back.
    const bool local = !info.useWorldSpace;
    Matrix4x4f toWorld;
    Matrix4x4f toLocal;
    toWorld.SetIdentity();
    toLocal.SetIdentity();
    if (local)
    {
        // Without a transform both matrices stay identity and the particles are treated as if
        // already in the world.
        if (const Transform* transform = QueryComponent<Transform>())
        {
            toWorld = transform->GetLocalToWorldMatrixNoScale();
            toLocal = transform->GetWorldToLocalMatrixNoScale();
        }
    }

    const int layerMask = int(m_CollidesWith.m_Bits);
    size_t n = std::min(positions.size(), particles.size());
    for (size_t i = 0; i < n;)
    {
        Particle& particle = particles[i];
        Vector3f position = local ? toWorld.MultiplyPoint3(positions[i]) : positions[i];
        Vector3f velocity = local ? toWorld.MultiplyVector3(particle.velocity) : particle.velocity;
        const Vector3f step = velocity * deltaTime;
        const float length = Magnitude(step);
        // Also skips a step that is not a finite number: no ray can be cast along it.
        if (!(length >= kMinStep) || !std::isfinite(length))
        {
            ++i;
            continue;
        }
        // Where the particle was before the animator moved it this frame.
        const Vector3f origin = position - step;
        RaycastHit hit;
        // The direction is normalised and the reach is the step's length, so only surfaces crossed
        // during this frame count.
        if (!physics->Raycast(Ray(origin, step / length), length, hit, layerMask))
        {
            ++i;
            continue;
        }

        // Lifted off the surface by a hundredth of its size; it moves on from there next frame.
        velocity = ReflectVector(velocity * m_BounceFactor, hit.normal);
        position = hit.point + hit.normal * (particle.size * 0.01f);
        positions[i] = local ? toLocal.MultiplyPoint3(position) : position;
        particle.velocity = local ? toLocal.MultiplyVector3(velocity) : velocity;
        // Copied before any message goes out, because a script may change or remove the particle.
        const Vector3f newVelocity = particle.velocity;

        if (m_SendCollisionMessage && hit.collider != nullptr)
        {
            const PPtr<Collider> hitCollider(hit.collider);
            Halvo::GameObject* hitObject = hit.collider->GetGameObjectPtr();
            Halvo::GameObject* ownObject = GetGameObjectPtr();
            MessageData toSelf;
            toSelf.SetData(hitObject, kParticleCollisionEvent.parameterClassName);
            SendMessageAny(kParticleCollisionEvent, toSelf);
            // A script may have destroyed the collider it was told of.
            if (Collider* collider = hitCollider)
            {
                MessageData toHit;
                toHit.SetData(ownObject, kParticleCollisionEvent.parameterClassName);
                collider->SendMessageAny(kParticleCollisionEvent, toHit);
            }
            // Scripts may have changed the particles while they were told: go on with what is
            // left.
            n = std::min(positions.size(), particles.size());
            if (i >= n)
                break;
        }

        // Fetched again by index: the reference from the top of the loop may dangle if a script
        // made the list reallocate.
        Particle& hitParticle = particles[i];
        // Worked out in 64 bits, since a very negative life less a large loss would overflow 32;
        // the result is then held at the lowest tick count.
        const int64_t energy = int64_t(hitParticle.energy) - int64_t(lossTicks);
        hitParticle.energy = int32_t(std::max<int64_t>(energy, -kMaxEnergyTicks));
        // The speed tested is the one after the bounce: 4 units per second with a factor of 0.5
        // leaves 2, which dies under a minimum of 3.
        if (energy < 1 || SqrMagnitude(newVelocity) < minKillSq)
        {
            KillParticle(positions, particles, i);
            // The index stays put, so whatever particle now stands at i is handled next.
            n = std::min(positions.size(), particles.size());
            continue;
        }
        // The bounce has moved the particle, so the box must grow to hold its new place.
        info.aabb.Encapsulate(positions[i]);
        ++i;
    }
}
