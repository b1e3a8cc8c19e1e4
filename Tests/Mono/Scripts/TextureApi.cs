using System;
using HalvoEngine;

// Scripts making and reading textures through the texture calls. Each returns what it saw as
// text, or the exception a call threw.
public static class TextureApi
{
    static string Thrown(Action action)
    {
        try
        {
            action();
            return "";
        }
        catch (Exception e)
        {
            return e.GetType().FullName + ": " + e.Message;
        }
    }

    public static string CreateOutcome(int width, int height, int format)
    {
        return Thrown(() => new Texture2D(width, height, format, false));
    }

    public static string CubemapOutcome(int size, int format)
    {
        return Thrown(() => new Cubemap(size, format, false));
    }

    public static Texture2D NewTexture(int width, int height, int format, bool mipmap)
    {
        return new Texture2D(width, height, format, mipmap);
    }

    // Width, height, format and mip count, then the pixel written and read back through every way
    // of reading it.
    public static string PaintAndRead(Texture2D texture)
    {
        texture.SetPixel(1, 1, new Color(0.5f, 0.25f, 1.5f, -1f));
        Color[] block = texture.GetPixels(1, 1, 1, 1, 0);
        Color[] none = texture.GetPixels(0, 0, 0, 3, 0);
        Color single = texture.GetPixel(1, 1);
        Color sampled = texture.GetPixelBilinear(1f / texture.width, 1f / texture.height);
        return texture.width + "x" + texture.height + "|" + texture.format + "|" + texture.mipmapCount + "|" + single + "|" + block[0] + "|" +
            none.Length + "|" + (sampled.r > 0.49f && sampled.r < 0.51f);
    }

    // Fills the texture with one colour, encodes it and loads the bytes into a new texture.
    public static string RoundTrip(Texture2D texture, Color color)
    {
        Color[] colors = new Color[texture.width * texture.height];
        for (int i = 0; i < colors.Length; ++i)
            colors[i] = color;
        texture.SetPixels(colors);
        texture.Apply();
        byte[] png = texture.EncodeToPNG();
        Texture2D loaded = new Texture2D(2, 2);
        bool decoded = loaded.LoadImage(png);
        bool garbage = loaded.LoadImage(new byte[] {1, 2, 3, 4, 5, 6, 7});
        return (png[1] == (byte)'P') + "|" + decoded + "|" + garbage + "|" + loaded.width + "x" + loaded.height + "|" + loaded.format;
    }

    public static string EncodeOutcome(Texture2D texture)
    {
        byte[] png = null;
        string thrown = Thrown(() => png = texture.EncodeToPNG());
        return thrown + "|" + (png == null ? "null" : png.Length.ToString());
    }

    public static string Pack(Texture2D atlas, Texture2D a, Texture2D b)
    {
        Rect[] rects = atlas.PackTextures(new Texture2D[] {a, null, b, a}, 0, 1024);
        string text = atlas.width + "x" + atlas.height;
        foreach (Rect r in rects)
            text += "|" + r.x + "," + r.y + "," + r.width + "," + r.height;
        return text;
    }

    public static void ApplyWithMips(Texture2D texture) { texture.Apply(true); }

    public static void ReadPixels(Texture2D texture, float x, float y, float width, float height)
    {
        texture.ReadPixels(new Rect(x, y, width, height), 0, 0, false);
    }

    public static string Resize(Texture2D texture)
    {
        bool compressed = texture.Resize(16, 16, 10, false);
        bool plain = texture.Resize(8, 4);
        return compressed + "|" + plain + "|" + texture.width + "x" + texture.height;
    }

    public static string CubeFaces(Cubemap cube)
    {
        cube.SetPixel(3, 0, 0, Color.red);
        cube.Apply(false);
        return cube.format + "|" + cube.GetPixel(3, 0, 0) + "|" + cube.GetPixel(0, 0, 0);
    }

    public static Cubemap NewCubemap(int size) { return new Cubemap(size, 3, true); }

    // The depth each bit count reads back as.
    public static string Depths()
    {
        RenderTexture texture = new RenderTexture(16, 16, 0);
        string text = texture.width + "x" + texture.height;
        foreach (int bits in new int[] {8, 16, 20, 32, -1, 0})
        {
            texture.depth = bits;
            text += "|" + texture.depth;
        }
        texture.format = 0;
        texture.isPowerOfTwo = true;
        texture.useMipMap = false;
        texture.isCubemap = false;
        return text + "|" + texture.IsCreated() + "|" + texture.isPowerOfTwo;
    }

    // The exceptions' kinds: the calls on a null object raise, from the engine or before it.
    public static string MovieOutcome(MovieTexture movie)
    {
        return Kind(Thrown(() => MovieTexture.INTERNAL_CALL_Play(movie))) + "|" + Kind(Thrown(() => { bool unused = movie.isPlaying; })) + "|" +
            Kind(Thrown(() => movie.loop = true)) + "|" + Kind(Thrown(() => { AudioClip unused = movie.audioClip; }));
    }

    static string Kind(string outcome)
    {
        int colon = outcome.IndexOf(':');
        return colon < 0 ? outcome : outcome.Substring(0, colon);
    }

    public static string Settings(Texture2D texture)
    {
        texture.filterMode = 0;
        texture.wrapMode = 1;
        texture.anisoLevel = 3;
        texture.mipMapBias = 0.5f;
        return texture.filterMode + "|" + texture.wrapMode + "|" + texture.anisoLevel + "|" + texture.mipMapBias;
    }
}
