using System;

namespace HalvoEngine
{
// One of the scene's lightmaps as scripts read and set them: a copy, read anew every time.
public class LightmapPack
{
    public Texture2D lightmap;
}
}
