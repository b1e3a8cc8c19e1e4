#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

// Vertex and index data of a model.
class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
public:
    explicit Mesh(ObjectCreationMode mode) : NamedObject(mode) {}
};
