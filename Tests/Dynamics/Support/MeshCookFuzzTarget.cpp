/*
 * Reads a mesh from fuzzed bytes, cooks it into kit meshes and checks what a physics scene answers
 * about each one. CookMeshInput takes two leading bytes as choices, loads the mesh, then cooks it
 * under three scales as triangles and as a convex hull, passing each result to Exercise before
 * releasing it. World holds one SDK, scene and controller manager for the whole process, so
 * whatever an input creates there must be released before the next. MeshCookSeeds writes built-in
 * meshes in the same two-byte layout.
 */
#include "Tests/Dynamics/Support/MeshCookFuzzTarget.h"

#include "Runtime/Dynamics/CollisionMeshes.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/KitController.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"
#include "Tools/DataBuilder/WalkwayMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The order is part of the input format: the first byte modulo three picks the reader, so a byte
// of 7 means the swapped one.
enum CookReader
{
    kCookStreamed,
    kCookStreamedSwapped,
    kCookConverting,
    kCookReaderCount,
};

// What the kit says goes nowhere: damaged meshes make it talk a lot.
class SilentStream : public KitErrorStream
{
public:
    void ReportError(int, const char*, const char*, int) override {}
    bool ReportAssertViolation(const char*, const char*, int) override { return true; }
    void Print(const char*) override {}
};

// A Bullet SDK and scene of the target's own, kept across inputs, and a controller manager.
struct CookWorld
{
    CookWorld() : sdk(CreateBulletSDK(errors))
    {
        KitSceneDesc desc;
        desc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
        scene = sdk->CreateScene(desc);
    }

    // Declared before the SDK because members are built in this order and the SDK is created with
    // a reference to it.
    SilentStream errors;
    KitSDK* sdk;
    KitScene* scene;
    KitControllerManager controllers;
};

CookWorld& World()
{
    // Held by pointer and never deleted, so no destructor runs on it at exit.
    static CookWorld* world = new CookWorld();
    return *world;
}

class EveryShape : public KitShapeFilter
{
public:
    bool Accepts(const KitShape&) const override { return true; }
};

#define Check(condition) FuzzCheckAt(condition, "mesh cook", #condition)

const TypeTree& CurrentMeshTree()
{
    // Built once from a throwaway mesh and kept, as the layout is the same for each input.
    static TypeTree tree;
    static bool built = false;
    if (!built)
    {
        Mesh mesh(kCreateObjectDefault);
        GenerateTypeTree(mesh, tree);
        built = true;
    }
    return tree;
}

// Sweeps over the mesh's box and walks a controller across it; everything it answers is finite.
void Exercise(KitMesh& mesh)
{
    CookWorld& world = World();
    KitActorDesc desc;
    desc.shapes.push_back(mesh.IsConvex() ? KitShapeDesc::Convex(static_cast<KitConvexMesh*>(&mesh))
                                          : KitShapeDesc::TriangleMesh(static_cast<KitTriangleMesh*>(&mesh)));
    KitActor* actor = world.scene->CreateActor(desc);
    Check(actor != nullptr);
    const Vector3f low = mesh.GetBoundsMin(), high = mesh.GetBoundsMax();
    const Vector3f middle = (low + high) * 0.5f;
    // The cap turns an infinite size into 1000, but a NaN passes through, since std::min returns
    // its first argument when the comparison fails; hence the finite test below.
    const float size = std::min(Magnitude(high - low), 1000.0f);
    // Bounds too large for single precision, or beyond the kit's reach, are the mesh's own
    // business; the sweep needs a start.
    const float radius = std::max(size * 0.05f, 0.01f);
    // The sweep starts as far above the middle as it ends below it. A unit cube has a size of
    // about 1.73 and a radius of 0.087, so the capsule goes from about 2.08 above to 2.08 below.
    const Vector3f start = middle + Vector3f(0.0f, size + radius * 4.0f, 0.0f);
    if (IsFinite(middle) && IsFinite(size) && IsWithinReach(start))
    {
        KitSweepHit hit;
        if (world.scene->SweepCapsule(start, radius, radius, Vector3f(0.0f, -2.0f * size - radius * 8.0f, 0.0f), EveryShape(), hit))
        {
            Check(hit.fraction >= 0.0f && hit.fraction <= 1.0f);
            Check(IsFinite(hit.point) && IsFinite(hit.normal));
            // The actor just made is the one thing in the scene, as earlier inputs have released
            // theirs.
            Check(hit.shape == actor->GetShapes()[0]);
        }
        KitCapsuleControllerDesc walker;
        walker.position = start;
        walker.radius = radius;
        walker.height = radius * 2.0f;
        walker.skinWidth = radius * 0.1f;
        walker.stepOffset = radius;
        KitController* controller = world.controllers.CreateController(*world.scene, walker);
        Check(controller != nullptr);
        uint32_t flags = 0;
        const Vector3f moves[] = {Vector3f(0.0f, -2.0f * size, 0.0f), Vector3f(size * 0.5f, -0.1f, size * 0.3f), Vector3f(-size, -0.1f, 0.0f)};
        for (const Vector3f& move : moves)
        {
            controller->ReportSceneChanged();
            controller->Move(move, ~0u, 0.0f, flags, 1.0f, 1.0f / 60.0f);
            Check(IsFinite(controller->GetDebugPosition()));
        }
        world.controllers.ReleaseController(*controller);
    }
    // Outside the test above, so that a mesh out of reach leaves nothing in the shared scene
    // either. The caller releases the kit mesh next, by when no actor may use it.
    world.scene->ReleaseActor(*actor);
}
}

