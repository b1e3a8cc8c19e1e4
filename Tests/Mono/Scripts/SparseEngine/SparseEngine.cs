// An engine interface that lacks most of what the engine looks up by name, so that tests see
// every "couldn't be found" report. Its assembly has a name of its own: the runtime keeps one
// assembly per name, and the real engine interface is loaded beside it.
namespace HalvoEngine
{
#pragma warning disable 0169
public class Object
{
    int m_InstanceID;
    System.IntPtr m_CachedPtr;
}
public class Component : Object {}
public class Behaviour : Component {}
public class MonoBehaviour : Behaviour {}
public struct Vector3 { public float x, y, z; }

public static class StackTraceUtility
{
    public static string ExtractStackTrace() { return ""; }
}
}
