using System;
using HalvoEngine;

// Scripts calling the engine through the engine assembly's own declarations, as game scripts do.
// Records come back boxed so that the tests compare them byte for byte with the engine's.
public static class EngineCalls
{

    public static object Touch(int index) { return iPhoneInput.GetTouch(index); }
    public static string TouchOutcome(int index) { return CallOutcome.Of(() => iPhoneInput.GetTouch(index)); }

    public static object AccelerationEvent(int index)
    {
        iPhoneAccelerationEvent accelerationEvent;
        iPhoneInput.INTERNAL_CALL_GetAccelerationEvent(index, out accelerationEvent);
        return accelerationEvent;
    }
    public static string AccelerationEventOutcome(int index) { return CallOutcome.Of(() => AccelerationEvent(index)); }

    public static int TouchCount() { return iPhoneInput.touchCount; }
    public static int AccelerationEventCount() { return iPhoneInput.accelerationEventCount; }
    public static object Acceleration() { return iPhoneInput.acceleration; }
    public static int Orientation() { return iPhoneInput.orientation; }

    // The three switches as one word: multi-touch, vertical orientation, screen can darken.
    public static string Switches()
    {
        return (iPhoneInput.multiTouchEnabled ? "M" : "m") + (iPhoneSettings.verticalOrientation ? "V" : "v")
            + (iPhoneSettings.screenCanDarken ? "D" : "d");
    }

    public static void SetSwitches(bool multiTouch, bool vertical, bool canDarken)
    {
        iPhoneInput.multiTouchEnabled = multiTouch;
        iPhoneSettings.verticalOrientation = vertical;
        iPhoneSettings.screenCanDarken = canDarken;
    }

    public static string Device()
    {
        return iPhoneSettings.uniqueIdentifier + "|" + iPhoneSettings.name + "|" + iPhoneSettings.model + "|"
            + iPhoneSettings.systemName + "|" + iPhoneSettings.systemVersion;
    }

    // A call the player registers but does not build, found by name: the calls still unbuilt change
    // as the engine grows.
    public static string UnbuiltCallOutcome(string className, string member)
    {
        Type type = typeof(HalvoEngine.Object).Assembly.GetType("HalvoEngine." + className);
        System.Reflection.MethodInfo method = type.GetMethod(member,
            System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.NonPublic);
        return CallOutcome.Of(() =>
        {
            try
            {
                method.Invoke(null, null);
            }
            catch (System.Reflection.TargetInvocationException e)
            {
                throw e.InnerException;
            }
        });
    }
}
