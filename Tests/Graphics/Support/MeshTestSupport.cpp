/*
 * Makes meshes for the tests in two ways: live ones through the mesh's setters, and plain structs
 * whose fields are written out as streams. StoredMesh copies a live mesh's fields, lets a test
 * alter them, and turns them into bytes that LoadStored reads back into a new mesh. MakeOldLayout
 * does the writing half for the version-1 layout and returns the tree with the bytes, as the
 * converting reader needs both. The order of the TRANSFER lines is the order of the stream, so it
 * is part of the format.
 */
#include "Tests/Graphics/Support/MeshTestSupport.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Graphics/Mesh/MeshDeprecated.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <algorithm>
#include <cstring>

namespace MeshTest
{
// The test below looks at the handlers already registered, so the message handlers must be built
// before this is called, or no recorder goes in.
void RegisterMeshRecorders()
{
    for (int classID : {ClassID(MeshRenderer), ClassID(SkinnedMeshRenderer), ClassID(MeshCollider)})
    {
        for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyBounds, &kDidDeleteMesh})
        {
            // Only the messages each class handles are recorded, as its own handlers would be.
            if (Halvo::GameObject::GetMessageHandler().HasMessageCallback(classID, message->messageID))
                Halvo::GameObject::RegisterMessageHandler(classID, *message, &RecordMessage, nullptr);
        }
    }
}

// The caller owns the mesh and ends it with DestroyObject, or hands it to MeshFixture::Keep.
Mesh* NewMesh(const std::string& name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->SetName(name);
    return mesh;
}

Mesh* NewFilledMesh(const std::string& name)
{
    Mesh* mesh = NewMesh(name);
    const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    const Vector3f normals[] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    // Four floats per vertex: the direction along x, then a sign, which is -1 for the last two
    // vertices so that both signs occur.
    const float tangents[] = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, -1, 1, 0, 0, -1};
    const Vector2f uv[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
    const Vector2f uv1[] = {Vector2f(0.5f, 0), Vector2f(1, 0.5f), Vector2f(0, 0.5f), Vector2f(0.5f, 1)};
    const ColorRGBAf colors[] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 1, 0.5f)};
    BoneInfluence weights[4];
    for (int i = 0; i < 4; ++i)
    {
        // The two weights add up to 1: vertex 0 gets 0.25 and 0.75, vertex 3 gets 1 and 0. The
        // bone order alternates, so vertex 0 names bones 0 and 1, and vertex 1 names 1 and 0.
        weights[i].weight[0] = 0.25f * float(i + 1);
        weights[i].weight[1] = 1.0f - weights[i].weight[0];
        weights[i].boneIndex[0] = i % 2;
        weights[i].boneIndex[1] = 1 - i % 2;
    }
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    poses[1].SetPosition(Vector3f(0, 2, 0));

    mesh->SetVertices(vertices, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetTangents(tangents, 4);
    mesh->SetUV(uv, 4);
    mesh->SetUV1(uv1, 4);
    mesh->SetColors(colors, 4);
    mesh->SetBoneWeights(weights, 4);
    mesh->SetBindposes(poses, 2);
    // Submesh 1 has to exist before the strip is put into it.
    mesh->SetSubMeshCount(2);
    const UInt16 list[] = {0, 2, 1, 1, 2, 3};
    // Every second triangle of a strip is wound the other way, so 0, 2, 1, 3 gives (0, 2, 1) and
    // (1, 2, 3), the same two as the list.
    const UInt16 strip[] = {0, 2, 1, 3};
    mesh->SetTriangles(list, 6, 0, false);
    mesh->SetTriangles(strip, 4, 1, true);
    return mesh;
}

Mesh* NewGridMesh(const std::string& name, int w, int h)
{
    Mesh* mesh = NewMesh(name);
    std::vector<Vector3f> vertices;
    // One more vertex than quads in each direction, x running fastest: 3 x 2 quads make 4 * 3 = 12
    // vertices.
    for (int y = 0; y <= h; ++y)
    {
        for (int x = 0; x <= w; ++x)
            vertices.push_back(Vector3f(float(x), 0, float(y)));
    }
    std::vector<UInt32> indices;
    for (UInt32 y = 0; y < UInt32(h); ++y)
    {
        for (UInt32 x = 0; x < UInt32(w); ++x)
        {
            // The quad's lowest corner; the row above starts w + 1 further on. With w = 3, the
            // quad at x = 1, y = 1 has v = 5 and the triangles 5, 9, 6 and 6, 9, 10.
            const UInt32 v = y * UInt32(w + 1) + x;
            indices.insert(indices.end(), {v, v + UInt32(w) + 1, v + 1, v + 1, v + UInt32(w) + 1, v + UInt32(w) + 2});
        }
    }
    mesh->SetVertices(vertices.data(), unsigned(vertices.size()));
    mesh->SetTriangles(indices.data(), unsigned(indices.size()), 0, false);
    return mesh;
}

