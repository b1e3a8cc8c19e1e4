#pragma once
#include "Runtime/Graphics/Texture2D.h"

// A texture addressed by pixel rectangle.
class TextureRect : public Texture2D
{
    REGISTER_DERIVED_CLASS(TextureRect, Texture2D)
public:
    explicit TextureRect(ObjectCreationMode mode) : Texture2D(mode) {}
};
