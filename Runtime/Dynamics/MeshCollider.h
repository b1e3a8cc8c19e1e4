#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

class Mesh;

// A collision shape made from a mesh's collision triangles: a triangle-mesh shape that follows
// every face, or a convex shape around its points. Unscaled it shares the kit mesh its mesh caches
// for every unscaled user; under a scale it cooks one of its own with the scale baked in. It keeps
// itself among the mesh's users, so that it lets go of its shape before the mesh dies.
class MeshCollider : public Collider
{
    REGISTER_DERIVED_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MeshCollider(ObjectCreationMode mode);
    ~MeshCollider() override;

    // Registers the class's message handlers.
    static void InitializeClass();

    // Takes the game object's mesh filter's mesh when it has none, and clears both flags.
    void Reset() override;
    // Builds the shape (releasing the old one first); a mesh of no triangles gets none, and a mesh
    // that cannot be cooked, or triangles on a body that is not kinematic, none after a line naming
    // the collider.
    void Create() override;
    // The body the collider belongs to became kinematic: a collider it could not hold before gets
    // its shape.
    void BodyBecameKinematic();
    // Any change of scale cooks again.
    void ScaleChanged() override;
    void Cleanup() override;
    std::string DescribeMissingReference(const std::string& field) const override;

    // The mesh the shape is made from; a live collider builds its shape anew.
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    // A change rebuilds a live shape; setting the value it has does nothing.
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);

    // Whether the live shape uses its mesh's shared kit mesh rather than one of its own.
    bool IsCookedMeshShared() const { return m_CookedMeshIsShared; }

    // Message handler: the mesh is being destroyed.
    void DidDeleteMesh() { Cleanup(); }

private:
    bool m_SmoothSphereCollisions;
    bool m_Convex;
    bool m_CookedMeshIsShared;
    PPtr<Mesh> m_Mesh;
    ListNode_<Object> m_MeshNode;
};
