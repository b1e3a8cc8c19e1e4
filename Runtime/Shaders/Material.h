#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

namespace Halvo
{
// A shader with its property values.
class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
public:
    explicit Material(ObjectCreationMode mode) : NamedObject(mode) {}

    void ClearProperties();
};
}
