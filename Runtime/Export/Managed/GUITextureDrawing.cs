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
}
}
