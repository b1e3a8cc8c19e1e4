using System;

namespace HalvoEngine
{
// Members of the scripting interface whose bodies do more than forward to one internal call.

public partial class Camera
{
    // The first enabled camera on an object tagged as the main camera; null when there is none.
    public static Camera primary
    {
        get
        {
            GameObject[] candidates = GameObject.FindGameObjectsWithTag("MainCamera");
            for (int i = 0; i < candidates.Length; ++i)
            {
                if (candidates[i].camera != null && candidates[i].camera.enabled)
                    return candidates[i].camera;
            }
            return null;
        }
    }
}

public partial class AudioSource
{
    // A sound played once at a point by an object of its own, which removes itself when the clip
    // has played. The clip's length is read before the object is made, so a missing clip raises
    // and leaves nothing behind in the scene.
    public static void PlayClipAtPosition(AudioClip clip, Vector3 position, float volume)
    {
        float length = clip.length;
        GameObject player = new GameObject("One shot audio");
        player.transform.position = position;
        AudioSource source = (AudioSource)player.AddComponent(typeof(AudioSource));
        source.clip = clip;
        source.volume = volume;
        source.Play();
        Destroy(player, length);
    }
}

public partial class Collider
{
    public bool Raycast(Ray ray, out RaycastHit hitInfo, float distance)
    {
        return Internal_Raycast(ray, out hitInfo, distance);
    }
}

public partial class Physics
{
    public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask)
    {
        return Internal_Raycast(origin, direction, out hitInfo, distance, layerMask);
    }

    public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance, int layerMask)
    {
        return Raycast(ray.origin, ray.direction, out hitInfo, distance, layerMask);
    }
}

public partial class Material
{
    // A material drawing with a shader made from the text.
    public Material(string contents)
    {
        Internal_CreateWithString(this, contents);
    }
}

public partial class Texture
{
    public virtual int width
    {
        get { return Internal_GetWidth(this); }
        set { throw new Exception("A texture's width can only be read"); }
    }

    public virtual int height
    {
        get { return Internal_GetHeight(this); }
        set { throw new Exception("A texture's height can only be read"); }
    }
}

// Formats are the engine's codes: 1 Alpha8, 3 RGB24, 5 ARGB32 (the default), among others.
public partial class Texture2D
{
    public Texture2D(int width, int height)
    {
        Internal_Create(width, height, 5, true);
    }

    public Texture2D(int width, int height, int format, bool mipmap)
    {
        Internal_Create(width, height, format, mipmap);
    }

    public Color[] GetPixels() { return GetPixels(0, 0, width, height, 0); }
    public void SetPixels(Color[] colors) { SetPixels(0, 0, width, height, colors, 0); }
    public void Apply() { Apply(true); }
    public bool Resize(int width, int height) { return Internal_ResizeWH(width, height); }
    public Rect[] PackTextures(Texture2D[] textures, int padding) { return PackTextures(textures, padding, 2048); }
    public void ReadPixels(Rect source, int destX, int destY) { ReadPixels(source, destX, destY, true); }
}

public partial class Cubemap
{
    public Cubemap(int size, int format, bool mipmap)
    {
        Internal_Create(size, format, mipmap);
    }
}

public partial class RenderTexture
{
    public RenderTexture(int width, int height, int depth)
    {
        Internal_CreateRenderTexture();
        this.width = width;
        this.height = height;
        this.depth = depth;
    }

    public override int width
    {
        get { return Internal_GetWidth(this); }
        set { Internal_SetWidth(this, value); }
    }

    public override int height
    {
        get { return Internal_GetHeight(this); }
        set { Internal_SetHeight(this, value); }
    }
}
}
