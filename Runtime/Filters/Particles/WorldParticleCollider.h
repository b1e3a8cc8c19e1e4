#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// Lets particles collide with the world.
class WorldParticleCollider : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(WorldParticleCollider, Halvo::Component)
public:
    explicit WorldParticleCollider(ObjectCreationMode mode) : Halvo::Component(mode) {}
};
