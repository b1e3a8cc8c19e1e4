#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"

// Lets particles collide with the world.
class WorldParticleCollider : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(WorldParticleCollider, Halvo::Component)
public:
    explicit WorldParticleCollider(ObjectCreationMode mode) : Halvo::Component(mode) {}

    // The emitter's frame step calls it after the animator; particles do not collide yet.
    void UpdateParticleCollider(ParticlePositionArray&, ParticleArray&, PrivateParticleInfo&) {}
};
