#pragma once
#include "Runtime/Graphics/Texture2D.h"

// A volume texture.
class Texture3D : public Texture2D
{
    REGISTER_DERIVED_CLASS(Texture3D, Texture2D)
public:
    explicit Texture3D(ObjectCreationMode mode) : Texture2D(mode) {}
};
