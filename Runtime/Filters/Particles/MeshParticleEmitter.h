#pragma once
#include "Runtime/Filters/Particles/ParticleEmitter.h"

// Emits particles from the surface of a mesh.
class MeshParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(MeshParticleEmitter, ParticleEmitter)
public:
    explicit MeshParticleEmitter(ObjectCreationMode mode) : ParticleEmitter(mode) {}
};
