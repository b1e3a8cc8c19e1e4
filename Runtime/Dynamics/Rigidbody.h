#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// Puts its game object under the physics simulation.
class Rigidbody : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Rigidbody, Halvo::Component)
public:
    explicit Rigidbody(ObjectCreationMode mode) : Halvo::Component(mode) {}

    void SupportedMessagesDidChange(int mask) override;
    void Activate() override;
};
