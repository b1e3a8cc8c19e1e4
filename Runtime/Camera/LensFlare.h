#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

// Shows a flare where its transform appears on screen.
class LensFlare : public Behaviour
{
    REGISTER_DERIVED_CLASS(LensFlare, Behaviour)
public:
    explicit LensFlare(ObjectCreationMode mode) : Behaviour(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handler; its subsystem gives it its work.
    void TransformChanged(int) {}
};
