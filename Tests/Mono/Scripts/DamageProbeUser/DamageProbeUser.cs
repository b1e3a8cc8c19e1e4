// An assembly that needs DamageProbe.dll, for the tests of an assembly whose reference is damaged.
public static class DamageProbeUser
{
    public static int CallMarker()
    {
        return DamageProbe.Marker();
    }
}
