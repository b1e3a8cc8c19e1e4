/*
 * Builds a ready-made game object from one row of a fixed table. The type picks the row, whose
 * strings name the object, its collider class and its built-in mesh; the components are created
 * together and then filled in, mesh first, then collider, then material. Each component is looked
 * up again and skipped if absent, so the object is returned even without one.
 */
#include "Runtime/Export/Primitives.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/ResourceManager.h"

namespace
{
// Built-in assets of primitives are hidden and never saved.
const int kBuiltinHideFlags = 15;

Object* GetBuiltinResource(int classID, const char* name)
{
    return GetBuiltinResourceManager().GetResource(classID, name, kBuiltinHideFlags);
}
}

Halvo::GameObject* CreatePrimitive(int type)
{
    struct Primitive
    {
        const char* name;
        const char* collider;
        const char* mesh;
    };
    // Rows are indexed by PrimitiveType, so their order must match it: type 3 is the cube.
    static const Primitive kPrimitives[] = {
        {"Sphere", "SphereCollider", "New-Sphere.mb"},
        {"Capsule", "CapsuleCollider", "New-Capsule.mb"},
        // The cylinder has no collider shape of its own.
        {"Cylinder", "CapsuleCollider", "New-Cylinder.mb"},
        {"Cube", "BoxCollider", "Cube.mb"},
        {"Plane", "MeshCollider", "New-Plane.mb"},
    };
    // The negative test comes first because the cast would turn -1 into a huge number.
    if (type < 0 || size_t(type) >= sizeof(kPrimitives) / sizeof(kPrimitives[0]))
        return nullptr;
    const Primitive& primitive = kPrimitives[type];

    // The null ends the list of component class names.
    Halvo::GameObject& gameObject = CreateGameObject(primitive.name, "MeshFilter", primitive.collider, "MeshRenderer", nullptr);
    Object* mesh = GetBuiltinResource(ClassID(Mesh), primitive.mesh);
    Object* material = GetBuiltinResource(ClassID(Material), "Default-Diffuse.mat");

    if (MeshFilter* filter = gameObject.QueryComponent<MeshFilter>())
        filter->SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(mesh)));
    // Reset once the mesh is in place, so that the collider fits it.
    if (Collider* collider = gameObject.QueryComponent<Collider>())
        collider->Reset();
    if (Renderer* renderer = gameObject.QueryComponent<Renderer>())
        renderer->SetMaterial(PPtr<Halvo::Material>(static_cast<Halvo::Material*>(material)), 0);
    return &gameObject;
}
