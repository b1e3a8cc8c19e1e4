using System.Runtime.CompilerServices;

// The engine registers more internal calls than the interface it ships declares. A probe reaches
// one of them by declaring it under its registered name, which only a class of that full name can
// do; the probes see this one through an alias of its own, so that the shipped Object stays theirs.
namespace HalvoEngine
{
public static class Object
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void INTERNAL_CALL_DontDestroyOnLoad(object target);
}

// A property getter of an instance, declared with the instance as its one argument.
public static class HingeJoint
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float get_velocity(object hinge);
}
}
