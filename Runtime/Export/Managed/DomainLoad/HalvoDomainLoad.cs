using System.Runtime.CompilerServices;

namespace HalvoEngine
{
// The assembly the managed runtime's root domain starts on. The player never leaves the root
// domain: nothing here runs unless the engine asks for it by name.
public static class HalvoDomainLoad
{
    // Records the calling domain with the engine; the argument is not used.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void RegisterDomainAndLoadAssemblies(int unused);

    // Called by the engine when it leaves a child domain.
    public static void UnloadDomain()
    {
        unloadCount++;
    }

    // How often UnloadDomain ran, for the engine's tests.
    static int unloadCount;

    static void Main()
    {
    }
}
}
