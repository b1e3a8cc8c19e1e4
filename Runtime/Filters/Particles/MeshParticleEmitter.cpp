#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

IMPLEMENT_CLASS(MeshParticleEmitter)
