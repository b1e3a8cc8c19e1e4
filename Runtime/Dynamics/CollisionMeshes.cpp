/*
 * Turns a mesh's collision triangles into kit meshes in two steps: the geometry is cooked into a
 * memory stream, and the running SDK then builds a kit mesh from that stream. Private meshes go
 * straight to the caller, while the shared ones hang on the mesh in a cache reached through its
 * physics data. A threaded load fills the cache's streams first, and the main thread later turns
 * them into kit meshes and drops the streams. Caches holding kit meshes are listed in one set, so
 * ReleaseSharedKitMeshes can empty them; it has to run while the SDK is still up, because
 * ReleaseKitMesh does nothing without it.
 */
#include "Runtime/Dynamics/CollisionMeshes.h"

#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Word.h"

#include <memory>
#include <set>
#include <vector>

namespace
{
// What a mesh keeps of the kit: its shared meshes, or between its threaded load and its awakening
// the data cooked for them.
class KitMeshCache : public MeshPhysicsData
{
public:
    ~KitMeshCache() override;

    // The cooked data of one kind, and whether cooking it succeeded.
    struct Cooked
    {
        // Set even when the cooking failed, so a stream alone does not prove usable data; `cooked`
        // decides.
        std::unique_ptr<MemoryStream> stream;
        bool cooked = false;
    };

    void SetTriangleMesh(KitTriangleMesh* mesh);
    void SetConvexMesh(KitConvexMesh* mesh);
    void ReleaseKitMeshes();

    KitTriangleMesh* triangleMesh = nullptr;
    KitConvexMesh* convexMesh = nullptr;
    Cooked triangleData;
    Cooked convexData;
};

// The caches that hold kit meshes, for giving them all back when the kit stops. Kit meshes are made
// and released on the main thread only.
std::set<KitMeshCache*>& LiveCaches()
{
    static std::set<KitMeshCache*> caches;
    return caches;
}

KitMeshCache::~KitMeshCache()
{
    ReleaseKitMeshes();
}

void KitMeshCache::SetTriangleMesh(KitTriangleMesh* mesh)
{
    // Overwrites without releasing, so callers first check that the field is null. Storing null
    // after a failed cook is fine: the field stays empty and the next request cooks again.
    triangleMesh = mesh;
    if (mesh != nullptr)
        LiveCaches().insert(this);
}

void KitMeshCache::SetConvexMesh(KitConvexMesh* mesh)
{
    convexMesh = mesh;
    if (mesh != nullptr)
        LiveCaches().insert(this);
}

void KitMeshCache::ReleaseKitMeshes()
{
    // Null fields are passed on as they are, since ReleaseKitMesh ignores them. Clearing the
    // fields afterwards keeps a second call, such as the destructor's after
    // ReleaseSharedKitMeshes, from releasing twice.
    ReleaseKitMesh(triangleMesh);
    ReleaseKitMesh(convexMesh);
    triangleMesh = nullptr;
    convexMesh = nullptr;
    // Erasing a cache that was never listed does nothing, so one that only held streams can be
    // destroyed the same way.
    LiveCaches().erase(this);
}

// The cast is unchecked: it relies on MakeCache's type being what hangs on the mesh. A mesh
// without physics data gives null.
KitMeshCache* CacheOf(const Mesh& mesh) { return static_cast<KitMeshCache*>(mesh.GetPhysicsData()); }

KitMeshCache& MakeCache(Mesh& mesh)
{
    if (mesh.GetPhysicsData() == nullptr)
        mesh.SetPhysicsData(new KitMeshCache());
    return *CacheOf(mesh);
}

void CookWhileLoading(Mesh& mesh, bool convex, KitMeshCache::Cooked& into)
{
    into.stream.reset(new MemoryStream(nullptr, 0));
    Matrix4x4f identity;
    identity.SetIdentity();
    into.cooked = CreateTriangleMeshStream(&mesh, convex, identity, kNoScaleTransform, *into.stream);
}

}

