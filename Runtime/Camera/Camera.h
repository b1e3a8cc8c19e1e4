#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

// Renders the scene from its transform.
class Camera : public Behaviour
{
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
public:
    explicit Camera(ObjectCreationMode mode) : Behaviour(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handler; its subsystem gives it its work.
    void TransformChanged(int) {}
};
