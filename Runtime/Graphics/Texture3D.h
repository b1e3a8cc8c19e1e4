#pragma once
#include "Runtime/Graphics/Texture2D.h"

// A volume texture of power-of-two sizes, one image a slice. The device refuses its upload.
class Texture3D : public Texture2D
{
    REGISTER_DERIVED_CLASS(Texture3D, Texture2D)
public:
    explicit Texture3D(ObjectCreationMode mode) : Texture2D(mode) {}

    TextureDimension GetDimension() const override { return kTexDim3D; }
    // imageCount is the depth.
    bool InitTexture(int width, int height, TextureFormat format, bool mipMap = true, int imageCount = 1) override;
    void UploadTexture(int imageIndex, bool reload) override;
};
