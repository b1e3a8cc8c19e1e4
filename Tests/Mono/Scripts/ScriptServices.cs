using System;
using System.Collections;
using System.Runtime.CompilerServices;
using HalvoEngine;
using Object = HalvoEngine.Object;

// The script services as scripts reach them, bound by the service tests to probes of their own.
public static class ServiceProbes
{
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Invoke(MonoBehaviour self, string method, float delay, float repeatRate);
    // A null name asks about, or cancels, every pending invocation of the behaviour.
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsInvoking(MonoBehaviour self, string method);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CancelInvoke(MonoBehaviour self, string method);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Destroy(Object target, float delay);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DestroyImmediate(Object target);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern Component AddComponent(GameObject target, string className);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern Component GetComponent(GameObject target, Type type);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern Component GetComponentByName(GameObject target, string name);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern Component[] GetComponents(GameObject target, Type type);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject NewGameObject(string name);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object[] FindObjectsOfType(Type type, int mode);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern ScriptableObject CreateScriptableObject(string className);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CreateEngineScriptableObject(ScriptableObject self);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object GetBuiltinResource(Type type, string name);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern string NameOf(Object target);
}

// Traces the messages it gets under its label.
public class MessageReceiver : MonoBehaviour
{
    public string label = "";

    void Ping() { Trace.Add(label + ".Ping"); }
    void Take(int value) { Trace.Add(label + ".Take" + value); }
    void Two(int a, int b) { Trace.Add(label + ".Two"); }
    IEnumerator Later()
    {
        Trace.Add(label + ".Later");
        yield return null;
        Trace.Add(label + ".LaterAgain");
    }
}

public interface IMarked {}

public class MarkedReceiver : MessageReceiver, IMarked {}

public class OtherScript : MonoBehaviour {}

// What the invocation tests queue.
public class Invoked : MonoBehaviour
{
    void A() { Trace.Add("A"); }
    void B() { Trace.Add("B"); }
    void WithParameter(int value) { Trace.Add("WithParameter"); }

    public static string RepeatOutcome(MonoBehaviour self, float rate)
    {
        return CallOutcome.Of(() => ServiceProbes.Invoke(self, "A", 0.0f, rate));
    }
}

// Destroys what it is told to from its Update, as game scripts do.
public class Destroyer : MonoBehaviour
{
    public Object target;
    public float delay;
    public bool immediate;

    void Update()
    {
        if (target == null)
            return;
        if (immediate)
            ServiceProbes.DestroyImmediate(target);
        else
            ServiceProbes.Destroy(target, delay);
        target = null;
    }
}

// Destroys its neighbour at once when pinged.
public class NeighbourDestroyer : MonoBehaviour
{
    public Object target;

    void Ping()
    {
        Trace.Add("Destroyer.Ping");
        ServiceProbes.DestroyImmediate(target);
    }
}

public class ServiceScriptable : ScriptableObject
{
    public ServiceScriptable()
    {
        ServiceProbes.CreateEngineScriptableObject(this);
    }

    void Awake() { Trace.Add("ServiceScriptable.Awake"); }
}

public static class ServiceScenarios
{
    public static string NewGameObjectWithoutName()
    {
        GameObject made = ServiceProbes.NewGameObject(null);
        Component transform = ServiceProbes.GetComponent(made, typeof(Transform));
        return ServiceProbes.NameOf(made) + (transform != null ? " with a Transform" : " without a Transform");
    }

    public static string ScriptableByConstructor()
    {
        ServiceScriptable made = new ServiceScriptable();
        return made.GetInstanceID() != 0 ? "linked" : "unlinked";
    }
}
