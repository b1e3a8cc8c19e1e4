// An assembly the assembly-check tests damage: Marker's constant is the mark they find its
// instructions by.
public static class DamageProbe
{
    public static int Marker()
    {
        return 0x5EED1234;
    }
}
