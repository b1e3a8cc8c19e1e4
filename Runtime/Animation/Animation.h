#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"

// Plays and blends animation clips on its game object.
class Animation : public Behaviour
{
    REGISTER_DERIVED_CLASS(Animation, Behaviour)
public:
    explicit Animation(ObjectCreationMode mode) : Behaviour(mode) {}

    // Links clips to the states that play them.
    static void InitializeClass();
    static void CleanupClass() {}

    void Deactivate(Halvo::DeactivateOperation operation) override;
    // Observer callback: the user data is the animation component whose bound target died.
    static void DidDestroyObjectNotification(Object* destroyed, void* userData);
};
