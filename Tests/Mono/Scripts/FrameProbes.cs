using System;
using System.Runtime.CompilerServices;
using HalvoEngine;

// Internal calls the frame tests bind to probes of their own, so that scripts drive the frame
// exactly as they drive an engine binding.
public static class FrameProbes
{
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ResolveTransform(Transform target);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ResolveOptional(Transform target);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern int InstanceIDOnly(HalvoEngine.Object target);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ResolveObject(HalvoEngine.Object target);
    // The same two, registered as the calls without the collector-safe switch are.
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ResolveTransformWithoutSwitch(Transform target);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ResolveObjectWithoutSwitch(HalvoEngine.Object target);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetBothLayers(GameObject first, GameObject second, int layer);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Raise(int kind, string message);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject GameObjectOf(Component component);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern int TagOf(string name);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CurveRecord(AnimationCurve curve);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool Not(bool value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern Vector3 Scaled(float x, float y, float z, float scale);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern Matrix4x4 Diagonal(float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern float Sum(ref Vector3 value);

    public static bool reachedAfterRaise;


    public static string ResolveOutcome(Transform target) { return CallOutcome.Of(() => ResolveTransform(target)); }
    public static string ResolveObjectOutcome(HalvoEngine.Object target) { return CallOutcome.Of(() => ResolveObject(target)); }
    public static string ResolveWithoutSwitchOutcome(Transform target) { return CallOutcome.Of(() => ResolveTransformWithoutSwitch(target)); }
    public static string ResolveObjectWithoutSwitchOutcome(HalvoEngine.Object target)
    {
        return CallOutcome.Of(() => ResolveObjectWithoutSwitch(target));
    }
    public static string SetBothLayersOutcome(GameObject first, GameObject second, int layer) { return CallOutcome.Of(() => SetBothLayers(first, second, layer)); }
    public static string GameObjectOfOutcome(Component component) { return CallOutcome.Of(() => GameObjectOf(component)); }
    public static string TagOfOutcome(string name) { return CallOutcome.Of(() => TagOf(name)); }
    public static string CurveOutcome(AnimationCurve curve) { return CallOutcome.Of(() => CurveRecord(curve)); }

    public static string RaiseOutcome(int kind, string message)
    {
        reachedAfterRaise = false;
        return CallOutcome.Of(() => { Raise(kind, message); reachedAfterRaise = true; });
    }

    // Each value crossing both ways, checked on the script's side: "" when all came back right.
    public static string ValuesCrossing()
    {
        string failures = "";
        if (Not(true) || !Not(false))
            failures += "bool ";
        Vector3 scaled = Scaled(1, 2, 3, 2);
        if (scaled.x != 2 || scaled.y != 4 || scaled.z != 6)
            failures += "Vector3 ";
        Matrix4x4 diagonal = Diagonal(5);
        if (diagonal.m00 != 5 || diagonal.m11 != 5 || diagonal.m22 != 5 || diagonal.m33 != 5 || diagonal.m10 != 0 || diagonal.m03 != 0)
            failures += "Matrix4x4 ";
        Vector3 summed = new Vector3();
        summed.x = 1; summed.y = 2; summed.z = 4;
        if (Sum(ref summed) != 7 || summed.x != 7)
            failures += "ref Vector3 ";
        return failures;
    }

}

// Classes the default-constructor runner is tried on.
public class CountedConstruction
{
    public static int constructions;

    public CountedConstruction() { ++constructions; }
}

public class DerivedWithoutDefaultConstructor : CountedConstruction
{
    public DerivedWithoutDefaultConstructor(int unused) {}
}

public class ThrowingConstruction
{
    public ThrowingConstruction() { throw new System.InvalidOperationException("refused"); }
}
