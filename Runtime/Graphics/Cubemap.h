#pragma once
#include "Runtime/Graphics/Texture2D.h"

// A texture of six square faces.
class Cubemap : public Texture2D
{
    REGISTER_DERIVED_CLASS(Cubemap, Texture2D)
public:
    explicit Cubemap(ObjectCreationMode mode) : Texture2D(mode) {}
};
