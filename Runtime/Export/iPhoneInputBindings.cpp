/*
 * Forwards script calls to the iphone device layer, converting booleans and strings on the way.
 * The two indexed getters check their arguments first and report failures through Raise, which
 * calls a replaceable function so that tests can observe the message.
 */
#include "Runtime/Export/iPhoneInputBindings.h"

#include "Runtime/Export/ExportTestSeams.h"
#include "Runtime/Misc/DeviceSettings.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
TestSeams::ScriptExceptionRaiser* gRaiser = &RaiseMonoException;

// May return to its caller when a test's raiser is installed, so each use is followed by an
// explicit return.
void Raise(const char* message)
{
    if (gRaiser != nullptr)
        gRaiser(message);
}
}

void TestSeams::SetInputBindingExceptionRaiser(ScriptExceptionRaiser* raiser)
{
    // Passing null restores the normal script exception, which is how a test undoes its
    // replacement.
    gRaiser = raiser != nullptr ? raiser : static_cast<ScriptExceptionRaiser*>(&RaiseMonoException);
}

void iPhoneInput_CUSTOM_INTERNAL_CALL_GetTouch(int index, iPhoneTouch* returnValue)
{
    // With two touches, indices 0 and 1 pass while -1 and 2 raise.
    if (index < 0 || index >= iphone::GetTouchCount())
    {
        Raise("Index out of bounds.");
        return;
    }
    // Filled locally first, so the caller's struct is written only when the touch was really read.
    // The null test comes first and skips the read.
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

void iPhoneInput_Set_Custom_PropMultiTouchEnabled(ScriptingBool value)
{
    iphone::SetMultiTouchEnabled(value != 0);
}

void iPhoneInput_CUSTOM_INTERNAL_CALL_GetAccelerationEvent(int index, iphone::Acceleration* returnValue)
{
    if (index < 0 || index >= iphone::GetAccelerationCount())
    {
        Raise("Index out of bounds.");
        return;
    }
    // The index is checked before this, so a bad index together with a null result reports the
    // index.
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

void iPhoneSettings_Set_Custom_PropVerticalOrientation(ScriptingBool value)
{
    iphone::SetVerticalOrientation(value != 0);
}

bool iPhoneSettings_Get_Custom_PropScreenCanDarken()
{
    // The screen may darken exactly when the idle timer is enabled, so getter and setter pass the
    // value on without inverting it.
    return iphone::IsIdleTimerEnabled();
}

void iPhoneSettings_Set_Custom_PropScreenCanDarken(ScriptingBool value)
{
    iphone::SetIdleTimerEnabled(value != 0);
}

MonoString* iPhoneSettings_Get_Custom_PropUniqueIdentifier()
{
    // The string returned by the device layer lives until the end of this statement, long enough
    // for its characters to be read.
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
