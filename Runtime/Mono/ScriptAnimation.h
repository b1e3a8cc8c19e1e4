#pragma once
// What animation needs of scripts: clip events delivered to the scripts of the animated game
// object, and curves bound to script behaviours and their float and bool fields. The script host
// installs these into animation (MonoInstalls.cpp).
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Mono/MonoTypes.h"

extern const AnimationScriptHooks kScriptHostAnimationHooks;
extern const AnimationEventHooks kScriptHostAnimationEventHooks;

// Sends the event's message to the scripts of the owner's game object with a script event that
// stands for the engine's record while the call lasts; afterwards the script event is out of scope.
bool FireScriptAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* owner);
