using System;
using System.Collections;
using System.Runtime.InteropServices;

#pragma warning disable 0169, 0414, 0649

namespace HalvoEngine
{
// Field attributes read by the script-field serialization.
[AttributeUsage(AttributeTargets.Field)]
public sealed class HideInInspector : Attribute {}

[AttributeUsage(AttributeTargets.Class)]
public sealed class SerializePrivateVariables : Attribute {}

[AttributeUsage(AttributeTargets.Method)]
public sealed class RPC : Attribute {}

// The render queues before which a script's OnRenderObject draws, in place of the one after the
// opaque geometry. The engine reads the first field.
[AttributeUsage(AttributeTargets.Method)]
public sealed class RenderBeforeQueues : Attribute
{
    public int[] queues;

    public RenderBeforeQueues(params int[] queues)
    {
        this.queues = queues;
    }
}

// The component types a script needs on its game object; any of the three may be null.
[AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
public sealed class ComponentRequirementAttribute : Attribute
{
    public Type m_Type0;
    public Type m_Type1;
    public Type m_Type2;

    public ComponentRequirementAttribute(Type requiredComponent)
    {
        m_Type0 = requiredComponent;
    }

    public ComponentRequirementAttribute(Type requiredComponent, Type requiredComponent2)
    {
        m_Type0 = requiredComponent;
        m_Type1 = requiredComponent2;
    }

    public ComponentRequirementAttribute(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
    {
        m_Type0 = requiredComponent;
        m_Type1 = requiredComponent2;
        m_Type2 = requiredComponent3;
    }
}

// Marks a script class that also runs while the game is not playing.
[AttributeUsage(AttributeTargets.Class)]
public sealed class RunInEditModeAttribute : Attribute {}

// What a coroutine yields to wait.
public partial class YieldInstruction {}

public sealed partial class WaitForSeconds : YieldInstruction
{
    float m_Seconds;

    public WaitForSeconds(float seconds)
    {
        m_Seconds = seconds;
    }
}

public sealed partial class WaitForFixedUpdate : YieldInstruction {}
public sealed partial class WaitForEndOfFrame : YieldInstruction {}

// The handle of a running coroutine.
[StructLayout(LayoutKind.Sequential)]
public sealed partial class Coroutine : YieldInstruction
{
    IntPtr m_Ptr;

    // The engine keeps the native record while a handle names it.
    ~Coroutine()
    {
        ReleaseCoroutine();
    }
}

// A handle on a reference-counted native record.
[StructLayout(LayoutKind.Sequential)]
public partial class RefCounted
{
    IntPtr m_Ptr;

    ~RefCounted()
    {
        Internal_ReleaseRefCounted();
    }

    // Handles are equal when they hold the same record; a null reference stands for no record.
    public override bool Equals(object other)
    {
        return NativePointer(this) == NativePointer(other as RefCounted);
    }

    public override int GetHashCode() { return unchecked((int)m_Ptr.ToInt64()); }

    static IntPtr NativePointer(RefCounted handle)
    {
        return (object)handle == null ? IntPtr.Zero : handle.m_Ptr;
    }
}

public sealed partial class AnimationState : RefCounted {}

// A float curve of keys, evaluated at times; the curve owns its native record, made here and
// released when the curve is collected.
[StructLayout(LayoutKind.Sequential)]
public sealed partial class AnimationCurve
{
    IntPtr m_Ptr;

    public AnimationCurve(params Keyframe[] keys)
    {
        Init(keys);
    }

    public AnimationCurve()
    {
        Init(null);
    }

    ~AnimationCurve()
    {
        Cleanup();
    }
}

// A call a clip makes to the scripts of the animated object at a time. A script-made event owns its
// record until it is collected; an event the engine hands a callback only stands for the engine's
// record while the callback runs, and cannot be changed.
[StructLayout(LayoutKind.Sequential)]
public sealed partial class AnimationEvent
{
    IntPtr m_Ptr;
    // 1 for an event a script made.
    int m_Source;

    ~AnimationEvent()
    {
        Destroy();
    }
}

[StructLayout(LayoutKind.Sequential)]
public partial class Collision
{
    Vector3 m_RelativeVelocity;
    Rigidbody m_Rigidbody;
    Collider m_Collider;
    ContactPoint[] m_Contacts;

    public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
    public ContactPoint[] contacts { get { return m_Contacts; } }

    public IEnumerator GetEnumerator() { return contacts.GetEnumerator(); }

    // The other body's game object, or the other collider's when it has no body.
    public GameObject gameObject
    {
        get { return m_Rigidbody != null ? m_Rigidbody.gameObject : m_Collider.gameObject; }
    }
}

// A shape a character controller's move touched, as "OnControllerColliderHit" hands it on while the
// move runs. The engine fills the fields in this order; a receiver that sets push has the touched
// body shoved along the move.
[StructLayout(LayoutKind.Sequential)]
public partial class ControllerColliderHit
{
#pragma warning disable 0649
    CharacterController m_Controller;
    Collider m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;
    short m_Push;
#pragma warning restore 0649

    public CharacterController controller { get { return m_Controller; } }
    public Collider collider { get { return m_Collider; } }
    public GameObject gameObject { get { return m_Collider.gameObject; } }
    public Transform transform { get { return m_Collider.transform; } }
    public Vector3 point { get { return m_Point; } }
    public Vector3 normal { get { return m_Normal; } }
    public Vector3 moveDirection { get { return m_MoveDirection; } }
    public float moveLength { get { return m_MoveLength; } }
    public bool push
    {
        get { return m_Push != 0; }
        set { m_Push = (short)(value ? 1 : 0); }
    }
}
public partial class ControllerControllerHit {}

// Values a draw applies to its material on top of the material's own.
[StructLayout(LayoutKind.Sequential)]
public sealed partial class MaterialPropertyBlock
{
    IntPtr m_Ptr;
}

// A web request: the engine fetches the address on a thread of its own; a coroutine that yields
// the request waits until it is done.
[StructLayout(LayoutKind.Sequential)]
public sealed partial class WWW : IDisposable
{
    IntPtr m_Ptr;

    public WWW(string url) { InitWWW(url, null, null); }

    // Posts the bytes.
    public WWW(string url, byte[] postData) { InitWWW(url, postData, null); }

    // Posts the bytes with the headers, each a name and a text.
    public WWW(string url, byte[] postData, Hashtable headers)
    {
        string[] flattened = new string[headers == null ? 0 : headers.Count * 2];
        int i = 0;
        if (headers != null)
        {
            foreach (DictionaryEntry entry in headers)
            {
                flattened[i++] = entry.Key.ToString();
                flattened[i++] = entry.Value.ToString();
            }
        }
        InitWWW(url, postData, flattened);
    }

    // Stops the transfer and lets the request go at once, rather than when it is collected.
    public void Dispose() { DestroyWWW(); }

    ~WWW() { DestroyWWW(); }
}

public partial class TextAsset
{
    public override string ToString() { return text; }
}
}
