/*
 * Turns a mesh's collision triangles into a kit shape and keeps the shape, the kit mesh under it
 * and the link to the mesh in step. Changes of mesh, flags or scale all end in Create, which drops
 * the old shape, picks a shared or a private kit mesh and hands a descriptor to FinalizeCreate.
 * Cleanup undoes this in reverse and relies on m_CookedMeshIsShared to know whether the kit mesh
 * is its own to release. A collider may be active without a shape, so code here tests m_Shape and
 * IsActive separately.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/CollisionMeshes.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS_FULL(MeshCollider, MeshCollider, false, &MeshCollider::InitializeClass, nullptr)

MeshCollider::MeshCollider(ObjectCreationMode mode)
    : Collider(mode), m_SmoothSphereCollisions(false), m_Convex(false), m_CookedMeshIsShared(false), m_MeshNode(this)
{
}

MeshCollider::~MeshCollider()
{
    m_MeshNode.RemoveFromList();
    // The shape goes before the cooked mesh it was made of.
    MeshCollider::Cleanup();
}

std::string MeshCollider::DescribeMissingReference(const std::string& field) const
{
    return field == "m_Mesh" ? std::string("it has no shape") : Super::DescribeMissingReference(field);
}

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    // Part of the stored layout: it stays between the two flags and the reference, or what follows
    // is read from another offset.
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

void MeshCollider::InitializeClass()
{
    REGISTER_MESSAGE_VOID(MeshCollider, kDidDeleteMesh, DidDeleteMesh);
    REGISTER_MESSAGE(MeshCollider, kTransformChanged, TransformChanged, int);
}

void MeshCollider::Reset()
{
    Super::Reset();
    const bool flagsChanged = m_SmoothSphereCollisions || m_Convex;
    // The flags come first, so that a shape built for an adopted mesh is built with them.
    m_SmoothSphereCollisions = false;
    m_Convex = false;
    bool adopted = false;
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    MeshFilter* filter = gameObject != nullptr ? gameObject->QueryComponent<MeshFilter>() : nullptr;
    // Adopts only when the stored reference leads to no live Mesh. The last test keeps a filter
    // that holds the very same reference, such as two null ones, from counting as an adoption and
    // causing a needless build.
    if (filter != nullptr && dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID()) == nullptr && filter->GetSharedMesh() != m_Mesh)
    {
        m_Mesh = filter->GetSharedMesh();
        adopted = true;
    }
    // An adopted mesh may give a first shape, so being active is enough; cleared flags alone
    // matter only to a shape already built.
    if (IsActive() && (adopted || (flagsChanged && m_Shape != nullptr)))
        Create();
}

void MeshCollider::Create()
{
    // This has to come before m_CookedMeshIsShared is set below: Cleanup reads the flag as it
    // stood for the old shape to decide whether to release its kit mesh.
    if (m_Shape != nullptr)
        Cleanup();
    // A stored reference may name an object of another class.
    Mesh* mesh = dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID());
    if (mesh == nullptr || mesh->GetCollisionTriangles().size() <= 2 || mesh->GetCollisionVertexCount() == 0)
        return;
    // Triangles hold only on a static actor or a kinematic body; the shape waits, uncooked, until
    // its body becomes kinematic.
    if (!m_Convex)
    {
        // Convex shapes skip this test. For triangles the body is looked up afresh, and
        // BodyBecameKinematic later calls Create again for a collider left without a shape here.
        const Rigidbody* body = FindNewAttachedRigidbody();
        if (body != nullptr && !body->GetIsKinematic())
        {
            if (GetDynamicsSDK() != nullptr)
                ErrorStringObject(Format("The MeshCollider of '%s' gets no shape while its Rigidbody is not kinematic: a triangle mesh goes only "
                                         "on a static collider or a kinematic body (make the collider convex or the body kinematic)",
                                      EscapeForLog(GetName()).c_str()),
                    this);
            return;
        }
    }

    Matrix4x4f scale;
    scale.SetIdentity();
    TransformType type = kNoScaleTransform;
    // Without a Transform the type stays kNoScaleTransform and the shared mesh is used.
    if (Transform* transform = QueryComponent<Transform>())
        type = CalculateScaleOnlyTransform(*transform, scale);
    KitMesh* kitMesh = nullptr;
    // A mirroring alone is no scale: the shared mesh serves.
    if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
    {
        m_CookedMeshIsShared = true;
        kitMesh = m_Convex ? static_cast<KitMesh*>(GetSharedKitConvexMesh(*mesh)) : static_cast<KitMesh*>(GetSharedKitMesh(*mesh));
    }
    else
    {
        m_CookedMeshIsShared = false;
        kitMesh = CreateTriangleMesh(mesh, m_Convex, scale, type);
    }
    if (kitMesh == nullptr)
    {
        if (GetDynamicsSDK() != nullptr)
            ErrorStringObject(Format("The MeshCollider of '%s' gets no shape: its mesh '%s' could not be cooked into a %s collision mesh",
                                  EscapeForLog(GetName()).c_str(), EscapeForLog(mesh->GetName()).c_str(), m_Convex ? "convex" : "triangle"),
                this);
        return;
    }

    // An earlier Create whose shape was refused leaves the node linked, and with no shape Cleanup
    // was not called above, so the node is unlinked before it joins this mesh's users.
    m_MeshNode.RemoveFromList();
    mesh->AddObjectUser(m_MeshNode);
    KitShapeDesc desc = m_Convex ? KitShapeDesc::Convex(static_cast<KitConvexMesh*>(kitMesh)) : KitShapeDesc::TriangleMesh(static_cast<KitTriangleMesh*>(kitMesh));
    desc.meshFlags = m_SmoothSphereCollisions ? kKitMeshSmoothSphereCollisions : 0;
    FinalizeCreate(desc, false);
    // A shape the kit refused (a triangle mesh on a moving body) leaves a private mesh unused.
    if (m_Shape == nullptr && !m_CookedMeshIsShared)
        ReleaseKitMesh(kitMesh);
}

// The scale is baked into a private mesh, so a new one cannot be applied to the live shape. Going
// from no scale to a uniform scale of 2 also swaps the shared mesh for a private one.
void MeshCollider::ScaleChanged() { Create(); }

void MeshCollider::BodyBecameKinematic()
{
    if (m_Shape == nullptr && IsActive())
        Create();
}

void MeshCollider::Cleanup()
{
    m_MeshNode.RemoveFromList();
    if (m_Shape == nullptr)
        return;
    // The collider keeps no pointer to the kit mesh except through its shape, so it is fetched
    // before the base class lets the shape go.
    KitMesh* kitMesh = const_cast<KitMesh*>(m_Shape->GetMesh());
    Collider::Cleanup();
    if (!m_CookedMeshIsShared)
        ReleaseKitMesh(kitMesh);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    SetDirty();
    m_Mesh = mesh;
    // There is no test for an equal mesh as in the flag setters: assigning the same mesh again
    // rebuilds the shape, and an active collider without a shape can get one here.
    if (IsActive())
        Create();
}

void MeshCollider::SetConvex(bool convex)
{
    if (convex == m_Convex)
        return;
    m_Convex = convex;
    if (m_Shape != nullptr)
        Create();
    SetDirty();
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    if (smooth == m_SmoothSphereCollisions)
        return;
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        Create();
    SetDirty();
}
