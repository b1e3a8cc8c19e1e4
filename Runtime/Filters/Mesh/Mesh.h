#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/AABB.h"

// Vertex and index data of a model.
class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
public:
    explicit Mesh(ObjectCreationMode mode) : NamedObject(mode) {}

    // Bounds in the mesh's own space, as centre and extent.
    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& bounds);

private:
    AABB m_LocalAABB;
};
