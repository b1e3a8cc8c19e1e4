/*
 * Binds the scripts' iPhoneInput and iPhoneSettings members to native functions. A table pairs
 * each managed method name with a function's address, and GetiPhoneInputInternalCalls hands that
 * table out for registration. Most of the functions only forward to the iphone namespace,
 * converting flags and strings on the way. The two indexed getters also check their arguments and
 * report errors through one shared raiser, which can be exchanged.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneInputBindings.h"

#include "Runtime/Misc/DeviceSettings.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
// Set from the start, so errors reach the managed runtime even if no other raiser is ever
// installed.
ScriptExceptionRaiser* gRaiser = &RaiseMonoException;

void Raise(const char* message)
{
    if (gRaiser != nullptr)
        gRaiser(message);
}

// Turns a function of any signature into the untyped address that the table stores. The signature
// is lost here, so the compiler cannot check it against the managed declaration: a changed
// parameter list has to be changed on both sides.
template <class Function>
const void* Native(Function* function)
{
    return reinterpret_cast<const void*>(function);
}

// The text before the double colon is the namespace and class, the text after it the method;
// property accessors carry get_ or set_. Methods are bound by this text, so renaming one on the
// managed side means changing its entry here.
const ScriptingInternalCall kiPhoneInputInternalCalls[] = {
    {"HalvoEngine.iPhoneInput::INTERNAL_CALL_GetTouch", Native(&iPhoneInput_CUSTOM_INTERNAL_CALL_GetTouch)},
    {"HalvoEngine.iPhoneInput::get_touchCount", Native(&iPhoneInput_Get_Custom_PropTouchCount)},
    {"HalvoEngine.iPhoneInput::get_multiTouchEnabled", Native(&iPhoneInput_Get_Custom_PropMultiTouchEnabled)},
    {"HalvoEngine.iPhoneInput::set_multiTouchEnabled", Native(&iPhoneInput_Set_Custom_PropMultiTouchEnabled)},
    {"HalvoEngine.iPhoneInput::INTERNAL_CALL_GetAccelerationEvent", Native(&iPhoneInput_CUSTOM_INTERNAL_CALL_GetAccelerationEvent)},
    {"HalvoEngine.iPhoneInput::get_accelerationEventCount", Native(&iPhoneInput_Get_Custom_PropAccelerationEventCount)},
    {"HalvoEngine.iPhoneInput::get_acceleration", Native(&iPhoneInput_Get_Custom_PropAcceleration)},
    {"HalvoEngine.iPhoneInput::get_orientation", Native(&iPhoneInput_Get_Custom_PropOrientation)},
    {"HalvoEngine.iPhoneSettings::get_verticalOrientation", Native(&iPhoneSettings_Get_Custom_PropVerticalOrientation)},
    {"HalvoEngine.iPhoneSettings::set_verticalOrientation", Native(&iPhoneSettings_Set_Custom_PropVerticalOrientation)},
    {"HalvoEngine.iPhoneSettings::get_screenCanDarken", Native(&iPhoneSettings_Get_Custom_PropScreenCanDarken)},
    {"HalvoEngine.iPhoneSettings::set_screenCanDarken", Native(&iPhoneSettings_Set_Custom_PropScreenCanDarken)},
    {"HalvoEngine.iPhoneSettings::get_uniqueIdentifier", Native(&iPhoneSettings_Get_Custom_PropUniqueIdentifier)},
    {"HalvoEngine.iPhoneSettings::get_name", Native(&iPhoneSettings_Get_Custom_PropName)},
    {"HalvoEngine.iPhoneSettings::get_model", Native(&iPhoneSettings_Get_Custom_PropModel)},
    {"HalvoEngine.iPhoneSettings::get_systemName", Native(&iPhoneSettings_Get_Custom_PropSystemName)},
    {"HalvoEngine.iPhoneSettings::get_systemVersion", Native(&iPhoneSettings_Get_Custom_PropSystemVersion)},
};
}

// Null brings back RaiseMonoException. The raiser is replaced for all bindings in this unit at
// once, and the previous one is not remembered.
void SetInputBindingExceptionRaiser(ScriptExceptionRaiser* raiser)
{
    gRaiser = raiser != nullptr ? raiser : &RaiseMonoException;
}

// Returns the static table itself, which the caller must not free. The count may be null when it
// is not wanted, and the table has no end marker to use in its place.
const ScriptingInternalCall* GetiPhoneInputInternalCalls(size_t* count)
{
    if (count != nullptr)
        *count = sizeof(kiPhoneInputInternalCalls) / sizeof(kiPhoneInputInternalCalls[0]);
    return kiPhoneInputInternalCalls;
}

// With two touches, indices 0 and 1 pass, while -1 and 2 raise the out-of-bounds error.
void iPhoneInput_CUSTOM_INTERNAL_CALL_GetTouch(int index, iPhoneTouch* returnValue)
{
    if (index < 0 || index >= iphone::GetTouchCount())
    {
        Raise("Index out of bounds.");
        // Needed for a raiser that comes back: without it the code below would go on with the bad
        // index.
        return;
    }
    // Filled locally first, so the caller's structure stays untouched when GetTouch fails.
    iPhoneTouch touch;
    if (returnValue == nullptr || !iphone::GetTouch(index, touch))
    {
        Raise("Internal error.");
        return;
    }
    *returnValue = touch;
}

int iPhoneInput_Get_Custom_PropTouchCount()
{
    return iphone::GetTouchCount();
}

bool iPhoneInput_Get_Custom_PropMultiTouchEnabled()
{
    return iphone::IsMultiTouchEnabled();
}

// The flag arrives as a short, and any value other than zero counts as true.
void iPhoneInput_Set_Custom_PropMultiTouchEnabled(short value)
{
    iphone::SetMultiTouchEnabled(value != 0);
}

void iPhoneInput_CUSTOM_INTERNAL_CALL_GetAccelerationEvent(int index, iphone::Acceleration* returnValue)
{
    // The index is checked before the pointer, so a call with both wrong reports the index.
    if (index < 0 || index >= iphone::GetAccelerationCount())
    {
        Raise("Index out of bounds.");
        return;
    }
    if (returnValue == nullptr)
    {
        Raise("Internal error.");
        return;
    }
    iphone::GetAcceleration(index, *returnValue);
}

int iPhoneInput_Get_Custom_PropAccelerationEventCount()
{
    return iphone::GetAccelerationCount();
}

Vector3f iPhoneInput_Get_Custom_PropAcceleration()
{
    return iphone::GetAcceleration();
}

int iPhoneInput_Get_Custom_PropOrientation()
{
    return iphone::GetOrientation();
}

bool iPhoneSettings_Get_Custom_PropVerticalOrientation()
{
    return iphone::IsVerticalOrientation();
}

void iPhoneSettings_Set_Custom_PropVerticalOrientation(short value)
{
    iphone::SetVerticalOrientation(value != 0);
}

// The property is the idle timer's enabled state, passed through in both directions without
// inversion.
bool iPhoneSettings_Get_Custom_PropScreenCanDarken()
{
    return iphone::IsIdleTimerEnabled();
}

void iPhoneSettings_Set_Custom_PropScreenCanDarken(short value)
{
    iphone::SetIdleTimerEnabled(value != 0);
}

// A string returned by value lives until the whole return expression is done, so its characters
// are still valid while MonoStringNew reads them. The four string getters below rely on the same
// rule.
MonoString* iPhoneSettings_Get_Custom_PropUniqueIdentifier()
{
    return MonoStringNew(iphone::GetDeviceUniqueIdentifier().c_str());
}

MonoString* iPhoneSettings_Get_Custom_PropName()
{
    return MonoStringNew(iphone::GetDeviceName().c_str());
}

MonoString* iPhoneSettings_Get_Custom_PropModel()
{
    return MonoStringNew(iphone::GetDeviceModel().c_str());
}

MonoString* iPhoneSettings_Get_Custom_PropSystemName()
{
    return MonoStringNew(iphone::GetDeviceSystemName().c_str());
}

MonoString* iPhoneSettings_Get_Custom_PropSystemVersion()
{
    return MonoStringNew(iphone::GetDeviceSystemVersion().c_str());
}
