#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

// Projects a material onto the scene.
class Projector : public Behaviour
{
    REGISTER_DERIVED_CLASS(Projector, Behaviour)
public:
    explicit Projector(ObjectCreationMode mode) : Behaviour(mode) {}

    // Files of older builds spell the orthographic fields "m_IsOrthoGraphic" and "m_OrthoGraphicSize".
    static void InitializeClass();
    static void CleanupClass() {}
};
