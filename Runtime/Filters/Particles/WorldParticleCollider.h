#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Serialize/SerializeTypes.h"

// Makes the particles of the emitter beside it bounce off the physics world: once a frame, after
// the animator has moved them, one ray a particle along the way it has just come; a hit reflects
// and damps the velocity, lifts the particle off the surface, charges it energy, can kill it and
// can tell both game objects with "OnParticleCollision".
class WorldParticleCollider : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(WorldParticleCollider, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit WorldParticleCollider(ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Its awakening turns every stored setting that is no finite number into 0, with one line.
    bool ChecksStoredNumbersWhenAwoken() const override { return true; }

    // The emitter's frame step, after the animator.
    void UpdateParticleCollider(ParticlePositionArray& positions, ParticleArray& particles, PrivateParticleInfo& info);

    float GetBounceFactor() const { return m_BounceFactor; }
    void SetBounceFactor(float factor) { m_BounceFactor = factor; }
    float GetCollisionEnergyLoss() const { return m_CollisionEnergyLoss; }
    void SetCollisionEnergyLoss(float loss) { m_CollisionEnergyLoss = loss; }
    float GetMinKillVelocity() const { return m_MinKillVelocity; }
    void SetMinKillVelocity(float velocity) { m_MinKillVelocity = velocity; }
    UInt32 GetCollidesWith() const { return m_CollidesWith.m_Bits; }
    void SetCollidesWith(UInt32 layerMask) { m_CollidesWith.m_Bits = layerMask; }
    bool GetSendCollisionMessage() const { return m_SendCollisionMessage; }
    void SetSendCollisionMessage(bool send) { m_SendCollisionMessage = send; }

private:
    float m_MinKillVelocity;
    float m_BounceFactor;
    float m_CollisionEnergyLoss;
    BitField m_CollidesWith;
    bool m_SendCollisionMessage;
};

// v reflected about the plane of the unit normal n.
Vector3f ReflectVector(const Vector3f& v, const Vector3f& n);
