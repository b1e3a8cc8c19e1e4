#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// The base of every joint between two bodies.
class Joint : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Joint, Halvo::Component)
public:
    explicit Joint(ObjectCreationMode mode) : Halvo::Component(mode) {}
};
