#pragma once
#include <vector>

class ImageFilter;
class RenderTexture;

// Set while some material of the scene needs the rendered image as a texture; cleared when a
// scene starts loading.
extern bool gRenderTextureRequired;

// The image effects applied to a camera's finished picture. Each camera keeps its chain of
// filters; the passes over it are placeholders until image filters arrive, so the texture a
// camera renders into is its target.
class ImageFilters
{
public:
    typedef std::vector<ImageFilter*> Filters;

    // Inserts the filter after every filter whose sort index is not above its own.
    void AddImageFilter(ImageFilter* filter);
    // Removes every entry of the filter.
    void RemoveImageFilter(ImageFilter* filter);
    const Filters& GetFilters() const { return m_Filters; }

    static void SetRender2TextureRequired(bool required);
    static void Prepare(RenderTexture* /*target*/) {}
    // The texture the scene is drawn into before filtering.
    static RenderTexture* CalcSourceTexture(int /*index*/, RenderTexture* target) { return target; }
    static void DoRender(RenderTexture* /*target*/) {}
    static void Cleanup() {}

private:
    Filters m_Filters;
};
