#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// Puts its game object under the physics simulation.
class Rigidbody : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Rigidbody, Halvo::Component)
public:
    explicit Rigidbody(ObjectCreationMode mode) : Halvo::Component(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handler; its subsystem gives it its work.
    void TransformChanged(int) {}

    void SupportedMessagesDidChange(int mask) override;
    void Activate() override;
};
