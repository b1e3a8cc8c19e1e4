#pragma once
// Brings the class registry and the game objects' message tables up once per benchmark program,
// in the order the player's start-up does.
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"

inline void SetUpEngineClassesAndMessages()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InstallEngineLayers();
    Object::InitializeAllClasses();
    Halvo::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Halvo::GameObject::InitializeMessageHandlers();
}
