#pragma once
// The native side of the scripts' iPhoneInput class: each internal call forwards to the touch
// and accelerometer records. The table lists them under their managed names, in registration
// order, for the script host to register.
#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"

#include <cstddef>

// One internal call: its managed name and its native function.
struct ScriptingInternalCall
{
    const char* managedName;
    const void* function;
};

// Raises an exception with the message in the calling script.
typedef void ScriptExceptionRaiser(const char* message);
// The bindings raise through this; by default the script host's engine exception.
void SetInputBindingExceptionRaiser(ScriptExceptionRaiser* raiser);

const ScriptingInternalCall* GetiPhoneInputInternalCalls(size_t* count);

void iPhoneInput_CUSTOM_INTERNAL_CALL_GetTouch(int index, iPhoneTouch* returnValue);
int iPhoneInput_Get_Custom_PropTouchCount();
bool iPhoneInput_Get_Custom_PropMultiTouchEnabled();
// Scripts pass booleans as 16-bit values; any non-zero value is true.
void iPhoneInput_Set_Custom_PropMultiTouchEnabled(short value);
void iPhoneInput_CUSTOM_INTERNAL_CALL_GetAccelerationEvent(int index, iphone::Acceleration* returnValue);
int iPhoneInput_Get_Custom_PropAccelerationEventCount();
Vector3f iPhoneInput_Get_Custom_PropAcceleration();
int iPhoneInput_Get_Custom_PropOrientation();
