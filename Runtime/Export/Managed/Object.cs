using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace HalvoEngine
{
// The script-side twin of an engine object. The engine writes both fields directly when it makes
// or binds the twin, at fixed offsets after the runtime's object header.
[StructLayout(LayoutKind.Sequential)]
public partial class Object
{
#pragma warning disable 0169, 0649
    int m_InstanceID;
    IntPtr m_CachedPtr;
#pragma warning restore 0169, 0649

    public int GetInstanceID()
    {
        return m_InstanceID;
    }

    // A twin whose engine object is gone compares equal to null, so scripts can test references
    // to destroyed objects like null references.
    public static bool operator ==(Object x, Object y) { return CompareBaseObjects(x, y); }
    public static bool operator !=(Object x, Object y) { return !CompareBaseObjects(x, y); }
    public static implicit operator bool(Object exists) { return !CompareBaseObjects(exists, null); }

    public override bool Equals(object other) { return CompareBaseObjects(this, other as Object); }

    // Stays the identifier after the engine object is destroyed.
    public override int GetHashCode() { return m_InstanceID; }

    public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
    {
        return Internal_InstantiateSingle(original, position, rotation);
    }

    public static void Destroy(Object obj) { Destroy(obj, 0.0F); }

    // Null when nothing of the type lives.
    public static Object FindObjectOfType(Type type)
    {
        Object[] objects = FindObjectsOfType(type);
        if (objects != null && objects.Length > 0)
            return objects[0];
        return null;
    }
}

public partial class GameObject
{
    public GameObject(string name) { Internal_CreateGameObject(this, name); }

    // The type's full name: the engine drops the engine namespace and finds the class or script.
    public Component AddComponent(Type componentType) { return AddComponent(componentType.ToString()); }

    public static GameObject FindFirstWithTag(string tag) { return FindGameObjectWithTag(tag); }
}

// Walks the children by index; the count is read at every step, so a child removed during the
// walk shortens it.
public partial class Transform : IEnumerable
{
    public IEnumerator GetEnumerator() { return new Enumerator(this); }

    sealed class Enumerator : IEnumerator
    {
        Transform outer;
        int currentIndex = -1;

        internal Enumerator(Transform outer) { this.outer = outer; }

        public object Current { get { return outer.GetChild(currentIndex); } }

        public bool MoveNext()
        {
            int childCount = outer.childCount;
            return ++currentIndex < childCount;
        }

        public void Reset() { currentIndex = -1; }
    }
}

// The managed counterparts of the engine classes scripts see. The engine maps each engine class
// to the managed class of its name, or of its nearest base class that has one.
public partial class GameObject : Object {}
public partial class Component : Object {}
public partial class Behaviour : Component {}
public partial class MonoBehaviour : Behaviour {}
public partial class ScriptableObject : Object {}
public partial class Transform : Component {}
public partial class Rigidbody : Component {}
public partial class Collider : Component {}
public partial class BoxCollider : Collider {}
public partial class MeshCollider : Collider {}
public partial class RaycastCollider : Collider {}
public partial class WheelCollider : Collider {}
public partial class CharacterController : Collider {}
public partial class Joint : Component {}
public partial class FixedJoint : Joint {}
public partial class HingeJoint : Joint {}
public partial class SpringJoint : Joint {}
public partial class CharacterJoint : Joint {}
public partial class ConfigurableJoint : Joint {}
public partial class Camera : Behaviour {}
public partial class Light : Behaviour {}
public partial class AudioSource : Behaviour {}
public partial class AudioClip : Object {}
public partial class Texture : Object {}
public partial class Texture2D : Texture {}
public partial class RenderTexture : Texture {}
public partial class Cubemap : Texture {}
public partial class MovieTexture : Texture {}
public partial class Material : Object {}
public partial class Shader : Object {}
public partial class Mesh : Object {}
public partial class TextAsset : Object {}
public partial class Font : Object {}
public partial class Renderer : Component {}
public partial class LineRenderer : Renderer {}
public partial class Flare : Object {}
}
