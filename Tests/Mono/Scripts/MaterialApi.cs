using System;
using System.Globalization;
using HalvoEngine;

// Scripts driving renderers, materials, shaders and property blocks through their internal calls.
public static class MaterialApi
{
    static string Number(float value) { return value.ToString(CultureInfo.InvariantCulture); }

    // ---- renderers ----
    public static Material MaterialTwice(Renderer renderer)
    {
        Material first = renderer.material;
        Material second = renderer.material;
        return ReferenceEquals(first, second) ? first : null;
    }

    public static Material[] Materials(Renderer renderer) { return renderer.materials; }
    public static Material[] SharedMaterials(Renderer renderer) { return renderer.sharedMaterials; }
    public static Material SharedMaterial(Renderer renderer) { return renderer.sharedMaterial; }

    // setter: 0 material, 1 sharedMaterial, 2 materials, 3 sharedMaterials; the lists hold count
    // elements (null for -1), the first two being first and second.
    public static string SetSlots(Renderer renderer, int setter, Material first, Material second, int count)
    {
        return CallOutcome.Of(() =>
        {
            if (setter == 0)
            {
                renderer.material = first;
                return;
            }
            if (setter == 1)
            {
                renderer.sharedMaterial = first;
                return;
            }
            Material[] list = count < 0 ? null : new Material[count];
            if (count > 0)
                list[0] = first;
            if (count > 1)
                list[1] = second;
            if (setter == 2)
                renderer.materials = list;
            else
                renderer.sharedMaterials = list;
        });
    }

    public static string SetFlags(Renderer renderer, bool enabled, bool castShadows, bool receiveShadows, int lightmapIndex, float tiling)
    {
        renderer.enabled = enabled;
        renderer.castShadows = castShadows;
        renderer.receiveShadows = receiveShadows;
        renderer.lightmapIndex = lightmapIndex;
        Vector4 tilingOffset = new Vector4();
        tilingOffset.x = tiling;
        tilingOffset.y = tiling * 2;
        tilingOffset.z = -tiling;
        tilingOffset.w = 0.5f;
        renderer.lightmapTilingOffset = tilingOffset;
        Vector4 back = renderer.lightmapTilingOffset;
        return renderer.enabled + "|" + renderer.castShadows + "|" + renderer.receiveShadows + "|" + renderer.lightmapIndex + "|" +
            Number(back.x) + "," + Number(back.y) + "," + Number(back.z) + "," + Number(back.w) + "|" + renderer.isVisible;
    }

    public static Bounds RendererBounds(Renderer renderer) { return renderer.bounds; }

    public static bool Draw(Material material, int pass, Renderer renderer, int materialIndex)
    {
        bool set = Material.INTERNAL_CALL_SetPass(material, pass);
        Renderer.INTERNAL_CALL_Render(renderer, materialIndex);
        return set;
    }

    // ---- materials ----
    public static Material FromText(string text) { return new Material(text); }

    // how: 0 from text, 1 from a shader, 2 from a material; blank is a script object made without
    // a constructor, as the engine assembly's constructors make it.
    public static string Create(Material blank, int how, string text, Shader shader, Material source)
    {
        return CallOutcome.Of(() =>
        {
            if (how == 0)
                Material.INTERNAL_CALL_Internal_CreateWithString(blank, text);
            else if (how == 1)
                Material.INTERNAL_CALL_Internal_CreateWithShader(blank, shader);
            else
                Material.INTERNAL_CALL_Internal_CreateWithMaterial(blank, source);
        });
    }

