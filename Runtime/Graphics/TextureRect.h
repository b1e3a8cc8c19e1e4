#pragma once
#include "Runtime/Graphics/Texture2D.h"

// A rectangle texture of power-of-two sizes, clamped at its edges once uploaded. The device
// uploads nothing for it.
class TextureRect : public Texture2D
{
    REGISTER_DERIVED_CLASS(TextureRect, Texture2D)
public:
    explicit TextureRect(ObjectCreationMode mode) : Texture2D(mode) {}

    TextureDimension GetDimension() const override { return kTexDimRect; }
    bool InitTexture(int width, int height, TextureFormat format, bool mipMap = true, int imageCount = 1) override;
    void UploadTexture(int imageIndex, bool reload) override;
};
