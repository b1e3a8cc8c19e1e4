#include "Runtime/Dynamics/PhysicsKit/BulletMeshes.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <btBulletCollisionCommon.h>

#include <array>
#include <set>
#include <utility>

namespace
{
// Hulls keep this much of the library's rounding around them: less makes its contact search
// fragile, and a centimetre is below what a phone game shows.
const float kHullMargin = 0.01f;

class BulletTriangleMesh : public KitTriangleMesh
{
public:
    BulletTriangleMesh(KitSDK& sdk, KitCookedMesh& data) : KitTriangleMesh(sdk, data), m_Tree(nullptr)
    {
        for (const Vector3f& p : GetPoints())
        {
            m_Points.push_back(p.x);
            m_Points.push_back(p.y);
            m_Points.push_back(p.z);
        }
        // A face given twice (a lone triangle is handed over as two) would make every one of its
        // edges an edge between two flat faces; the library keeps the first.
        std::set<std::array<uint32_t, 3>> seen;
        const std::vector<uint32_t>& triangles = GetTriangles();
        for (uint32_t face = 0; face < GetTriangleCount(); ++face)
        {
            const std::array<uint32_t, 3> corners = {triangles[face * 3], triangles[face * 3 + 1], triangles[face * 3 + 2]};
            if (!seen.insert(corners).second)
                continue;
            for (uint32_t index : corners)
                m_Indices.push_back(int(index));
            m_Faces.push_back(face);
        }
        btIndexedMesh part;
        part.m_numTriangles = int(m_Faces.size());
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = int(GetPoints().size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Points.data());
        part.m_vertexStride = 3 * sizeof(float);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        m_Array.addIndexedMesh(part, PHY_INTEGER);
        const Vector3f& min = GetBoundsMin();
        const Vector3f& max = GetBoundsMax();
        m_Array.setPremadeAabb(btVector3(min.x, min.y, min.z), btVector3(max.x, max.y, max.z));
        m_Tree = new btBvhTriangleMeshShape(&m_Array, true, true);
        if (GetConvexEdgeThreshold() > 0.0f)
            m_EdgeInfo.m_planarEpsilon = GetConvexEdgeThreshold();
        btGenerateInternalEdgeInfo(m_Tree, &m_EdgeInfo);
    }

    ~BulletTriangleMesh() override { delete m_Tree; }

    // A shape of its own over the mesh's tree and edge information.
    btCollisionShape* MakeShape()
    {
        btBvhTriangleMeshShape* shape = new btBvhTriangleMeshShape(&m_Array, true, false);
        shape->setOptimizedBvh(m_Tree->getOptimizedBvh());
        shape->setTriangleInfoMap(&m_EdgeInfo);
        return shape;
    }

    uint32_t Face(int triangle) const { return triangle >= 0 && size_t(triangle) < m_Faces.size() ? m_Faces[size_t(triangle)] : 0; }

private:
    std::vector<float> m_Points;
    std::vector<int> m_Indices;
    std::vector<uint32_t> m_Faces;
    btTriangleIndexVertexArray m_Array;
    btBvhTriangleMeshShape* m_Tree;
    btTriangleInfoMap m_EdgeInfo;
};

class BulletConvexMesh : public KitConvexMesh
{
public:
    BulletConvexMesh(KitSDK& sdk, KitCookedMesh& data) : KitConvexMesh(sdk, data), m_Hull(new btConvexHullShape())
    {
        for (const Vector3f& p : GetPoints())
            m_Hull->addPoint(btVector3(p.x, p.y, p.z), false);
        m_Hull->recalcLocalAabb();
        // Only the hull's corners stay; points that all lie on one spot or one line keep them all.
        m_Hull->optimizeConvexHull();
        if (m_Hull->getNumPoints() == 0)
        {
            for (const Vector3f& p : GetPoints())
                m_Hull->addPoint(btVector3(p.x, p.y, p.z), false);
            m_Hull->recalcLocalAabb();
        }
        m_Hull->setMargin(kHullMargin);
        m_Hull->initializePolyhedralFeatures();
    }

