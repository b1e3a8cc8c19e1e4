#pragma once
// A camera's chain of image filters: with filters the camera draws its scene into a temporary
// render texture, and each filter in turn reads the picture the one before it wrote, the last
// writing to the camera's real target (the window or its target texture). When some material
// needs the rendered picture as a texture and the camera draws to the window, the built-in copy
// filter makes the chain. Where the temporary textures cannot be made (the player's device makes
// no render targets) the chain is skipped and the camera draws straight to its target.
#include "Runtime/BaseClasses/PPtr.h"

#include <vector>

class ImageFilter;
class Object;
class RenderTexture;

// Set while some material of the scene needs the rendered image as a texture; cleared when a
// scene starts loading.
extern bool gRenderTextureRequired;

class ImageFilters
{
public:
    typedef std::vector<ImageFilter*> Filters;

    ImageFilters();

    // Inserts the filter after every filter whose sort index is not above its own.
    void AddImageFilter(ImageFilter* filter);
    // Removes every entry of the filter.
    void RemoveImageFilter(ImageFilter* filter);
    const Filters& GetFilters() const { return m_Filters; }

    static void SetRender2TextureRequired(bool required);

    // The object named when the chain is skipped: the camera.
    void SetOwner(Object* owner) { m_Owner = owner; }

    // Takes the temporary textures of one render, adding or removing the copy filter first.
    void Prepare(RenderTexture* target);
    // The texture filter `index` reads; index 0 is where the scene is drawn and the filter count
    // the final destination (null: the window). Without prepared textures, the target.
    RenderTexture* CalcSourceTexture(int index, RenderTexture* target) const;
    // Runs each filter from its source into the next one's.
    void DoRender(RenderTexture* target);
    // Gives the temporary textures back.
    void Cleanup();

    RenderTexture* GetTemporaryTexture(int index) const;
    bool IsPrepared() const { return m_Prepared; }

private:
    RenderTexture* CalcSourceTexture(int index, int filterCount, RenderTexture* target) const;
    void ReleaseTemporaryTextures();

    Filters m_Filters;
    PPtr<RenderTexture> m_TemporaryTextures[2];
    Object* m_Owner;
    bool m_Prepared;
    bool m_ReportedSkip;
};

// The built-in filter that copies the picture through "Hidden/BlitCopy"; sort index 100000.
ImageFilter* GetCameraCopyFilter();
// Destroys the copy filter's material (shutdown).
void CleanupCameraCopyFilter();
