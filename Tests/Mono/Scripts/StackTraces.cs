using HalvoEngine;

// Stack traces taken from script code.
public class StackTraces : MonoBehaviour
{
    public static string Outer()
    {
        return Inner();
    }

    static string Inner()
    {
        return StackTraceUtility.ExtractStackTrace(); // the line of the trace
    }
}
