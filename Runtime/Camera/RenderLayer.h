#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

// The base of the layers a camera draws after the scene.
class RenderLayer : public Behaviour
{
    REGISTER_DERIVED_CLASS(RenderLayer, Behaviour)
public:
    explicit RenderLayer(ObjectCreationMode mode) : Behaviour(mode) {}
};
