#pragma once
#include "Runtime/Filters/Particles/ParticleEmitter.h"

// Emits particles inside an ellipsoid.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
public:
    explicit EllipsoidParticleEmitter(ObjectCreationMode mode) : ParticleEmitter(mode) {}
};
