#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

// Glyphs baked into a texture.
class Font : public NamedObject
{
    REGISTER_DERIVED_CLASS(Font, NamedObject)
public:
    explicit Font(ObjectCreationMode mode) : NamedObject(mode) {}
};
