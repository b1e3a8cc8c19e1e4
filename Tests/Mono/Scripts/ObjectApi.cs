using System;
using System.Collections;
using HalvoEngine;
using Object = HalvoEngine.Object;

// Scripts handling engine objects: identity and null tests, tags and layers, finding, cloning,
// walking a transform's children and reading a collision.
public static class ObjectApi
{
    static string Flag(bool value) { return value ? "T" : "F"; }

    // The identity tests of a reference against another, as one text: set, == null, != null,
    // == other, != other, Equals(other), Equals(null), Equals of a non-engine object.
    public static string Identity(Object a, Object b)
    {
        bool set = a;
        return Flag(set) + Flag(a == null) + Flag(a != null) + Flag(a == b) + Flag(a != b) + Flag(a.Equals(b))
            + Flag(a.Equals(null)) + Flag(a.Equals("not an engine object"));
    }

    public static int HashCode(Object a) { return a.GetHashCode(); }

    // Destroying through the two forms, which must behave the same.
    public static void Destroy(Object a, bool withDelay)
    {
        if (withDelay)
            Object.Destroy(a, 0.0F);
        else
            Object.Destroy(a);
    }

    public static string DestroyImmediate(Object a)
    {
        return CallOutcome.Of(() => Object.INTERNAL_CALL_DestroyImmediate(a, true));
    }

    public static string Name(Object a) { return a.name; }
    public static void Rename(Object a, string name) { a.name = name; }
    public static string NameOutcome(Object a) { return CallOutcome.Of(() => { string unused = a.name; }); }
    public static int HideFlagsOf(Object a) { return (int)a.hideFlags; }
    public static void SetHideFlags(Object a, int flags) { a.hideFlags = (HideFlags)flags; }
    public static void KeepAcrossLoads(Object a) { Object.INTERNAL_CALL_DontDestroyOnLoad(a); }

    public static Object Clone(Object a) { return Object.INTERNAL_CALL_Internal_CloneSingle(a); }
    public static string CloneOutcome(Object a) { return CallOutcome.Of(() => Object.INTERNAL_CALL_Internal_CloneSingle(a)); }

    public static Object InstantiateAt(Object a, float x, float y, float z)
    {
        return Object.Instantiate(a, new Vector3(x, y, z), Quaternion.identity);
    }

    public static GameObject Primitive(int kind) { return GameObject.INTERNAL_CALL_CreatePrimitive(kind); }

    // Each of a game object's tag calls, as the text of its result or of what it threw.
    public static string Tag(GameObject go)
    {
        string result = "";
        string outcome = CallOutcome.Of(() => result = go.tag);
        return outcome != "" ? outcome : result;
    }

    public static string SetTag(GameObject go, string tag) { return CallOutcome.Of(() => go.tag = tag); }

    public static string CompareTag(GameObject go, string tag)
    {
        bool same = false;
        string outcome = CallOutcome.Of(() => same = GameObject.INTERNAL_CALL_CompareTag(go, tag));
        return outcome != "" ? outcome : Flag(same);
    }

    public static string ComponentTag(Component c)
    {
        string result = "";
        string outcome = CallOutcome.Of(() => result = c.tag);
        return outcome != "" ? outcome : result;
    }

    public static string SetComponentTag(Component c, string tag) { return CallOutcome.Of(() => c.tag = tag); }

    public static string ComponentCompareTag(Component c, string tag)
    {
        bool same = false;
        string outcome = CallOutcome.Of(() => same = c.CompareTag(tag));
        return outcome != "" ? outcome : Flag(same);
    }

    // The game objects found with a tag, by name, or what the search threw.
    public static string FindWithTag(string tag)
    {
        GameObject first = null;
        GameObject[] all = null;
        string outcome = CallOutcome.Of(() => { first = GameObject.FindFirstWithTag(tag); all = GameObject.FindGameObjectsWithTag(tag); });
        if (outcome != "")
            return outcome;
        string text = (first != null ? first.name : "null") + ":";
        foreach (GameObject found in all)
            text += found.name + ",";
        return text + all.GetType().GetElementType().Name;
    }

    public static GameObject Find(string path) { return GameObject.INTERNAL_CALL_Find(path); }

    // What a component without a game object answers: getters that need the game object raise.
    public static string Detached(Component c)
    {
        return CallOutcome.Of(() => { Transform unused = c.transform; }) + "|"
            + CallOutcome.Of(() => { Rigidbody unused = c.rigidbody; }) + "|"
            + CallOutcome.Of(() => { string unused = c.tag; }) + "|"
            + CallOutcome.Of(() => c.active = true) + "|"
            + CallOutcome.Of(() => c.CompareTag("Untagged")) + "|"
            + Flag(c.gameObject == null) + Flag(c.active);
    }

