#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

// A light source for the scene.
class Light : public Behaviour
{
    REGISTER_DERIVED_CLASS(Light, Behaviour)
public:
    explicit Light(ObjectCreationMode mode) : Behaviour(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handler; its subsystem gives it its work.
    void TransformChanged(int) {}

    static void CleanupGeneratedCubeCookies();
};
