#pragma once
#include "Runtime/Graphics/Texture.h"

// A texture that cameras can render into.
class RenderTexture : public Texture
{
    REGISTER_DERIVED_CLASS(RenderTexture, Texture)
public:
    explicit RenderTexture(ObjectCreationMode mode) : Texture(mode) {}

    // Makes the screen the target again and releases the GL resources of every render texture.
    static void ReleaseAll();
    // Null renders to the screen.
    static void SetActive(RenderTexture* texture);
};
