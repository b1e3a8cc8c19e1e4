#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"

// Plays audio clips at its position.
class AudioSource : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioSource, Behaviour)
public:
    explicit AudioSource(ObjectCreationMode mode) : Behaviour(mode) {}

    void AddToManager() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;
};
