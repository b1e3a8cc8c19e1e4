#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

// A set of assets downloaded together.
class AssetBundle : public NamedObject
{
    REGISTER_DERIVED_CLASS(AssetBundle, NamedObject)
public:
    explicit AssetBundle(ObjectCreationMode mode) : NamedObject(mode) {}
};