    public static string LayerToName(int layer) { return LayerMask.INTERNAL_CALL_LayerToName(layer); }
    public static int NameToLayer(string name) { return LayerMask.NameToLayer(name); }
    public static int Layer(GameObject go) { return go.layer; }
    public static void SetLayer(GameObject go, int layer) { go.layer = layer; }

    public static string Static(GameObject go)
    {
        go.isStatic = true;
        return Flag(go.isStatic);
    }

    public static string Activity(GameObject go, Component c, bool active, bool throughComponent)
    {
        if (throughComponent)
            c.active = active;
        else
            go.active = active;
        return Flag(go.active) + Flag(c.active);
    }

    public static string Enabled(Behaviour b, bool enabled)
    {
        b.enabled = enabled;
        return Flag(b.enabled);
    }

    public static string AnimationCalls(GameObject go)
    {
        return CallOutcome.Of(() => GameObject.INTERNAL_CALL_PlayAnimation(go, null)) + "|"
            + CallOutcome.Of(() => GameObject.INTERNAL_CALL_StopAnimation(go));
    }

    // The children by the enumerator, by name; a child named "Leaver" leaves its parent when
    // reached.
    public static string Children(Transform t)
    {
        string text = "";
        foreach (Transform child in t)
        {
            text += child.name + ",";
            if (child.name == "Leaver")
                child.parent = null;
        }
        IEnumerator again = t.GetEnumerator();
        again.MoveNext();
        again.Reset();
        return text + (again.MoveNext() ? ((Transform)again.Current).name : "none");
    }

    // Both collision records the engine makes: with the other body and with a collider alone.
    public static string CollisionMembers(Rigidbody body, Collider collider, float vx, bool withBody)
    {
        Collision collision = new Collision();
        const System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
        Vector3 velocity = new Vector3(vx, 0, 0);
        typeof(Collision).GetField("m_RelativeVelocity", flags).SetValue(collision, velocity);
        typeof(Collision).GetField("m_Rigidbody", flags).SetValue(collision, withBody ? body : null);
        typeof(Collision).GetField("m_Collider", flags).SetValue(collision, collider);
        typeof(Collision).GetField("m_Contacts", flags).SetValue(collision, new ContactPoint[2]);
        int walked = 0;
        foreach (ContactPoint unused in collision)
            ++walked;
        return collision.relativeVelocity.x + "|" + collision.contacts.Length + "|" + walked + "|" + collision.gameObject.name;
    }

    // Handles kept for a test, and dropped for the collector.
    static ArrayList kept = new ArrayList();
    public static void Keep(object handle) { kept.Add(handle); }
    public static void DropKept() { kept.Clear(); }

    public static bool KeptEqual(int left, int right)
    {
        RefCounted other = right >= 0 ? (RefCounted)kept[right] : null;
        return ((RefCounted)kept[left]).Equals(other);
    }

    public static int KeptHash(int index) { return kept[index].GetHashCode(); }

    public static void CollectAndFinalize()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }
}

// A behaviour and a scriptable object with nothing of their own.
public class ObjectProbe : MonoBehaviour
{
    public string GuiLayout(bool use)
    {
        useGUILayout = use;
        return (useGUILayout ? "T" : "F");
    }
}

public class ObjectProbeAsset : ScriptableObject
{
    public void MarkChanged() { ScriptableObject.INTERNAL_CALL_SetDirty(this); }
}

// The object services as scripts call them through the engine's interface.
public static class ObjectServiceApi
{
    static string Flag(bool value) { return value ? "T" : "F"; }

    // A message sent one of six ways: 0-2 from the game object (send, upwards, broadcast), 3-5
    // the same from the component; what it returned and what the receivers traced, or what it threw.
    public static string Send(GameObject go, Component c, int how, string method, object value)
    {
        bool received = false;
        string outcome = CallOutcome.Of(() =>
        {
            switch (how)
            {
            case 0: received = GameObject.INTERNAL_CALL_SendMessage(go, method, value, 0); break;
            case 1: received = GameObject.INTERNAL_CALL_SendMessageUpwards(go, method, value, 0); break;
            case 2: received = GameObject.INTERNAL_CALL_BroadcastMessage(go, method, value, 0); break;
            case 3: received = Component.INTERNAL_CALL_SendMessage(c, method, value, 0); break;
            case 4: received = Component.INTERNAL_CALL_SendMessageUpwards(c, method, value, 0); break;
            default: received = Component.INTERNAL_CALL_BroadcastMessage(c, method, value, 0); break;
            }
        });
        return outcome != "" ? outcome : Flag(received) + "|" + Trace.Take();
    }

    static string Names(Component[] found)
    {
        if (found == null)
            return "null";
        string text = found.GetType().GetElementType().Name + ":";
        foreach (Component component in found)
            text += component.GetType().Name + ",";
        return text;
    }

