#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// The base of the particle emitters.
class ParticleEmitter : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(ParticleEmitter, Halvo::Component)
public:
    explicit ParticleEmitter(ObjectCreationMode mode) : Halvo::Component(mode) {}

    // Per-frame update of every particle system.
    static void UpdateAllParticleSystems();
};