namespace
{
// The whole object as version 1 stored it.
struct OldMesh
{
    std::string m_Name;
    SInt32 m_Use16BitIndices = 1;
    // Holds the triangles by level of detail, in the place where StoredMesh has an index buffer
    // and submeshes.
    std::vector<DeprecatedLOD> m_LODData;
    std::vector<Vector3f> m_Vertices;
    std::vector<BoneInfluence> m_Skin;
    std::vector<Matrix4x4f> m_BindPose;
    std::vector<Vector2f> m_UV;
    std::vector<Vector2f> m_UV1;
    std::vector<Tangent> m_TangentSpace;
    AABB m_LocalAABB;
    std::vector<ColorRGBA32> m_Colors;
    std::vector<SInt32> m_CollisionTriangles;
    SInt32 m_CollisionVertexCount = 0;
    SInt32 m_MeshUsageFlags = 0;

    // Becomes the root type of the tree, so the old stream is described as a mesh too.
    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The names and order of these lines shape both the tree and the bytes; changing one would
        // no longer describe version-1 data.
        TRANSFER(m_Name);
        TRANSFER(m_Use16BitIndices);
        TRANSFER(m_LODData);
        TRANSFER(m_Vertices);
        TRANSFER(m_Skin);
        TRANSFER(m_BindPose);
        TRANSFER(m_UV);
        TRANSFER(m_UV1);
        TRANSFER(m_TangentSpace);
        TRANSFER(m_LocalAABB);
        TRANSFER(m_Colors);
        TRANSFER(m_CollisionTriangles);
        TRANSFER(m_CollisionVertexCount);
        TRANSFER(m_MeshUsageFlags);
    }
};
}

OldLayout MakeOldLayout(const std::string& name, const std::vector<Vector3f>& vertices, const std::vector<std::vector<OldEntry>>& levels)
{
    OldMesh old;
    old.m_Name = name;
    old.m_Vertices = vertices;
    for (const std::vector<OldEntry>& level : levels)
    {
        DeprecatedLOD lod;
        for (const OldEntry& entry : level)
        {
            DeprecatedMeshData data;
            // Takes whole faces and drops a remainder: 7 indices make 2 faces. Adding to i, rather
            // than subtracting from the size, keeps an empty list from wrapping around.
            for (size_t i = 0; i + 2 < entry.faces.size(); i += 3)
            {
                Face face;
                face.v1 = entry.faces[i];
                face.v2 = entry.faces[i + 1];
                face.v3 = entry.faces[i + 2];
                data.faces.push_back(face);
            }
            data.strips = entry.strips;
            // Stored counts were never trusted: make this one wrong on purpose.
            data.triangleCount = 1000;
            lod.m_MeshData.push_back(data);
        }
        old.m_LODData.push_back(lod);
    }
    OldLayout layout;
    // Both are made from the same object, so the tree fits the bytes.
    layout.tree = SerializeTest::BuildTree(old);
    layout.bytes = SerializeTest::WriteToBytes(old);
    return layout;
}

// Must list the fields in the order the mesh itself does, as the streams are read by the mesh's
// own readers. The body stands here and not in the header, so other files reach it through Bytes.
template <class TransferFunction>
void StoredMesh::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    TRANSFER(m_Use16BitIndices);
    TRANSFER(m_IndexBuffer);
    TRANSFER(m_SubMeshes);
    TRANSFER(m_Vertices);
    TRANSFER(m_Skin);
    TRANSFER(m_BindPose);
    TRANSFER(m_UV);
    TRANSFER(m_UV1);
    TRANSFER(m_TangentSpace);
    TRANSFER(m_LocalAABB);
    TRANSFER(m_Colors);
    TRANSFER(m_CollisionTriangles);
    TRANSFER(m_CollisionVertexCount);
    TRANSFER(m_MeshUsageFlags);
}