    static string NameOf(Component found) { return found != null ? found.GetType().Name : "null"; }

    // The first and all components of the type from the game object and from the component.
    public static string Components(GameObject go, Component c, Type type)
    {
        string result = "";
        string outcome = CallOutcome.Of(() =>
        {
            result = NameOf(GameObject.INTERNAL_CALL_GetComponent(go, type)) + "|" + NameOf(Component.INTERNAL_CALL_GetComponent(c, type))
                + "|" + Names(GameObject.INTERNAL_CALL_GetComponents(go, type)) + "|" + Names(Component.INTERNAL_CALL_GetComponents(c, type));
        });
        return outcome != "" ? outcome : result;
    }

    public static string ComponentByName(GameObject go, string name) { return NameOf(GameObject.INTERNAL_CALL_GetComponentByName(go, name)); }

    public static string AddByType(GameObject go, Type type)
    {
        Component added = null;
        string outcome = CallOutcome.Of(() => added = go.AddComponent(type));
        return outcome != "" ? outcome : NameOf(added);
    }

    public static GameObject NewGameObject(string name) { return new GameObject(name); }

    public static string FindFirst(Type type)
    {
        Object found = Object.FindObjectOfType(type);
        return found != null ? found.name : "null";
    }

    // How many objects each of the four searches finds; -1 for a null result.
    public static string FindCounts(Type type)
    {
        Object[][] results = { Object.FindObjectsOfType(type), Object.INTERNAL_CALL_FindSceneObjectsOfType(type),
            Object.INTERNAL_CALL_FindObjectsOfTypeIncludingAssets(type), Object.INTERNAL_CALL_FindObjectsOfTypeAll(type) };
        string text = "";
        foreach (Object[] result in results)
            text += (result != null ? result.Length : -1) + ",";
        return text;
    }

    public static string InvokeOutcome(MonoBehaviour b, string method, float delay, float rate, bool repeating)
    {
        return CallOutcome.Of(() =>
        {
            if (repeating)
                MonoBehaviour.INTERNAL_CALL_InvokeRepeating(b, method, delay, rate);
            else
                MonoBehaviour.INTERNAL_CALL_Invoke(b, method, delay);
        });
    }

    // Pending invocations: any, then of A, then of B.
    public static string Pending(MonoBehaviour b)
    {
        return Flag(MonoBehaviour.INTERNAL_CALL_Internal_IsInvokingAll(b)) + Flag(MonoBehaviour.INTERNAL_CALL_IsInvoking(b, "A")) + Flag(MonoBehaviour.INTERNAL_CALL_IsInvoking(b, "B"));
    }

    public static void Cancel(MonoBehaviour b, string method)
    {
        if (method == null)
            MonoBehaviour.INTERNAL_CALL_Internal_CancelInvokeAll(b);
        else
            MonoBehaviour.INTERNAL_CALL_CancelInvoke(b, method);
    }

    public static string DestroyOutcome(Object target, int how)
    {
        return CallOutcome.Of(() =>
        {
            if (how == 0)
                Object.Destroy(target);
            else if (how == 1)
                Object.Destroy(target, 0.0F);
            else if (how == 2)
                Object.INTERNAL_CALL_DestroyObject(target, 0.0F);
            else
                Object.INTERNAL_CALL_DestroyImmediate(target, false);
        });
    }

    public static ScriptableObject CreateByName(string className) { return ScriptableObject.INTERNAL_CALL_CreateInstance(className); }

    public static ObjectProbeAsset CreateByConstructor() { return new ObjectProbeAsset(); }

    public static Object Builtin(Type type, string name) { return Resources.GetBuiltinResource(type, name, (HideFlags)0); }
}

// Traces the messages it gets under its game object's name.
public class ObjectReceiver : MonoBehaviour
{
    void Ping() { Trace.Add(name + ".Ping"); }
    void Take(int value) { Trace.Add(name + ".Take" + value); }
}

// Coroutines started and stopped by method name, and one whose handle is dropped at once.
public class ObjectCoroutines : MonoBehaviour
{
    public static WeakReference dropped;

    IEnumerator Count(string label)
    {
        for (int i = 0;; ++i)
        {
            Trace.Add(label + i);
            yield return null;
        }
    }

    public string StartByName(string method, string label)
    {
        return INTERNAL_CALL_StartCoroutine(this, method, label) != null ? "started" : "none";
    }

    public void StopByName(string method) { INTERNAL_CALL_StopCoroutine(this, method); }

    public void StartAndDrop() { dropped = new WeakReference(StartCoroutine_Auto(Count("D"))); }

    public static bool DroppedHandleAlive() { return dropped.IsAlive; }
}
