#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// Local position, rotation and scale, with parent and children.
class Transform : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Transform, Halvo::Component)
public:
    explicit Transform(ObjectCreationMode mode) : Halvo::Component(mode) {}
};
