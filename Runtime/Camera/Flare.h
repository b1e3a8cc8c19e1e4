#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

// A lens flare asset.
class Flare : public NamedObject
{
    REGISTER_DERIVED_CLASS(Flare, NamedObject)
public:
    explicit Flare(ObjectCreationMode mode) : NamedObject(mode) {}
};
