#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

// The base of every texture asset.
class Texture : public NamedObject
{
    REGISTER_DERIVED_CLASS(Texture, NamedObject)
public:
    explicit Texture(ObjectCreationMode mode) : NamedObject(mode) {}

    // Global filtering and resolution settings that apply to every live texture.
    static void SetAnisoLimit(int mode);
    static void SetMasterTextureLimit(int limit);
};
