#pragma once
// Script behaviours as the component operations meet them: the checks of a script to add, the
// components a script's class asks for, and finding components by script class. The script host
// installs these into the component operations (MonoInstalls.cpp).
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoTypes.h"

class MonoScript;

extern const ScriptComponentHooks kScriptHostComponentHooks;

// For a script behaviour class, the first script behaviour running the script's class or a
// subclass of it; otherwise the first component derived from the class.
Halvo::Component* GetComponentWithScript(Halvo::GameObject& gameObject, int classID, MonoScript* script);
// True when the component's script-side class is the class or derives from it.
bool IsComponentSubclassOfMonoClass(Halvo::Component& component, MonoClass* klass);
