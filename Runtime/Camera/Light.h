#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

// A light source for the scene.
class Light : public Behaviour
{
    REGISTER_DERIVED_CLASS(Light, Behaviour)
public:
    explicit Light(ObjectCreationMode mode) : Behaviour(mode) {}

    static void CleanupGeneratedCubeCookies();
};
