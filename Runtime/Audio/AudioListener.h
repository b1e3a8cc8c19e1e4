#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

// The ears of the scene.
class AudioListener : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioListener, Behaviour)
public:
    explicit AudioListener(ObjectCreationMode mode) : Behaviour(mode) {}
};
