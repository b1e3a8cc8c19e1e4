#pragma once
// The geometry asset: per-vertex channels, skinning data, submeshes packed into one index
// buffer, local bounds and collision triangles. Every setter validates its input and keeps the
// arrays consistent; the components that use the mesh hear about every change.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Mesh/TriStripper.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

// What draws a mesh for one frame without being a component of its object (the camera's
// intermediate renderers): told when the mesh goes away or its bounds change.
class MeshIntermediateUser
{
public:
    virtual void OnMeshDeleted() = 0;
    virtual void OnMeshBoundsChanged() = 0;

protected:
    ~MeshIntermediateUser() = default;
};

class Mesh;
class MessageIdentifier;
class VBO;
struct VertexBufferData;

// One submesh's range of the shared index buffer.
struct SubMesh
{
    UInt32 firstByte = 0;
    UInt32 indexCount = 0;
    // Non-zero: the range is one triangle strip (the setters store 2); zero: a triangle list.
    UInt32 isTriStrip = 0;
    UInt32 triangleCount = 0;

    DECLARE_SERIALIZE(SubMesh)
};

// A vertex's weights for up to four bones.
struct BoneInfluence
{
    float weight[4] = {0, 0, 0, 0};
    SInt32 boneIndex[4] = {0, 0, 0, 0};

    DECLARE_SERIALIZE(BoneInfluence)
};

// The two strongest weights of a vertex, scaled to add up to 1.
struct BoneInfluence2
{
    float weight[2];
    SInt32 boneIndex[2];
};

// Normal and tangent share one record, so both vertex channels read from one array.
struct Tangent
{
    Vector3f normal;
    Vector3f tangent;
    float handedness;

    Tangent() : normal(0, 1, 0), tangent(1, 0, 0), handedness(1) {}
    Tangent(const Vector3f& n, const Vector3f& t, float h) : normal(n), tangent(t), handedness(h) {}

    DECLARE_SERIALIZE(Tangent)
};

static_assert(sizeof(SubMesh) == 16 && sizeof(BoneInfluence) == 32 && sizeof(Tangent) == 28,
    "the mesh's records are stored and uploaded byte for byte");

// The records' stored fields.

template <class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(firstByte, "firstByte", "UInt32");
    transfer.TransferWithTypeString(indexCount, "indexCount", "UInt32");
    transfer.TransferWithTypeString(isTriStrip, "isTriStrip", "UInt32");
    transfer.TransferWithTypeString(triangleCount, "triangleCount", "UInt32");
}

template <class TransferFunction>
void BoneInfluence::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(weight[0], "weight[0]");
    transfer.Transfer(weight[1], "weight[1]");
    transfer.Transfer(weight[2], "weight[2]");
    transfer.Transfer(weight[3], "weight[3]");
    transfer.Transfer(boneIndex[0], "boneIndex[0]");
    transfer.Transfer(boneIndex[1], "boneIndex[1]");
    transfer.Transfer(boneIndex[2], "boneIndex[2]");
    transfer.Transfer(boneIndex[3], "boneIndex[3]");
}

template <class TransferFunction>
void Tangent::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    transfer.Transfer(handedness, "handedness");
}

// What the physics layer keeps for a mesh (its cooked collision meshes); only that layer knows
// what is inside. The mesh owns it and lets it go after its users have heard of its deletion.
class MeshPhysicsData
{
public:
    virtual ~MeshPhysicsData() {}
};

// The physics layer's part in loading a mesh, which that layer installs; by default a mesh cooks
// nothing while it loads.
struct MeshPhysicsHooks
{
    // The loading thread's half: cooks into memory, touching nothing shared.
    void (*awakeFromLoadThreaded)(Mesh& mesh);
    // The main thread's half, after the mesh has checked its stored data.
    void (*awakeFromLoad)(Mesh& mesh, AwakeFromLoadMode mode);
};
// Null puts the default back.
void SetMeshPhysicsHooks(const MeshPhysicsHooks* hooks);

// Arrays of the mesh, tagged as geometry memory.
template <class T>
using MeshArray = std::vector<T, Allocator<T, AllocId::Geometry>>;

