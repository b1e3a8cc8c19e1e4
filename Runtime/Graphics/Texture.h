#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

// The base of every texture asset.
class Texture : public NamedObject
{
    REGISTER_DERIVED_CLASS(Texture, NamedObject)
public:
    explicit Texture(ObjectCreationMode mode) : NamedObject(mode) {}

    // Meant to set the filtering and resolution limits of every live texture; placeholders that
    // change nothing until textures are built.
    static void SetAnisoLimit(int mode);
    static void SetMasterTextureLimit(int limit);
};
