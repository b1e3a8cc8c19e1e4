#pragma once
#include "Runtime/Graphics/Texture.h"

// A two-dimensional texture asset.
class Texture2D : public Texture
{
    REGISTER_DERIVED_CLASS(Texture2D, Texture)
public:
    explicit Texture2D(ObjectCreationMode mode) : Texture(mode) {}
};
