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