// Runs on the loading thread, so it only fills this mesh's own cache and leaves alone the set of
// live caches, which has no lock. A mesh with both usage flags is cooked twice, once for each
// kind.
void MeshAwakeFromLoadThreaded(Mesh& mesh)
{
    // Without a kit nothing cooked could become a kit mesh.
    if (GetDynamicsSDK() == nullptr)
        return;
    const int flags = mesh.GetMeshUsageFlags();
    if ((flags & (Mesh::kBuildTriangleCollisionMesh | Mesh::kBuildConvexCollisionMesh)) == 0)
        return;
    KitMeshCache& cache = MakeCache(mesh);
    if (flags & Mesh::kBuildTriangleCollisionMesh)
        CookWhileLoading(mesh, false, cache.triangleData);
    if (flags & Mesh::kBuildConvexCollisionMesh)
        CookWhileLoading(mesh, true, cache.convexData);
}

void MeshAwakeFromLoad(Mesh& mesh, AwakeFromLoadMode mode)
{
    KitMeshCache* cache = CacheOf(mesh);
    if ((mode & kDidLoadThreaded) == 0 || cache == nullptr)
        return;
    // The SDK is fetched again because it may be gone since the threaded cook; the streams are
    // then dropped unused. A kit mesh already in the cache is kept, since replacing it would lose
    // the pointer without a release.
    KitSDK* sdk = GetDynamicsSDK();
    // Only data that cooked becomes a kit mesh; a failed cook is dropped and tried again when a
    // collider asks.
    if (cache->triangleData.stream != nullptr && cache->triangleData.cooked && sdk != nullptr && cache->triangleMesh == nullptr)
        cache->SetTriangleMesh(sdk->CreateTriangleMesh(*cache->triangleData.stream));
    if (cache->convexData.stream != nullptr && cache->convexData.cooked && sdk != nullptr && cache->convexMesh == nullptr)
        cache->SetConvexMesh(sdk->CreateConvexMesh(*cache->convexData.stream));
    // Frees the streams whether or not a kit mesh came of them.
    cache->triangleData = KitMeshCache::Cooked();
    cache->convexData = KitMeshCache::Cooked();
}

bool CreateTriangleMeshStream(Mesh* mesh, bool convex, const Matrix4x4f& matrix, TransformType type, MemoryStream& stream)
{
    if (mesh == nullptr)
        return false;
    const MeshArray<UInt32>& indices = mesh->GetCollisionTriangles();
    const int vertexCount = mesh->GetCollisionVertexCount();
    const MeshArray<Vector3f>& vertices = mesh->GetVertices();
    // Data read from a file is checked only when the mesh awakes, after a threaded cook.
    if (indices.size() <= 2 || vertexCount <= 0 || size_t(vertexCount) > vertices.size())
        return false;

    const Vector3f* points = vertices.data();
    // Lives until the function returns because the descriptor only points at these vertices.
    // Without a scale bit it stays empty and the cooker reads the mesh's own array.
    std::vector<Vector3f> scaled;
    if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) != 0)
    {
        scaled.resize(size_t(vertexCount));
        for (int i = 0; i < vertexCount; ++i)
            scaled[size_t(i)] = matrix.MultiplyVector3(vertices[size_t(i)]);
        points = scaled.data();
    }
    // Checked after scaling, because a finite vertex can overflow under a large scale.
    for (int i = 0; i < vertexCount; ++i)
    {
        if (!IsFinite(points[i]))
        {
            ErrorStringObject(Format("The mesh '%s' has collision vertices that are not finite%s; it cannot be cooked for collisions",
                                  EscapeForLog(mesh->GetName()).c_str(), scaled.empty() ? "" : " under its collider's scale"),
                mesh);
            return false;
        }
    }

    // A lone triangle goes to the cooker twice; the array is the call's own, so cooks on several
    // threads never share it.
    UInt32 twice[6];
    const UInt32* triangles = indices.data();
    // Leftover indices are dropped: 7 indices make 2 triangles, while 3, 4 or 5 make 1, which is
    // then doubled below.
    uint32_t triangleCount = uint32_t(indices.size() / 3);
    if (triangleCount == 1)
    {
        // Index modulo 3 writes corners 0, 1, 2, 0, 1, 2.
        for (int i = 0; i < 6; ++i)
            twice[i] = indices[size_t(i % 3)];
        triangles = twice;
        triangleCount = 2;
    }
    // A mirroring scale turns triangles inside out; the flag corrects this without rewriting the
    // indices.
    const uint32_t flip = (type & kOddNegativeScaleTransform) != 0 ? kKitMeshFlipNormals : 0;
    if (convex)
    {
        KitConvexMeshDesc desc;
        desc.numVertices = uint32_t(vertexCount);
        desc.numTriangles = triangleCount;
        // Three 4-byte floats for a point and three 4-byte indices for a triangle, both tightly
        // packed.
        desc.pointStrideBytes = 12;
        desc.triangleStrideBytes = 12;
        desc.points = points;
        desc.triangles = triangles;
        desc.flags = kKitMeshComputeConvex | flip;
        return KitCookConvexMesh(desc, stream);
    }
    KitTriangleMeshDesc desc;
    desc.numVertices = uint32_t(vertexCount);
    desc.numTriangles = triangleCount;
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 12;
    desc.points = points;
    desc.triangles = triangles;
    desc.flags = flip;
    desc.materialIndexStride = 0;
    desc.materialIndices = nullptr;
    desc.heightFieldVerticalAxis = kKitNotHeightField;
    desc.heightFieldVerticalExtent = 0.0f;
    desc.pmap = nullptr;
    desc.convexEdgeThreshold = 0.001f;
    return KitCookTriangleMesh(desc, stream);
}

