using System;

// What a call threw, as the tests compare it: "" when nothing, else the exception's class and
// message.
public static class CallOutcome
{
    public static string Of(Action call)
    {
        try
        {
            call();
            return "";
        }
        catch (Exception e)
        {
            return e.GetType().FullName + ": " + e.Message;
        }
    }
}
