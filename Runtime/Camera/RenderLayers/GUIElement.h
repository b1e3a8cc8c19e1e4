#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

// The base of GUI texts and GUI textures.
class GUIElement : public Behaviour
{
    REGISTER_DERIVED_CLASS(GUIElement, Behaviour)
public:
    explicit GUIElement(ObjectCreationMode mode) : Behaviour(mode) {}
};
