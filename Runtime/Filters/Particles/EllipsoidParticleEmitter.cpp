#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

IMPLEMENT_CLASS(EllipsoidParticleEmitter)
