#pragma once
// The Bullet back end's collision meshes: a triangle mesh is a bounding-volume tree over the
// layer's own copies of the points and triangles, with the edge information that keeps contacts
// from catching on the edges between its faces; a convex mesh is the hull around its points. Each
// shape made from a mesh gets a library shape of its own that shares the mesh's tree or hull.
#include "Runtime/Dynamics/PhysicsKit/KitMeshes.h"

class btCollisionShape;
struct btCollisionObjectWrapper;
class btManifoldPoint;

KitTriangleMesh* NewBulletTriangleMesh(KitSDK& sdk, KitCookedMesh& data);
KitConvexMesh* NewBulletConvexMesh(KitSDK& sdk, KitCookedMesh& data);

// The library shape for a convex or triangle-mesh shape descriptor; null for other shapes.
btCollisionShape* MakeBulletMeshShape(const KitShapeDesc& desc);
// The kit mesh face a library triangle index of the mesh's tree stands for.
uint32_t BulletMeshFace(const KitMesh& mesh, int triangleIndex);
// Points a contact on a triangle mesh along the face it lies on when the library would have it
// catch on an edge between two faces; the wrapper is the one of the mesh's triangle, the first of
// the contact's two objects or the second. With smooth spheres, a sphere's contact moves straight
// below its centre, so that it rolls over the mesh as over a smooth surface.
void AdjustBulletMeshContact(btManifoldPoint& point, const btCollisionObjectWrapper* meshTriangle, const btCollisionObjectWrapper* other, int part, int index,
    bool meshFirst, bool smoothSpheres);
