#pragma once
// Meshes for the mesh tests and the fuzz target, made through the mesh's own setters, and the
// stored layout of version 1 (triangles per level of detail) for the converting reader.
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/TypeTree.h"

#include <string>
#include <vector>

namespace MeshTest
{
// A live, empty mesh with a name.
Mesh* NewMesh(const std::string& name);

// A unit quad in the xy plane facing -z, 4 vertices with every channel set (normals, tangents,
// two UV sets, colours, two-bone weights over two bind poses), submesh 0 a list of its two
// triangles, submesh 1 a strip over the same corners, and collision triangles rebuilt.
Mesh* NewFilledMesh(const std::string& name);

// A grid of w x h quads in the xz plane, two triangles each, as one list submesh.
Mesh* NewGridMesh(const std::string& name, int w, int h);

// One level of detail's entry: a list of faces, or a strip when the faces are empty.
struct OldEntry
{
    std::vector<UInt16> faces;
    std::vector<UInt16> strips;
};

// An object stream of version 1 over the given vertices with the given levels of detail, and
// the tree it was stored with (root type "Mesh", version 1).
struct OldLayout
{
    TypeTree tree;
    std::vector<UInt8> bytes;
};
OldLayout MakeOldLayout(const std::string& name, const std::vector<Vector3f>& vertices, const std::vector<std::vector<OldEntry>>& levels);
}