namespace MeshCookFuzz
{
void CookMeshInput(const uint8_t* data, size_t size)
{
    // Both choice bytes must be there; with exactly two, the mesh is read from an empty stream.
    if (size < 2)
        return;
    EnsureEngineClassesRegistered();
    const int reader = data[0] % kCookReaderCount;
    const bool threaded = (data[1] & 1) != 0;
    const std::vector<UInt8> bytes(data + 2, data + size);
    const int length = int(bytes.size());

    Mesh* mesh = new Mesh(kCreateObjectDefault);
    MemoryCacherRead cacher(bytes.data(), length);
    if (reader == kCookConverting)
    {
        SafeBinaryRead read;
        read.Init(CurrentMeshTree(), 0, length, 0).InitRead(cacher, 0, length);
        mesh->VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    else if (reader == kCookStreamed)
    {
        StreamedBinaryRead<false> read;
        read.Init(0).InitRead(cacher, 0, length);
        mesh->VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    else
    {
        StreamedBinaryRead<true> read;
        read.Init(0).InitRead(cacher, 0, length);
        mesh->VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    // The threaded half cooks from what was read before anything checked it.
    if (threaded)
        mesh->AwakeFromLoadThreaded();
    // The mode must tell the mesh whether the threaded half has run.
    mesh->AwakeFromLoad(threaded ? kDidLoadThreaded : kDidLoadFromDisk);

    // Each type has to describe its scale: differing factors are non-uniform, while -1.5, 1.5, 1.5
    // is uniform in size with one axis mirrored, an odd number of negatives.
    const struct
    {
        Vector3f scale;
        TransformType type;
    } scales[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},
        {Vector3f(2, 3, 0.5f), kNonUniformScaleTransform},
        {Vector3f(-1.5f, 1.5f, 1.5f), TransformType(kUniformScaleTransform | kOddNegativeScaleTransform)},
    };
    KitSDK& sdk = *World().sdk;
    for (bool convex : {false, true})
    {
        for (const auto& s : scales)
        {
            Matrix4x4f matrix;
            matrix.SetScale(s.scale);
            MemoryStream stream(nullptr, 0);
            if (!CreateTriangleMeshStream(mesh, convex, matrix, s.type, stream))
            {
                // A refused cook is a fair outcome for a damaged mesh, but it must not leave part
                // of a stream behind.
                Check(stream.GetWritePosition() == 0);
                continue;
            }
            KitMesh* kit = convex ? static_cast<KitMesh*>(sdk.CreateConvexMesh(stream)) : static_cast<KitMesh*>(sdk.CreateTriangleMesh(stream));
            Check(kit != nullptr);
            Exercise(*kit);
            const bool released = convex ? sdk.ReleaseConvexMesh(*static_cast<KitConvexMesh*>(kit)) : sdk.ReleaseTriangleMesh(*static_cast<KitTriangleMesh*>(kit));
            Check(released);
        }
    }
    // The mesh's own shared meshes, in the engine's kit.
    GetSharedKitMesh(*mesh);
    // The answers go unused: the calls are there to run the shared cooking, while the mesh is
    // still alive.
    GetSharedKitConvexMesh(*mesh);
    DestroyObject(mesh);
}

std::vector<std::vector<uint8_t>> MeshCookSeeds()
{
    EnsureMessageHandlersBuilt();
    std::vector<Mesh*> meshes;
    for (PrimitiveMeshShape shape : {kCubeShape, kSphereShape, kCapsuleShape, kCylinderShape, kPlaneShape})
        meshes.push_back(NewPrimitiveMesh(shape, "Primitive"));
    meshes.push_back(NewWalkwayMesh());
    meshes.push_back(NewCorridorMesh());
    std::vector<std::vector<uint8_t>> seeds;
    for (size_t i = 0; i < meshes.size(); ++i)
    {
        std::vector<UInt8> stream = WriteObjectToBytes(*meshes[i]);
        // Every other mesh asks to be cooked while it loads, both kinds.
        if (i % 2 == 0)
        {
            const SInt32 flags = Mesh::kBuildTriangleCollisionMesh | Mesh::kBuildConvexCollisionMesh;
            // Relies on the usage flags being the last four bytes of the stored mesh; a field
            // stored after them would be overwritten instead.
            std::memcpy(stream.data() + stream.size() - 4, &flags, 4);
        }
        for (uint8_t reader : {uint8_t(kCookStreamed), uint8_t(kCookConverting)})
        {
            // The second byte matches the patch above, so meshes 0, 2, 4 and 6 are cooked while
            // loading. Seven meshes under two readers make fourteen seeds.
            std::vector<uint8_t> seed = {reader, uint8_t(i % 2 == 0 ? 1 : 0)};
            seed.insert(seed.end(), stream.begin(), stream.end());
            seeds.push_back(seed);
        }
        DestroyObject(meshes[i]);
    }
    return seeds;
}
}
