#pragma once
class RenderTexture;

// Set while some material of the scene needs the rendered image as a texture; cleared when a
// scene starts loading.
extern bool gRenderTextureRequired;

// The image effects applied to a camera's finished picture. Placeholders until image filters
// arrive: a camera has no filters, so the texture a camera renders into is its target.
class ImageFilters
{
public:
    static void SetRender2TextureRequired(bool required);
    static void Prepare(RenderTexture* /*target*/) {}
    // The texture the scene is drawn into before filtering.
    static RenderTexture* CalcSourceTexture(int /*index*/, RenderTexture* target) { return target; }
    static void DoRender(RenderTexture* /*target*/) {}
    static void Cleanup() {}
};
