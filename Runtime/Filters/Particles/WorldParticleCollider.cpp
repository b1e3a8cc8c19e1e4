#include "Runtime/Filters/Particles/WorldParticleCollider.h"

IMPLEMENT_CLASS(WorldParticleCollider)
