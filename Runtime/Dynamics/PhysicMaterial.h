#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

// Friction and bounciness of a collider.
class PhysicMaterial : public NamedObject
{
    REGISTER_DERIVED_CLASS(PhysicMaterial, NamedObject)
public:
    explicit PhysicMaterial(ObjectCreationMode mode) : NamedObject(mode) {}
};
