#include "Runtime/Filters/Particles/ParticleEmitter.h"

IMPLEMENT_ABSTRACT_CLASS(ParticleEmitter)

void ParticleEmitter::UpdateAllParticleSystems()
{
}
