#pragma once
#include "Runtime/Graphics/Texture2D.h"

// A texture of six square faces of a power-of-two size, image i holding face i. The device has
// no cube maps: its pixels stay in system memory and are never uploaded.
class Cubemap : public Texture2D
{
    REGISTER_DERIVED_CLASS(Cubemap, Texture2D)
public:
    explicit Cubemap(ObjectCreationMode mode) : Texture2D(mode) {}

    TextureDimension GetDimension() const override { return kTexDimCube; }
    // Six faces whatever imageCount says.
    bool InitTexture(int width, int height, TextureFormat format, bool mipMap = true, int imageCount = 6) override;
    void UploadTexture(int imageIndex, bool reload) override;
};
