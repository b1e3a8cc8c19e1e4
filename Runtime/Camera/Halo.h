#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

// A glow around its transform.
class Halo : public Behaviour
{
    REGISTER_DERIVED_CLASS(Halo, Behaviour)
public:
    explicit Halo(ObjectCreationMode mode) : Behaviour(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handler; its subsystem gives it its work.
    void TransformChanged(int) {}
};