    // kind: 0 float, 1 colour, 2 matrix, 3 texture scale, 4 texture offset; what reads back.
    public static string RoundTrip(Material material, int kind, string name, float value)
    {
        switch (kind)
        {
        case 0:
            Material.INTERNAL_CALL_SetFloat(material, name, value);
            return Number(Material.INTERNAL_CALL_GetFloat(material, name));
        case 1:
            Color color = new Color(value, value / 2, 0, 1);
            Material.INTERNAL_CALL_SetColor(material, name, ref color);
            Color colorBack;
            Material.INTERNAL_CALL_GetColor(material, name, out colorBack);
            return colorBack.ToString();
        case 2:
            Matrix4x4 matrix = Matrix4x4.identity;
            matrix.m03 = value;
            matrix.m21 = -value;
            Material.INTERNAL_CALL_SetMatrix(material, name, ref matrix);
            Matrix4x4 matrixBack;
            Material.INTERNAL_CALL_GetMatrix(material, name, out matrixBack);
            return Number(matrixBack.m03) + "," + Number(matrixBack.m21) + "," + Number(matrixBack.m33);
        case 3:
            Vector2 scale = new Vector2(value, value * 2);
            Material.INTERNAL_CALL_SetTextureScale(material, name, ref scale);
            Vector2 scaleBack;
            Material.INTERNAL_CALL_Internal_GetTextureScale(material, name, out scaleBack);
            return scaleBack.ToString();
        default:
            Vector2 offset = new Vector2(value, -value);
            Material.INTERNAL_CALL_SetTextureOffset(material, name, ref offset);
            Vector2 offsetBack;
            Material.INTERNAL_CALL_Internal_GetTextureOffset(material, name, out offsetBack);
            return offsetBack.ToString();
        }
    }

    public static Texture SwapTexture(Material material, string name, Texture texture)
    {
        Material.INTERNAL_CALL_SetTexture(material, name, texture);
        return Material.INTERNAL_CALL_GetTexture(material, name);
    }

    public static bool Has(Material material, string name) { return Material.INTERNAL_CALL_HasProperty(material, name); }

    public static int RenderQueue(Material material, int queue)
    {
        material.renderQueue = queue;
        return material.renderQueue;
    }

    public static Shader GetShader(Material material) { return material.shader; }
    public static void SetShader(Material material, Shader shader) { material.shader = shader; }
    public static int PassCount(Material material) { return material.passCount; }
    public static bool SetPass(Material material, int pass) { return Material.INTERNAL_CALL_SetPass(material, pass); }

    public static string GetTag(Material material, string tag, bool searchFallbacks)
    {
        return Material.INTERNAL_CALL_GetTag(material, tag, searchFallbacks, "none");
    }

    public static void CopyProperties(Material material, Material other) { Material.INTERNAL_CALL_CopyPropertiesFromMaterial(material, other); }
    public static void Lerp(Material material, Material start, Material end, float t) { Material.INTERNAL_CALL_Lerp(material, start, end, t); }

    // ---- shaders ----
    public static Shader Find(string name) { return Shader.INTERNAL_CALL_Find(name); }

    public static string ShaderFacts(Shader shader)
    {
        return shader.isSupported + "|" + shader.maximumLOD + "|" + shader.renderQueue;
    }

    public static string LevelsOfDetail(Shader shader, int lod, int globalLod)
    {
        int before = Shader.globalMaximumLOD;
        shader.maximumLOD = lod;
        Shader.globalMaximumLOD = globalLod;
        string read = shader.maximumLOD + "|" + Shader.globalMaximumLOD;
        Shader.globalMaximumLOD = before;
        return read;
    }

    public static int PropertyToID(string name) { return Shader.INTERNAL_CALL_PropertyToID(name); }

    public static void Keyword(string name, bool on)
    {
        if (on)
            Shader.INTERNAL_CALL_EnableKeyword(name);
        else
            Shader.INTERNAL_CALL_DisableKeyword(name);
    }

    public static string Statics(Shader shader, float value, Texture texture)
    {
        Shader.INTERNAL_CALL_SetStaticFloat(shader, "_Static", value);
        Color color = new Color(0, value, 1, 1);
        Shader.INTERNAL_CALL_SetStaticColor(shader, "_StaticColor", ref color);
        Shader.INTERNAL_CALL_SetStaticTexture(shader, "_StaticTex", texture);
        Texture back = Shader.INTERNAL_CALL_GetStaticTexture(shader, "_StaticTex");
        return Number(Shader.INTERNAL_CALL_GetStaticFloat(shader, "_Static")) + "|" + StaticColor(shader, "_StaticColor") +
            "|" + ReferenceEquals(back, texture);
    }

