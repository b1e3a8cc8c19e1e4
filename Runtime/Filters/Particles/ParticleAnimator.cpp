#include "Runtime/Filters/Particles/ParticleAnimator.h"

IMPLEMENT_CLASS(ParticleAnimator)
