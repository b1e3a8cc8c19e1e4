// An assembly the assembly-check tests damage: it names a type of the runtime's core library,
// whose name they change to one that library does not have. Loaded by no other test, so that the
// runtime has no assembly of its name to hand back in place of a damaged one.
public static class TypeReferenceProbe
{
    public static double Root(double value)
    {
        return System.Math.Sqrt(value);
    }
}
