#pragma once
// The built-in primitive shapes, generated: a cube, a sphere, a capsule, a cylinder and a
// plane, with normals and texture coordinates, triangles wound so that their faces look out.
#include <string>

class Mesh;

enum PrimitiveMeshShape
{
    kCubeShape,
    kSphereShape,
    kCapsuleShape,
    kCylinderShape,
    kPlaneShape,
};

// A new live mesh of the shape, named so: the cube is 1 unit on each side, the sphere 1 across,
// the capsule and the cylinder 1 across and 2 high along y, the plane 10 by 10 units in xz
// facing up; all centred on the origin.
Mesh* NewPrimitiveMesh(PrimitiveMeshShape shape, const std::string& name);

// A tube along +y from the origin, `length` long and `radius` thick, with normals and texture
// coordinates, skinned by `boneCount` bones spaced evenly along it (bone i's rest place is
// y = i * length / boneCount, unturned). Each vertex weighs its two nearest bones, blended across
// a short stretch around each joint; the mesh stores `bindPoseCount` bind poses (the inverse rest
// places of the first bones, identity beyond boneCount), so a count other than boneCount makes a
// mesh whose poses and bones disagree.
Mesh* NewSkinnedTubeMesh(const std::string& name, int boneCount, int bindPoseCount, float length = 2.0f, float radius = 0.25f,
    int rings = 16, int segments = 12);