class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Flags of SetTrianglesComplex.
    enum
    {
        kIndices16Bit = 1,
        kIndicesStrip = 2,
        kRebuildCollision = 4,
    };
    // Bits of m_MeshUsageFlags.
    enum
    {
        kBuildConvexCollisionMesh = 2,
        kBuildTriangleCollisionMesh = 4,
    };
    enum IntermediateNotify
    {
        kIntermediateDeleted = 0,
        kIntermediateBoundsChanged = 1,
    };
    // Indices are drawn as 16-bit values, so a mesh has fewer vertices than this.
    static const unsigned kVertexLimit = 0x10000;

    explicit Mesh(ObjectCreationMode mode);
    ~Mesh() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    // A position that is no finite number refuses the whole mesh.
    bool ChecksStoredArrayWhenAwoken(const std::string& array) const override { return array == "m_Vertices"; }

    // Users.
    // The components that hear "OnDidModifyMesh", "OnDidModifyMeshBounds" and
    // "OnDidModifyMeshDelete" link their own node here and unlink it themselves.
    void AddObjectUser(ListNode_<Object>& node) { m_ObjectUsers.push_back(node); }
    void AddIntermediateUser(ListNode_<MeshIntermediateUser>& node) { m_IntermediateUsers.push_back(node); }
    // Delivers the message to every object user; a receiver may unlink its own node.
    void NotifyObjectUsers(const MessageIdentifier& message);
    void NotifyIntermediateUsers(IntermediateNotify notify);
    // Raises the upload flags (never lowers them) and tells the users.
    void SetChannelsDirty(bool vertices, bool indices);

    // Bounds.
    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& bounds);
    void RecalculateBounds();

    // Per-vertex setters: false, with a logged message and nothing changed, when the count does
    // not fit; an empty input clears the channel without telling anyone.
    bool SetVertices(const Vector3f* vertices, unsigned count);
    bool SetNormals(const Vector3f* normals, int count);
    // Four floats a vertex: the tangent, then its handedness.
    bool SetTangents(const float* tangents, int count);
    bool SetUV(const Vector2f* uv, int count);
    bool SetUV1(const Vector2f* uv, int count);
    bool SetColors(const ColorRGBAf* colors, int count);
    bool SetBoneWeights(const BoneInfluence* weights, int count);
    void SetBindposes(const Matrix4x4f* poses, int count);

    // Submeshes and triangles.
    int GetSubMeshCount() const { return int(m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(int index) const { return m_SubMeshes[size_t(index)]; }
    void SetSubMeshCount(int count);
    bool SetTrianglesComplex(const void* indices, unsigned count, unsigned submesh, int flags);
    bool SetTriangles(const UInt16* indices, unsigned count, unsigned submesh, bool strip);
    bool SetTriangles(const UInt32* indices, unsigned count, unsigned submesh, bool strip);
    // The submesh's triangles as a list (strips unrolled), appended to out.
    void AppendTriangles(IndexList& out, unsigned submesh) const;
    void GetTriangles(IndexList& out, unsigned submesh) const;
    // Every submesh's triangles in submesh order.
    void GetTriangles(IndexList& out) const;
    // The stored strip of a strip submesh.
    void GetStrips(IndexList& out, unsigned submesh) const;
    // The three vertex indices of a triangle counted over all submeshes.
    bool ExtractTriangle(UInt32 triangle, UInt32 out[3]) const;
    // True when every index is below vertexCount: the given ones, or with indices null the
    // whole stored buffer.
    bool ValidateVertexCount(unsigned vertexCount, const void* indices, unsigned count, int flags) const;
    void RebuildCollisionTriangles();
    unsigned GetTotalndexCount() const { return unsigned(m_IndexBuffer.size() / GetIndexWidth()); }
    // The submesh's first index as 16-bit values; null for a submesh that does not exist.
    const UInt16* GetSubMeshBuffer16(int submesh) const;
    // Reverses the bytes of every stored index, for data of the other byte order.
    void ByteSwapIndices();

    // Whole-mesh operations.
    void Clear();
    void RecalculateNormals();
    // Turns every triangle-list submesh into one strip where it can.
    void Optimize();
    // The mesh the owner may change: the owner's own copy of mesh, made on first request.
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);

    // Checks what a read stored against the setters' invariants; false with the first problem
    // found described in problem.
    bool IsDataValid(std::string& problem) const;

    // Vertex-buffer feed. Channel masks have one bit per shader channel: vertex 1, normal 2,
    // colour 4, uv 8, uv1 16, tangent 32.
    // Describes the asked-for channels of the mesh; missing receives those it cannot supply.
    // Asking for colours on a mesh without them gives it white colours, which stay.
    void GetVertexBufferData(VertexBufferData& data, UInt32 channels, UInt32& missing);
    // The mesh's own buffer, made on first use, with at least the asked-for channels uploaded
    // and only what changed uploaded again; null when the mesh has no indices.
    VBO* GetSharedVBO(UInt32 channels, UInt32& missing);
    // Uploads the asked-for channels and the indices into another buffer; false without indices.
    bool CopyToVBO(UInt32 channels, UInt32& missing, VBO& vbo);
    UInt32 GetChannelsInVBO() const { return m_ChannelsInVBO; }

    // The weights of every vertex for 4, 2 or (any other value) 1 bone: BoneInfluence,
    // BoneInfluence2 or one bone index per vertex; null without weights.
    const void* GetSkinInfluence(int bonesPerVertex);

    // Readers.
    unsigned GetVertexCount() const { return unsigned(m_Vertices.size()); }
    const MeshArray<Vector3f>& GetVertices() const { return m_Vertices; }
    const MeshArray<Tangent>& GetTangentSpace() const { return m_TangentSpace; }
    const MeshArray<Vector2f>& GetUV() const { return m_UV; }
    const MeshArray<Vector2f>& GetUV1() const { return m_UV1; }
    const MeshArray<ColorRGBA32>& GetColors() const { return m_Colors; }
    const MeshArray<BoneInfluence>& GetBoneWeights() const { return m_Skin; }
    const MeshArray<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    const MeshArray<UInt8>& GetIndexBuffer() const { return m_IndexBuffer; }
    const MeshArray<UInt32>& GetCollisionTriangles() const { return m_CollisionTriangles; }
    int GetCollisionVertexCount() const { return m_CollisionVertexCount; }
    bool GetUse16BitIndices() const { return m_Use16BitIndices != 0; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    int GetInstanceOwner() const { return m_InstanceOwner; }
    bool GetVerticesDirty() const { return m_VerticesDirty; }
    bool GetIndicesDirty() const { return m_IndicesDirty; }

    // The physics layer's data for the mesh; null until that layer makes some.
    MeshPhysicsData* GetPhysicsData() const { return m_PhysicsData; }
    // Takes the data; what the mesh held before goes.
    void SetPhysicsData(MeshPhysicsData* data);

private:
    friend void CopyMesh(const Mesh& source, const Matrix4x4f& matrix, Mesh& destination);
    template <class TransferFunction>
    friend void TransferMeshData(Mesh& mesh, TransferFunction& transfer);
    friend struct DeprecatedMeshLoader;

    // What a per-vertex setter does with its input: empty input clears the channel, another
    // count than the vertices' is refused with the channel's message.
    enum ChannelInput
    {
        kClearChannel,
        kRefuseChannel,
        kSetChannel,
    };
    ChannelInput CheckChannelInput(const void* input, int count, const char* channel) const;
    unsigned GetIndexWidth() const { return m_Use16BitIndices != 0 ? 2 : 4; }
    UInt32 GetStoredIndex(size_t byteOffset) const;
    void NarrowIndexBufferTo16Bit();
    void EmptyRefusedMesh();

    SInt32 m_Use16BitIndices;
    SInt32 m_MeshUsageFlags;
    MeshArray<UInt8> m_IndexBuffer;
    MeshArray<SubMesh> m_SubMeshes;
    MeshArray<Matrix4x4f> m_BindPose;
    MeshArray<Vector3f> m_Vertices;
    MeshArray<BoneInfluence> m_Skin;
    MeshArray<BoneInfluence2> m_CachedInfluence2;
    MeshArray<SInt32> m_CachedInfluence1;
    MeshArray<Vector2f> m_UV;
    MeshArray<Vector2f> m_UV1;
    MeshArray<ColorRGBA32> m_Colors;
    MeshArray<Tangent> m_TangentSpace;
    AABB m_LocalAABB;
    SInt32 m_CollisionVertexCount;
    MeshArray<UInt32> m_CollisionTriangles;
    List<Object> m_ObjectUsers;
    List<MeshIntermediateUser> m_IntermediateUsers;
    SInt32 m_InstanceOwner;
    VBO* m_VBO;
    UInt32 m_ChannelsInVBO;
    UInt32 m_MissingChannelsInVBO;
    bool m_VerticesDirty;
    bool m_IndicesDirty;
    MeshPhysicsData* m_PhysicsData;
};

// destination becomes source with its positions transformed by matrix and its normals and
// tangents by the matrix's inverse transpose (used to bake a scale into a private copy).
void CopyMesh(const Mesh& source, const Matrix4x4f& matrix, Mesh& destination);

// The records are stored byte for byte as they lie in memory.
#define MESH_PLAIN_RECORD_TRAITS(TYPE)                                                      \
    template <>                                                                             \
    class SerializeTraits<TYPE> : public SerializeTraitsBase<TYPE>                          \
    {                                                                                       \
    public:                                                                                 \
        static const char* GetTypeString(void*) { return TYPE::GetTypeString(); }          \
        static bool AllowTransferOptimization() { return true; }                           \
        static bool MightContainPPtr() { return false; }                                   \
        template <class TransferFunction>                                                   \
        static void Transfer(TYPE& data, TransferFunction& transfer) { data.Transfer(transfer); } \
    };
MESH_PLAIN_RECORD_TRAITS(SubMesh)
MESH_PLAIN_RECORD_TRAITS(BoneInfluence)
MESH_PLAIN_RECORD_TRAITS(Tangent)
#undef MESH_PLAIN_RECORD_TRAITS

// Collision triangles are stored as an array of "UInt32" elements, while this platform's
// 32-bit unsigned type is named "unsigned int" elsewhere.
template <>
class SerializeTraits<MeshArray<UInt32>> : public SerializeTraitsBase<MeshArray<UInt32>>
{
public:
    typedef MeshArray<UInt32> Vector;
    typedef UInt32 value_type;
    static const char* GetTypeString(void*) { return "vector"; }
    static bool MightContainPPtr() { return false; }
    template <class TransferFunction>
    static void Transfer(Vector& data, TransferFunction& transfer);
    static void ResizeSTLStyleArray(Vector& data, SInt32 count) { resize_trimmed(data, (size_t)count); }
};