    static Color StaticColor(Shader shader, string name)
    {
        Color color;
        Shader.INTERNAL_CALL_GetStaticColor(shader, name, out color);
        return color;
    }

    public static void Globals(float value, Texture texture)
    {
        Shader.INTERNAL_CALL_SetGlobalFloat("_GlobalFloat", value);
        Color color = new Color(value, 0, 0, 1);
        Shader.INTERNAL_CALL_SetGlobalColor("_GlobalColor", ref color);
        Matrix4x4 matrix = Matrix4x4.identity;
        matrix.m13 = value;
        Shader.INTERNAL_CALL_SetGlobalMatrix("_GlobalMatrix", ref matrix);
        Shader.INTERNAL_CALL_SetGlobalTexture("_GlobalTex", texture);
    }

    public static void GlobalTextureEnvironment(string name, int mode, string matrixName)
    {
        Shader.INTERNAL_CALL_SetGlobalTexGenMode(name, mode);
        Shader.INTERNAL_CALL_SetGlobalTextureMatrixName(name, matrixName);
    }

    public static void ClearAll() { Shader.INTERNAL_CALL_ClearAll(); }

    // ---- property blocks ----
    public static MaterialPropertyBlock NewBlock() { return new MaterialPropertyBlock(); }

    // kind: 0 float, 1 vector, 2 colour, 3 matrix; the values count up from value.
    public static string Add(MaterialPropertyBlock block, int kind, int id, float value)
    {
        return CallOutcome.Of(() =>
        {
            if (kind == 0)
            {
                MaterialPropertyBlock.INTERNAL_CALL_AddFloat(block, id, value);
            }
            else if (kind == 1)
            {
                Vector4 vector = new Vector4();
                vector.x = value;
                vector.y = value + 1;
                vector.z = value + 2;
                vector.w = value + 3;
                MaterialPropertyBlock.INTERNAL_CALL_AddVector(block, id, ref vector);
            }
            else if (kind == 2)
            {
                Color color = new Color(value, value + 1, value + 2, value + 3);
                MaterialPropertyBlock.INTERNAL_CALL_AddColor(block, id, ref color);
            }
            else
            {
                Matrix4x4 matrix = new Matrix4x4();
                matrix.m00 = value;
                matrix.m10 = value + 1;
                matrix.m01 = value + 4;
                matrix.m33 = value + 15;
                MaterialPropertyBlock.INTERNAL_CALL_AddMatrix(block, id, ref matrix);
            }
        });
    }

    public static string ClearBlock(MaterialPropertyBlock block) { return CallOutcome.Of(() => MaterialPropertyBlock.INTERNAL_CALL_Clear(block)); }
    public static void DestroyBlock(MaterialPropertyBlock block) { MaterialPropertyBlock.INTERNAL_CALL_DestroyBlock(block); }

    // ---- what the calls refuse ----
    // Each call with its target and arguments; what it threw.
    public static string Misuse(int which, Renderer renderer, Material material, Shader shader, Material blank)
    {
        return CallOutcome.Of(() =>
        {
            switch (which)
            {
            case 0: renderer.material = material; break;
            case 1: renderer.sharedMaterials = new Material[] { material }; break;
            case 2: Material.INTERNAL_CALL_SetFloat(material, "_Shininess", 2); break;
            case 3: material.renderQueue = 2100; break;
            case 4: Material.INTERNAL_CALL_Lerp(material, null, material, 0.5f); break;
            case 5: Material.INTERNAL_CALL_CopyPropertiesFromMaterial(material, null); break;
            case 6: shader.maximumLOD = 7; break;
            case 7: Shader.INTERNAL_CALL_SetStaticFloat(shader, "_Shininess", 2); break;
            case 8: Shader.INTERNAL_CALL_SetGlobalTexture("_GlobalTex", null); break;
            case 9: Material.INTERNAL_CALL_Internal_CreateWithShader(blank, null); break;
            case 10: Material.INTERNAL_CALL_Internal_CreateWithString(null, "Shader \"Orphan\" { SubShader { Pass { } } }"); break;
            default: Renderer.INTERNAL_CALL_Render(renderer, 0); break;
            }
        });
    }
}