KitMesh* CreateTriangleMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, TransformType type)
{
    KitSDK* sdk = GetDynamicsSDK();
    // Tested before cooking, whose result would be of no use without an SDK.
    if (sdk == nullptr)
        return nullptr;
    MemoryStream stream(nullptr, 0);
    if (!CreateTriangleMeshStream(mesh, convex, matrix, type, stream))
        return nullptr;
    if (convex)
        return sdk->CreateConvexMesh(stream);
    return sdk->CreateTriangleMesh(stream);
}

void ReleaseKitMesh(KitMesh* mesh)
{
    KitSDK* sdk = GetDynamicsSDK();
    if (mesh == nullptr || sdk == nullptr || &mesh->GetSDK() != sdk)
        return;
    // Picks both the downcast and the matching release call, as the two kinds are given back
    // separately.
    if (mesh->IsConvex())
        sdk->ReleaseConvexMesh(*static_cast<KitConvexMesh*>(mesh));
    else
        sdk->ReleaseTriangleMesh(*static_cast<KitTriangleMesh*>(mesh));
}

KitTriangleMesh* GetSharedKitMesh(Mesh& mesh)
{
    KitMeshCache& cache = MakeCache(mesh);
    if (cache.triangleMesh == nullptr)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        // The downcast holds because passing false for convex makes CreateTriangleMesh return a
        // triangle mesh or null.
        cache.SetTriangleMesh(static_cast<KitTriangleMesh*>(CreateTriangleMesh(&mesh, false, identity, kNoScaleTransform)));
    }
    return cache.triangleMesh;
}

// Cooked independently of the triangle mesh; a mesh may hold either, both or neither.
KitConvexMesh* GetSharedKitConvexMesh(Mesh& mesh)
{
    KitMeshCache& cache = MakeCache(mesh);
    if (cache.convexMesh == nullptr)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        cache.SetConvexMesh(static_cast<KitConvexMesh*>(CreateTriangleMesh(&mesh, true, identity, kNoScaleTransform)));
    }
    return cache.convexMesh;
}

bool HasSharedKitMesh(const Mesh& mesh)
{
    const KitMeshCache* cache = CacheOf(mesh);
    return cache != nullptr && cache->triangleMesh != nullptr;
}

bool HasSharedKitConvexMesh(const Mesh& mesh)
{
    const KitMeshCache* cache = CacheOf(mesh);
    return cache != nullptr && cache->convexMesh != nullptr;
}

void ReleaseSharedKitMeshes()
{
    // A copy, because ReleaseKitMeshes erases each cache from the live set and would invalidate
    // the loop's iterator. The caches stay on their meshes and can be filled again.
    const std::set<KitMeshCache*> caches = LiveCaches();
    for (KitMeshCache* cache : caches)
        cache->ReleaseKitMeshes();
}
