#pragma once
// Meshes for the mesh tests and the fuzz target, made through the mesh's own setters, and the
// stored layout of version 1 (triangles per level of detail) for the converting reader.
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MeshTest
{
// A live, empty mesh with a name.
Mesh* NewMesh(const std::string& name);
// Records the mesh messages that the mesh's users hear (the mesh renderer, the skinned renderer and
// the mesh collider, where the program holds them), by receiver and name, in RecordedCalls.
void RegisterMeshRecorders();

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

// The stored fields of version 2 as plain arrays, so that tests can store what no setter would
// make (damaged files). Its stream must equal the mesh's own: a test pins that.
struct StoredMesh
{
    std::string m_Name;
    SInt32 m_Use16BitIndices = 1;
    std::vector<UInt8> m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    std::vector<Vector3f> m_Vertices;
    std::vector<BoneInfluence> m_Skin;
    std::vector<Matrix4x4f> m_BindPose;
    std::vector<Vector2f> m_UV;
    std::vector<Vector2f> m_UV1;
    std::vector<Tangent> m_TangentSpace;
    AABB m_LocalAABB;
    std::vector<ColorRGBA32> m_Colors;
    std::vector<UInt32> m_CollisionTriangles;
    SInt32 m_CollisionVertexCount = 0;
    SInt32 m_MeshUsageFlags = 0;

    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The fields of a live mesh.
    static StoredMesh Of(const Mesh& mesh);
    // 16-bit indices into the index buffer.
    void SetIndices16(const std::vector<UInt16>& indices);
    // The native stream, or the stream a machine of the other byte order writes (indices
    // swapped by their width).
    std::vector<UInt8> Bytes(bool otherByteOrder = false);
};

// A mesh read from the stream and awake, as a load leaves it.
Mesh* LoadStored(const std::string& name, StoredMesh& stored, bool otherByteOrder = false);

// Brings up the classes and messages; the objects a test keeps are destroyed after it.
class MeshFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    std::vector<Object*> m_Objects;
};
}
