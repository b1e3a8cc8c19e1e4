using HalvoEngine;

// Stack traces taken from script code.
public class StackTraces : MonoBehaviour
{
    public static string Outer()
    {
        return Inner();
    }

    // An exception thrown inside the engine assembly, below a script frame.
    public static void CallsEngine()
    {
        SetupCoroutine.InvokeMember(null, "Anything", null); // the line of the engine call
    }

    static string Inner()
    {
        return StackTraceUtility.ExtractStackTrace(); // the line of the trace
    }
}
