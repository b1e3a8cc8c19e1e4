#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// Moves, colours and ages the particles of its emitter.
class ParticleAnimator : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(ParticleAnimator, Halvo::Component)
public:
    explicit ParticleAnimator(ObjectCreationMode mode) : Halvo::Component(mode) {}
};
