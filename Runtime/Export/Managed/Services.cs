using System;

namespace HalvoEngine
{
// Script log lines at three levels, and the members of the static service classes whose bodies
// do more than forward to the engine.
public partial class Debug
{
    public static void Log(object message)
    {
        Internal_Log(0, message != null ? message.ToString() : "Null", null);
    }

    // Warnings and errors take the message's text as it is: a null message raises.
    public static void LogWarning(object message) { Internal_Log(1, message.ToString(), null); }
    public static void LogWarning(object message, Object context) { Internal_Log(1, message.ToString(), context); }
    public static void LogError(object message) { Internal_Log(2, message.ToString(), null); }
    public static void LogError(object message, Object context) { Internal_Log(2, message.ToString(), context); }
}

public partial class Random
{
    // From min up to but not including max; min when they are equal.
    public static int Range(int min, int max) { return RandomRangeInt(min, max); }
}

public partial class Application
{
    public static bool isNotPlayer { get { return !isPlayer; } }
}

public partial class iPhoneInput
{
    // The touches of this frame, in slot order; an empty array without touches.
    public static iPhoneTouch[] touches
    {
        get
        {
            int count = touchCount;
            iPhoneTouch[] result = new iPhoneTouch[count];
            for (int i = 0; i < count; ++i)
                result[i] = GetTouch(i);
            return result;
        }
    }
}
}
