#pragma once
// The native side of the scripts' iPhoneInput and iPhoneSettings classes: each internal call
// forwards to the touch and accelerometer records or to the screen and device services. The
// catalogue of internal calls lists them; the generated ExportiPhoneInput registers them.
#include "Runtime/Input/iPhoneInput.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstddef>


void iPhoneInput_CUSTOM_INTERNAL_CALL_GetTouch(int index, iPhoneTouch* returnValue);
int iPhoneInput_Get_Custom_PropTouchCount();
bool iPhoneInput_Get_Custom_PropMultiTouchEnabled();
// Scripts pass booleans as one byte; any non-zero value is true.
void iPhoneInput_Set_Custom_PropMultiTouchEnabled(ScriptingBool value);
void iPhoneInput_CUSTOM_INTERNAL_CALL_GetAccelerationEvent(int index, iphone::Acceleration* returnValue);
int iPhoneInput_Get_Custom_PropAccelerationEventCount();
Vector3f iPhoneInput_Get_Custom_PropAcceleration();
int iPhoneInput_Get_Custom_PropOrientation();

bool iPhoneSettings_Get_Custom_PropVerticalOrientation();
void iPhoneSettings_Set_Custom_PropVerticalOrientation(ScriptingBool value);
bool iPhoneSettings_Get_Custom_PropScreenCanDarken();
void iPhoneSettings_Set_Custom_PropScreenCanDarken(ScriptingBool value);
MonoString* iPhoneSettings_Get_Custom_PropUniqueIdentifier();
MonoString* iPhoneSettings_Get_Custom_PropName();
MonoString* iPhoneSettings_Get_Custom_PropModel();
MonoString* iPhoneSettings_Get_Custom_PropSystemName();
MonoString* iPhoneSettings_Get_Custom_PropSystemVersion();
