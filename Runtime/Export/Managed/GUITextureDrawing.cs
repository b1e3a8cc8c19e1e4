using System;

namespace HalvoEngine
{
// How a texture fills a rectangle it is drawn into.
public enum ScaleMode
{
    StretchToFill = 0,
    ScaleAndCrop = 1,
    ScaleToFit = 2
}

public partial class GUI
{
    // Textures are drawn through materials of our own, one blending by the texture's alpha and one
    // covering what lies below; both tint by the colour sent with the vertices.
    internal const string kBlendTextureShader =
        "Shader \"__GUI_DRAW_TEXTURE_BLEND\" {\n" +
        " Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n" +
        " SubShader { Tags {\"RenderType\"=\"Overlay\"} Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n" +
        " BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"TexCoord\", texcoord }\n" +
        " Pass { SetTexture [_MainTex] { combine primary * texture } }\n" +
        "} Fallback off }";
    internal const string kOpaqueTextureShader =
        "Shader \"__GUI_DRAW_TEXTURE_OPAQUE\" {\n" +
        " Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n" +
        " SubShader { Tags {\"RenderType\"=\"Overlay\"} Lighting Off Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n" +
        " BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"TexCoord\", texcoord }\n" +
        " Pass { SetTexture [_MainTex] { combine primary * texture } }\n" +
        "} Fallback off }";

    // Where a texture of the aspect lands in the rectangle and which part of it shows; false for a
    // mode that draws nothing. Single precision throughout, and a NaN aspect takes the second
    // branch, so a texture of no height gives an empty rectangle rather than an error.
    internal static bool CalculateScaledTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, out Rect screenRect,
                                                     out Rect sourceRect)
    {
        float destAspect = position.width / position.height;
        screenRect = position;
        sourceRect = new Rect(0f, 0f, 1f, 1f);
        switch (scaleMode)
        {
        case ScaleMode.StretchToFill:
            return true;
        case ScaleMode.ScaleAndCrop:
            if (destAspect > imageAspect)
            {
                float r = imageAspect / destAspect;
                sourceRect = new Rect(0f, (1f - r) * 0.5f, 1f, r);
            }
            else
            {
                float r = destAspect / imageAspect;
                sourceRect = new Rect(0.5f - r * 0.5f, 0f, r, 1f);
            }
            return true;
        case ScaleMode.ScaleToFit:
            if (destAspect > imageAspect)
            {
                float r = imageAspect / destAspect;
                screenRect = new Rect(position.x + position.width * (1f - r) * 0.5f, position.y, r * position.width, position.height);
            }
            else
            {
                float r = destAspect / imageAspect;
                screenRect = new Rect(position.x, position.y + position.height * (1f - r) * 0.5f, position.width, r * position.height);
            }
            return true;
        default:
            return false;
        }
    }
    public static void DrawTexture(Rect position, Texture image) { DrawTexture(position, image, ScaleMode.StretchToFill, true, 0f); }
    public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode) { DrawTexture(position, image, scaleMode, true, 0f); }
    public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend)
    {
        DrawTexture(position, image, scaleMode, alphaBlend, 0f);
    }

    // Draws on the repaint only, tinted by the GUI colour; an image aspect of 0 takes the texture's.
    public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
    {
        if (Event.current.type != EventType.Repaint)
            return;
        if (imageAspect == 0f)
            imageAspect = (float)image.width / (float)image.height;
        Material material = alphaBlend ? GetBlendMaterial() : GetOpaqueMaterial();
        Rect screenRect, sourceRect;
        if (CalculateScaledTextureRects(position, scaleMode, imageAspect, out screenRect, out sourceRect))
            Graphics.DrawTexture(screenRect, image, sourceRect, 0, 0, 0, 0, s_Color, material);
    }

    // Made on first use, and again once unloading has destroyed them.
    static Material GetBlendMaterial()
    {
        if (s_BlendMaterial == null)
            s_BlendMaterial = MakeTextureMaterial(kBlendTextureShader);
        return s_BlendMaterial;
    }

    static Material GetOpaqueMaterial()
    {
        if (s_OpaqueMaterial == null)
            s_OpaqueMaterial = MakeTextureMaterial(kOpaqueTextureShader);
        return s_OpaqueMaterial;
    }

    // Hidden, like the engine's own materials.
    static Material MakeTextureMaterial(string shaderText)
    {
        Material material = new Material(shaderText);
        material.hideFlags = (HideFlags)13;
        material.shader.hideFlags = (HideFlags)13;
        return material;
    }
}
}
