#include "Runtime/Filters/Particles/ParticleRenderer.h"

IMPLEMENT_CLASS(ParticleRenderer)
