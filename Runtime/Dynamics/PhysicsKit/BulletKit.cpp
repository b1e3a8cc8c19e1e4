// The Bullet back end's SDK: its scenes (BulletScene.cpp) and meshes, the library's hooks for
// materials and filtering that every scene shares, and the choice of back end the kit starts on.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"

#include "Runtime/Dynamics/PhysicsKit/BulletMeshes.h"
#include "Runtime/Dynamics/PhysicsKit/BulletScene.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitTestSeams.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

namespace
{
// The back end a test put in place of this one, if any.
KitBackEndFactory* gBackEnd = nullptr;

// A wrapper of a triangle of a mesh, which the library keeps the mesh's part and face for.
bool IsMeshTriangle(const btCollisionObjectWrapper* wrapper)
{
    return wrapper->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE && wrapper->m_parent != nullptr
        && wrapper->m_parent->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

class BulletSDK : public KitSDK
{
public:
    explicit BulletSDK(KitErrorStream& errors) : KitSDK(errors) {}

protected:
    KitScene* NewScene(const KitSceneDesc& desc) override { return new BulletScene(*this, desc); }
    KitTriangleMesh* NewTriangleMesh(KitCookedMesh& data) override { return NewBulletTriangleMesh(*this, data); }
    KitConvexMesh* NewConvexMesh(KitCookedMesh& data) override { return NewBulletConvexMesh(*this, data); }
};

// Per contact: friction and bounce from the two shapes' materials by their combine rules.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0, const btCollisionObjectWrapper* wrap1,
    int part1, int index1)
{
    const KitShape* shape0 = ShapeOf(wrap0);
    const KitShape* shape1 = ShapeOf(wrap1);
    if (shape0 == nullptr || shape1 == nullptr)
        return false;
    // Contacts on a mesh never catch on the edges between its faces.
    if (IsMeshTriangle(wrap0))
        AdjustBulletMeshContact(point, wrap0, wrap1, part0, index0, true, (shape0->GetMeshFlags() & kKitMeshSmoothSphereCollisions) != 0);
    else if (IsMeshTriangle(wrap1))
        AdjustBulletMeshContact(point, wrap1, wrap0, part1, index1, false, (shape1->GetMeshFlags() & kKitMeshSmoothSphereCollisions) != 0);
    const KitScene& scene = shape0->GetActor().GetScene();
    const KitMaterialDesc& m0 = scene.MaterialForIndex(shape0->GetMaterial());
    const KitMaterialDesc& m1 = scene.MaterialForIndex(shape1->GetMaterial());
    const bool frictionless = ((m0.flags | m1.flags) & kKitMaterialDisableFriction) != 0;
    point.m_combinedFriction = frictionless ? 0.0f : KitCombine(m0.frictionCombineMode, m0.dynamicFriction, m1.frictionCombineMode, m1.dynamicFriction);
    point.m_combinedRestitution = CombinedBounce(*shape0, *shape1);
    return true;
}

// Shapes of compound bodies are filtered one by one, as the kit filters shapes; a trigger meets
// only the shapes it reports.
bool ShapePairCollides(const btCollisionShape* a, const btCollisionShape* b)
{
    const KitShape* shapeA = ShapeOf(a);
    const KitShape* shapeB = ShapeOf(b);
    if (shapeA == nullptr || shapeB == nullptr)
        return true;
    const KitScene& scene = shapeA->GetActor().GetScene();
    if (shapeA->IsTrigger())
        return scene.TriggerReports(*shapeA, *shapeB);
    if (shapeB->IsTrigger())
        return scene.TriggerReports(*shapeB, *shapeA);
    return scene.ShapesCollide(*shapeA, *shapeB);
}

void InstallLibraryHooks()
{
    gContactAddedCallback = &CombineMaterials;
    gCompoundChildShapePairCallback = &ShapePairCollides;
    gCompoundCompoundChildShapePairCallback = &ShapePairCollides;
    gDeactivationTime = kKitDefaultWakeCounter;
}

}

KitSDK* CreateBulletSDK(KitErrorStream& errors)
{
    InstallLibraryHooks();
    return new BulletSDK(errors);
}

// The kit starts on this back end, unless a test put its own in place (PhysicsKitTestSeams.h): the
// kit's objects above know no back end.
KitSDK* KitCreateSDK(KitErrorStream& errors)
{
    return (gBackEnd != nullptr ? gBackEnd : &CreateBulletSDK)(errors);
}

void TestSeams::SetKitBackEnd(KitBackEndFactory* factory)
{
    gBackEnd = factory;
}

KitBackEndFactory* TestSeams::GetKitBackEnd()
{
    return gBackEnd != nullptr ? gBackEnd : &CreateBulletSDK;
}
