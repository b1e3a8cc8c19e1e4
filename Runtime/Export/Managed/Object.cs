using System;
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
public partial class Joint : Component {}
public partial class Camera : Behaviour {}
public partial class Light : Behaviour {}
public partial class AudioSource : Behaviour {}
public partial class AudioClip : Object {}
public partial class Texture : Object {}
public partial class Texture2D : Texture {}
public partial class RenderTexture : Texture {}
public partial class Material : Object {}
public partial class Shader : Object {}
public partial class Mesh : Object {}
public partial class TextAsset : Object {}
public partial class Font : Object {}
}