    ~BulletConvexMesh() override { delete m_Hull; }

    btCollisionShape* MakeShape()
    {
        btConvexHullShape* shape = new btConvexHullShape(reinterpret_cast<const btScalar*>(m_Hull->getUnscaledPoints()), m_Hull->getNumPoints(), sizeof(btVector3));
        shape->setMargin(kHullMargin);
        if (const btConvexPolyhedron* faces = m_Hull->getConvexPolyhedron())
            shape->setPolyhedralFeatures(*const_cast<btConvexPolyhedron*>(faces));
        return shape;
    }

private:
    btConvexHullShape* m_Hull;
};

// The library's edge adjustment reads the mesh as the contact's second object.
void SwapSides(btManifoldPoint& point)
{
    std::swap(point.m_localPointA, point.m_localPointB);
    std::swap(point.m_positionWorldOnA, point.m_positionWorldOnB);
    point.m_normalWorldOnB = -point.m_normalWorldOnB;
}
}

KitTriangleMesh* NewBulletTriangleMesh(KitSDK& sdk, KitCookedMesh& data) { return new BulletTriangleMesh(sdk, data); }

KitConvexMesh* NewBulletConvexMesh(KitSDK& sdk, KitCookedMesh& data) { return new BulletConvexMesh(sdk, data); }

btCollisionShape* MakeBulletMeshShape(const KitShapeDesc& desc)
{
    if (desc.type == kKitShapeMesh && desc.triangleMesh != nullptr)
        return static_cast<BulletTriangleMesh*>(desc.triangleMesh)->MakeShape();
    if (desc.type == kKitShapeConvex && desc.convexMesh != nullptr)
        return static_cast<BulletConvexMesh*>(desc.convexMesh)->MakeShape();
    return nullptr;
}

uint32_t BulletMeshFace(const KitMesh& mesh, int triangleIndex)
{
    return mesh.IsConvex() ? 0 : static_cast<const BulletTriangleMesh&>(mesh).Face(triangleIndex);
}

void AdjustBulletMeshContact(btManifoldPoint& point, const btCollisionObjectWrapper* meshTriangle, const btCollisionObjectWrapper* other, int part, int index,
    bool meshFirst, bool smoothSpheres)
{
    // Only a mesh that is its object's whole shape carries the edge information the library finds.
    if (meshTriangle->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE
        || meshTriangle->getCollisionObject()->getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE)
        return;
    if (meshFirst)
        SwapSides(point);
    btAdjustInternalEdgeContacts(point, meshTriangle, other, part, index);
    if (smoothSpheres && other->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
    {
        // A sphere meets the face's plane straight below its centre: a point found on an edge
        // ahead of it would move into the mesh as the sphere rolls and throw it up.
        const btSphereShape* sphere = static_cast<const btSphereShape*>(other->getCollisionShape());
        const btTriangleShape* triangle = static_cast<const btTriangleShape*>(meshTriangle->getCollisionShape());
        const btTransform& meshPose = meshTriangle->getWorldTransform();
        const btVector3 centre = other->getWorldTransform().getOrigin();
        const btVector3 normal = point.m_normalWorldOnB;
        const btScalar distance = (centre - meshPose * triangle->m_vertices1[0]).dot(normal) - sphere->getRadius();
        point.m_positionWorldOnA = centre - normal * sphere->getRadius();
        point.m_positionWorldOnB = point.m_positionWorldOnA - normal * distance;
        point.m_localPointA = other->getWorldTransform().invXform(point.m_positionWorldOnA);
        point.m_localPointB = meshPose.invXform(point.m_positionWorldOnB);
        point.m_distance1 = distance;
    }
    if (meshFirst)
        SwapSides(point);
}
