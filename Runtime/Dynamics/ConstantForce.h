#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

// Applies a constant force to its rigid body in every fixed step.
class ConstantForce : public Behaviour
{
    REGISTER_DERIVED_CLASS(ConstantForce, Behaviour)
public:
    explicit ConstantForce(ObjectCreationMode mode) : Behaviour(mode) {}

    void AddToManager() override;
    void RemoveFromManager() override;
};
