using System;
using System.Reflection;

namespace HalvoEngine
{
// Calls a script method named by a string, converting the argument as reflection does. The
// engine falls back on these when the argument it has does not match the method's parameter.
public static class SetupCoroutine
{
    // Invoke a method, public or not, of the instance.
    const BindingFlags kInstanceMethod = (BindingFlags)308;
    // Invoke a method, public or not, of the class.
    const BindingFlags kStaticMethod = (BindingFlags)312;

    public static object InvokeMember(object target, string name, object argument)
    {
        object[] arguments = null;
        if (argument != null)
            arguments = new object[] { argument };
        return target.GetType().InvokeMember(name, kInstanceMethod, null, target, arguments);
    }

    public static object InvokeStatic(Type klass, string name, object argument)
    {
        object[] arguments = null;
        if (argument != null)
            arguments = new object[] { argument };
        return klass.InvokeMember(name, kStaticMethod, null, null, arguments);
    }
}
}
