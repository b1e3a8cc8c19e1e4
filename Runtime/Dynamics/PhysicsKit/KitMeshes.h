#pragma once
// Collision meshes of the physics kit: the descriptors a mesh is handed over in, the cooker that
// checks them and writes the cooked data into a stream, and the triangle and convex meshes the SDK
// creates from cooked data. Cooking touches no kit object and may run on any thread; meshes are
// created and released on the SDK's thread.
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class KitSDK;

// Flags of a mesh descriptor, as the kit numbers them.
enum KitMeshDescFlags
{
    // The triangles' winding is reversed, and with it the side their normals face.
    kKitMeshFlipNormals = 0x1,
    // Convex meshes: the cooker is given any points and the hull is wrapped around them.
    kKitMeshComputeConvex = 0x4,
};

// A height-field axis that marks a mesh as no height field.
const uint32_t kKitNotHeightField = 0xFF;

// Points and triangles as the caller holds them: `pointStrideBytes` apart, three floats each;
// triangles `triangleStrideBytes` apart, three 32-bit indices each.
struct KitSimpleMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 0;
    uint32_t triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;

    bool IsValid(std::string* why = nullptr) const;
};

struct KitTriangleMeshDesc : KitSimpleMeshDesc
{
    uint32_t materialIndexStride = 0;
    const void* materialIndices = nullptr;
    uint32_t heightFieldVerticalAxis = kKitNotHeightField;
    float heightFieldVerticalExtent = 0.0f;
    const void* pmap = nullptr;
    // Edges whose two faces turn by less than this are flat: contacts never catch on them.
    float convexEdgeThreshold = 0.001f;

    bool IsValid(std::string* why = nullptr) const;
};

struct KitConvexMeshDesc : KitSimpleMeshDesc
{
    bool IsValid(std::string* why = nullptr) const;
};

// Cooks the mesh into the stream, after the stream's write position. False, with nothing written,
// for a descriptor the kit refuses, a triangle naming a vertex the mesh does not have or a point
// that is not finite.
bool KitCookTriangleMesh(const KitTriangleMeshDesc& desc, KitStream& stream, std::string* why = nullptr);
bool KitCookConvexMesh(const KitConvexMeshDesc& desc, KitStream& stream, std::string* why = nullptr);

// What cooked data holds: the descriptor's settings, the points and the triangles as the kit keeps
// them (their winding already reversed under kKitMeshFlipNormals).
struct KitCookedMesh
{
    bool convex = false;
    uint32_t flags = 0;
    uint32_t pointStrideBytes = 0;
    uint32_t triangleStrideBytes = 0;
    uint32_t materialIndexStride = 0;
    uint32_t heightFieldVerticalAxis = kKitNotHeightField;
    float heightFieldVerticalExtent = 0.0f;
    float convexEdgeThreshold = 0.0f;
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
};

// Reads one cooked mesh from the stream's read position. False, with `why` saying what is wrong,
// for data that is short, damaged or not a cooked mesh; nothing it reads is trusted before it is
// checked, and what it allocates never exceeds what the stream really holds.
bool KitReadCookedMesh(KitStream& stream, KitCookedMesh& mesh, std::string* why = nullptr);

// A cooked mesh the SDK created. The shapes made from it keep it alive: the SDK refuses to
// release a mesh while a shape uses it.
class KitMesh
{
public:
    KitSDK& GetSDK() const { return *m_SDK; }
    bool IsConvex() const { return m_Data.convex; }
    uint32_t GetFlags() const { return m_Data.flags; }
    float GetConvexEdgeThreshold() const { return m_Data.convexEdgeThreshold; }
    const std::vector<Vector3f>& GetPoints() const { return m_Data.points; }
    // Three indices a triangle, in the winding the kit collides with.
    const std::vector<uint32_t>& GetTriangles() const { return m_Data.triangles; }
    uint32_t GetTriangleCount() const { return uint32_t(m_Data.triangles.size() / 3); }
    // The box around the points, in the mesh's own frame.
    const Vector3f& GetBoundsMin() const { return m_BoundsMin; }
    const Vector3f& GetBoundsMax() const { return m_BoundsMax; }
    int GetReferenceCount() const { return m_References; }

    // Where on the face the point (in the mesh's frame) lies: it is (1 - u - v) times the face's
    // first corner plus u times its second plus v times its third, counted in the winding the
    // mesh was handed over in. False for a face the mesh does not have.
    bool GetBarycentric(uint32_t face, const Vector3f& point, float& u, float& v) const;

protected:
    KitMesh(KitSDK& sdk, KitCookedMesh& data);
    virtual ~KitMesh() {}

private:
    friend class KitSDK;
    friend class KitShape;

    KitSDK* m_SDK;
    KitCookedMesh m_Data;
    Vector3f m_BoundsMin, m_BoundsMax;
    int m_References;
};

class KitTriangleMesh : public KitMesh
{
protected:
    KitTriangleMesh(KitSDK& sdk, KitCookedMesh& data) : KitMesh(sdk, data) {}
};

class KitConvexMesh : public KitMesh
{
protected:
    KitConvexMesh(KitSDK& sdk, KitCookedMesh& data) : KitMesh(sdk, data) {}
};

// The mesh a shape descriptor names, of either kind; null for other shapes.
const KitMesh* KitShapeMesh(const KitShapeDesc& desc);
