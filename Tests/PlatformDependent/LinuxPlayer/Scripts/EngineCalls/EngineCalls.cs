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

// A rotation as the engine hands one over, laid out as its quaternion.
public struct Rotation
{
    public float x, y, z, w;
}

public static class Transform
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Rotation get_localRotation(object transform);

    // How far the transform is turned about its parent's z axis, in degrees, when it turns about
    // z alone. Answered here, so that a probe's own methods hold no type of this assembly, which
    // the data builder's check of the probes cannot load.
    public static double LocalTurnAboutZ(object transform)
    {
        Rotation rotation = get_localRotation(transform);
        return 2.0 * System.Math.Atan2(rotation.z, rotation.w) * 180.0 / System.Math.PI;
    }
}
}
