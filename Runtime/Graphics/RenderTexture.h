#pragma once
#include "Runtime/Graphics/Texture.h"

// A texture that cameras can render into.
class RenderTexture : public Texture
{
    REGISTER_DERIVED_CLASS(RenderTexture, Texture)
public:
    explicit RenderTexture(ObjectCreationMode mode) : Texture(mode) {}

    // Nothing renders into a texture yet: an empty 2D texture with nothing to upload.
    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    void Reload() override {}

    // Makes the screen the target again and releases the GL resources of every render texture.
    static void ReleaseAll();
    // Null renders to the screen.
    static void SetActive(RenderTexture* texture);
    // The texture rendered into, or null for the screen.
    static RenderTexture* GetActive();
};
