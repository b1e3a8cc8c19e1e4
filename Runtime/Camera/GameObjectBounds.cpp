/*
 * Finds a box for a game object by asking its renderer first and falling back to the mesh of its
 * mesh filter. The local and world versions follow the same order and differ in the space of the
 * result. Each path writes the box, so callers never read an old value from it.
 */
#include "Runtime/Camera/GameObjectBounds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"

namespace
{
Renderer* FindRendererWithBounds(Halvo::GameObject& gameObject)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    return renderer != nullptr && HasAABB(*renderer) ? renderer : nullptr;
}

// The mesh filter's reference may name anything a file says: only a live or loadable mesh counts.
Mesh* FindMesh(Halvo::GameObject& gameObject)
{
    MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    if (filter == nullptr)
        return nullptr;
    return dynamic_instanceID_cast<Mesh*>(filter->GetSharedMesh().GetInstanceID());
}
}

// Looks at state only, not at geometry. The game object is tested first because a renderer may be
// detached.
bool HasAABB(Renderer& renderer)
{
    Halvo::GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && renderer.GetEnabled();
}

bool CalculateLocalAABB(Halvo::GameObject& gameObject, AABB& box)
{
    // A disabled renderer or an inactive game object does not end the search: the mesh can still
    // supply the box.
    if (Renderer* renderer = FindRendererWithBounds(gameObject))
    {
        renderer->GetLocalAABB(box);
        return true;
    }
    if (Mesh* mesh = FindMesh(gameObject))
    {
        box = mesh->GetBounds();
        return true;
    }
    box = AABB(Vector3f::zero, Vector3f::zero);
    return false;
}

bool CalculateWorldAABB(Halvo::GameObject& gameObject, AABB& box)
{
    if (Renderer* renderer = FindRendererWithBounds(gameObject))
    {
        renderer->GetWorldAABB(box);
        return true;
    }
    if (Mesh* mesh = FindMesh(gameObject))
    {
        // A game object without a transform stands at the origin.
        Transform* transform = gameObject.QueryComponent<Transform>();
        if (transform == nullptr)
        {
            box = mesh->GetBounds();
            return true;
        }
        // Mesh bounds are in local space, so they need the transform's matrix; a renderer supplies
        // its world box itself.
        Matrix4x4f matrix;
        const TransformType type = transform->CalculateTransformMatrix(matrix);
        TransformAABB(mesh->GetBounds(), matrix, type, box);
        return true;
    }
    box = AABB(Vector3f::zero, Vector3f::zero);
    return false;
}

// Drops the success flag, so a game object without bounds looks the same as one with an empty box
// at the origin.
AABB CalculateWorldAABB(Halvo::GameObject& gameObject)
{
    AABB box;
    CalculateWorldAABB(gameObject, box);
    return box;
}