// Copies each array, so the result can be changed freely and stays usable after the mesh is
// destroyed.
StoredMesh StoredMesh::Of(const Mesh& mesh)
{
    StoredMesh stored;
    stored.m_Name = mesh.GetName();
    stored.m_Use16BitIndices = mesh.GetUse16BitIndices() ? 1 : 0;
    stored.m_IndexBuffer.assign(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end());
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
        stored.m_SubMeshes.push_back(mesh.GetSubMesh(i));
    stored.m_Vertices.assign(mesh.GetVertices().begin(), mesh.GetVertices().end());
    stored.m_Skin.assign(mesh.GetBoneWeights().begin(), mesh.GetBoneWeights().end());
    stored.m_BindPose.assign(mesh.GetBindposes().begin(), mesh.GetBindposes().end());
    stored.m_UV.assign(mesh.GetUV().begin(), mesh.GetUV().end());
    stored.m_UV1.assign(mesh.GetUV1().begin(), mesh.GetUV1().end());
    stored.m_TangentSpace.assign(mesh.GetTangentSpace().begin(), mesh.GetTangentSpace().end());
    stored.m_LocalAABB = mesh.GetBounds();
    stored.m_Colors.assign(mesh.GetColors().begin(), mesh.GetColors().end());
    stored.m_CollisionTriangles.assign(mesh.GetCollisionTriangles().begin(), mesh.GetCollisionTriangles().end());
    stored.m_CollisionVertexCount = mesh.GetCollisionVertexCount();
    stored.m_MeshUsageFlags = mesh.GetMeshUsageFlags();
    return stored;
}

// Stores the indices in the machine's byte order, 3 indices as 6 bytes. The index width flag and
// the submesh ranges are left as they are, so the caller sets those to match.
void StoredMesh::SetIndices16(const std::vector<UInt16>& indices)
{
    m_IndexBuffer.resize(indices.size() * 2);
    // An empty vector's data pointer may be null, which memcpy must not be given even for zero
    // bytes.
    if (!indices.empty())
        std::memcpy(m_IndexBuffer.data(), indices.data(), m_IndexBuffer.size());
}

std::vector<UInt8> StoredMesh::Bytes(bool otherByteOrder)
{
    if (!otherByteOrder)
        return SerializeTest::WriteToBytes(*this);
    // The tree shows plain bytes, so the indices are turned over here, by their width.
    StoredMesh swapped = *this;
    const size_t width = m_Use16BitIndices == 0 ? 4 : 2;
    // Works on the copy, so the struct keeps its native indices. A 16-bit index stored as 02 01
    // becomes 01 02; bytes left over after the last whole index stay in place.
    for (size_t i = 0; i + width <= swapped.m_IndexBuffer.size(); i += width)
        std::reverse(swapped.m_IndexBuffer.begin() + long(i), swapped.m_IndexBuffer.begin() + long(i + width));
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(swapped);
    SerializeTest::SwapStreamByTree(SerializeTest::BuildTree(swapped), bytes);
    return bytes;
}

Mesh* LoadStored(const std::string& name, StoredMesh& stored, bool otherByteOrder)
{
    Mesh* mesh = NewMesh(name);
    const std::vector<UInt8> bytes = stored.Bytes(otherByteOrder);
    // The swapped stream needs the reader instantiated for the other byte order, so that reader is
    // driven by hand here.
    if (otherByteOrder)
    {
        MemoryCacherRead cacher(bytes.data(), int(bytes.size()));
        StreamedBinaryRead<true> reader;
        reader.Init(0).InitRead(cacher, 0, int(bytes.size()));
        mesh->VirtualRedirectTransfer(reader);
        reader.GetCache().End();
    }
    else
        ReadObjectFromBytes(*mesh, bytes);
    mesh->AwakeFromLoad(kDidLoadFromDisk);
    return mesh;
}

void MeshFixture::SetUp()
{
    EnsureMessageHandlersBuilt();
}

void MeshFixture::TearDown()
{
    // Destroys what was given to Keep, so a test must not keep an object twice or destroy a kept
    // one itself.
    for (Object* object : m_Objects)
        DestroyObject(object);
    m_Objects.clear();
}
}
