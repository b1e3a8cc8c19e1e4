/*
 * Keeps a mesh as parallel per-vertex arrays plus one byte buffer of 16-bit or 32-bit indices, cut
 * into submeshes that lie back to back. The setters check their input before they change anything,
 * then SetChannelsDirty records what the device copy lacks and tells the users. Stored data does
 * not pass through the setters, so AwakeFromLoad holds it to the same rules and empties a mesh
 * that breaks them. The vertex buffer is made and filled only when GetSharedVBO is asked for it,
 * guided by the dirty flags and by the channels uploaded so far.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/MeshDeprecated.h"
#include "Runtime/Graphics/Mesh/MeshNormals.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_CLASS(Mesh)

namespace
{
const ColorRGBA32 kWhite32(255, 255, 255, 255);

void MeshError(const char* message)
{
    // The file and line logged are those of this helper, so the message text alone has to tell
    // which setter or getter complained.
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogError);
}

// One infinite or NaN component in the centre or the extent is enough to fail; the sign of the
// extent is not looked at.
bool IsFiniteBox(const AABB& box)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z);
}

// Every per-vertex channel stays empty or exactly as long as the vertices.
template <class Array, class T>
void ResizeChannel(Array& array, size_t count, const T& fill)
{
    if (!array.empty())
        array.resize(count, fill);
}

// Grown entries repeat the last record: going from 3 to 5 vertices gives vertices 3 and 4 the
// record of vertex 2. Shrinking just cuts the tail.
template <class Array>
void ResizeChannelRepeatingLast(Array& array, size_t count)
{
    if (!array.empty())
    {
        // Copied out first, so that the fill value does not live in the storage that resize may
        // move.
        const typename Array::value_type last = array.back();
        array.resize(count, last);
    }
}

// The comparison is strict: with 8 vertices index 7 passes and 8 fails. With no vertices every
// index fails, while a count of zero passes without reading the pointer.
template <class Index>
bool IndicesBelow(const Index* indices, size_t count, unsigned vertexCount)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (unsigned(indices[i]) >= vertexCount)
            return false;
    }
    return true;
}

// The transpose of the adjugate: det(m) times the inverse transpose, which exists even for a
// singular matrix and still turns normals the right way for what is left of the space.
Matrix3x3f CofactorMatrix(const Matrix3x3f& m)
{
    // Nothing is divided, so a zero determinant does no harm. A scale of (2, 3, 0) gives the
    // diagonal (0, 0, 6): each normal with a z part ends up along z, square to the plane the mesh
    // was flattened into.
    Matrix3x3f c;
    c.Get(0, 0) = m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1);
    c.Get(0, 1) = -(m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0));
    c.Get(0, 2) = m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0);
    c.Get(1, 0) = -(m.Get(0, 1) * m.Get(2, 2) - m.Get(0, 2) * m.Get(2, 1));
    c.Get(1, 1) = m.Get(0, 0) * m.Get(2, 2) - m.Get(0, 2) * m.Get(2, 0);
    c.Get(1, 2) = -(m.Get(0, 0) * m.Get(2, 1) - m.Get(0, 1) * m.Get(2, 0));
    c.Get(2, 0) = m.Get(0, 1) * m.Get(1, 2) - m.Get(0, 2) * m.Get(1, 1);
    c.Get(2, 1) = -(m.Get(0, 0) * m.Get(1, 2) - m.Get(0, 2) * m.Get(1, 0));
    c.Get(2, 2) = m.Get(0, 0) * m.Get(1, 1) - m.Get(0, 1) * m.Get(1, 0);
    return c;
}
}

template <class TransferFunction>
void SerializeTraits<MeshArray<UInt32>>::Transfer(Vector& data, TransferFunction& transfer)
{
    TransferArrayOfNamedElements(data, transfer, "UInt32");
}

// Must run once the vertices are in place, because SetTrianglesComplex checks each index against
// the vertex count. An entry it refuses leaves its submesh in position but unfilled, so the later
// submeshes keep their numbers.
struct DeprecatedMeshLoader
{
    // Builds the index buffer and submeshes from the first level of detail; the others are
    // dropped. The stored triangle counts are recomputed by the setter.
    static void Load(Mesh& mesh, std::vector<DeprecatedLOD>& levels)
    {
        mesh.m_Use16BitIndices = 1;
        mesh.m_IndexBuffer.clear();
        mesh.m_SubMeshes.clear();
        if (levels.empty())
            return;
        std::vector<DeprecatedMeshData>& entries = levels[0].m_MeshData;
        // All submeshes are made before any is filled, so entry i always has a submesh i to go to.
        mesh.SetSubMeshCount(int(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
        {
            DeprecatedMeshData& entry = entries[i];
            // Faces win over strips when an entry has both. Neither call passes kRebuildCollision,
            // so the collision triangles stay as they were transferred.
            if (!entry.faces.empty())
            {
                std::vector<UInt16> indices;
                indices.reserve(entry.faces.size() * 3);
                for (const Face& face : entry.faces)
                    indices.insert(indices.end(), {face.v1, face.v2, face.v3});
                mesh.SetTrianglesComplex(indices.data(), unsigned(indices.size()), unsigned(i), Mesh::kIndices16Bit);
            }
            else
            {
                mesh.SetTrianglesComplex(entry.strips.data(), unsigned(entry.strips.size()), unsigned(i), Mesh::kIndices16Bit | Mesh::kIndicesStrip);
            }
        }
    }
};

// Construction, life and messages.

Mesh::Mesh(ObjectCreationMode mode)
    : NamedObject(mode)
    , m_Use16BitIndices(1)
    , m_MeshUsageFlags(0)
    , m_SubMeshes(1)
    , m_CollisionVertexCount(0)
    , m_InstanceOwner(0)
    , m_VBO(nullptr)
    , m_ChannelsInVBO(0)
    , m_MissingChannelsInVBO(0)
    , m_VerticesDirty(true)
    , m_IndicesDirty(true)
    , m_PhysicsData(nullptr)
{
}

namespace
{
void CookNothing(Mesh&)
{
}

void MakeNoKitMeshes(Mesh&, AwakeFromLoadMode)
{
}

// The awake methods call through the hooks without testing them, so the default is a set of
// functions that do nothing rather than null pointers.
const MeshPhysicsHooks kNoPhysics = {&CookNothing, &MakeNoKitMeshes};
LayerHook<MeshPhysicsHooks> gMeshPhysicsHooks(kNoPhysics);
}

void SetMeshPhysicsHooks(const MeshPhysicsHooks* hooks)
{
    gMeshPhysicsHooks.Install(hooks);
}

// Takes ownership of data and deletes what was held before; null just drops it. Handing in the
// pointer already held must be a no-op, or the mesh would be left holding deleted data.
void Mesh::SetPhysicsData(MeshPhysicsData* data)
{
    if (data == m_PhysicsData)
        return;
    delete m_PhysicsData;
    m_PhysicsData = data;
}

Mesh::~Mesh()
{
    // Both kinds of user are told first, while the arrays, the cooked data and the vertex buffer
    // still exist for them to let go of.
    NotifyObjectUsers(kDidDeleteMesh);
    NotifyIntermediateUsers(kIntermediateDeleted);
    // The users have let go of the cooked meshes: now they may go.
    SetPhysicsData(nullptr);
    if (m_VBO != nullptr)
    {
        // A buffer that outlived its device (a test that replaced it) is freed all the same.
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        else
            delete m_VBO;
        m_VBO = nullptr;
    }
    m_ObjectUsers.clear();
    m_IntermediateUsers.clear();
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    for (List<Object>::iterator i = m_ObjectUsers.begin(); i != m_ObjectUsers.end();)
    {
        // Taken before the delivery: the receiver may unlink itself.
        ListNode_<Object>& node = *i;
        ++i;
        // Made anew for each receiver, so nothing one of them writes into it reaches the next.
        MessageData data;
        Halvo::SendMessageDirect(*node.GetData(), message, data);
    }
}

void Mesh::NotifyIntermediateUsers(IntermediateNotify notify)
{
    // Other notifications have no callback here and are dropped before the list is walked.
    if (notify != kIntermediateDeleted && notify != kIntermediateBoundsChanged)
        return;
    for (List<MeshIntermediateUser>::iterator i = m_IntermediateUsers.begin(); i != m_IntermediateUsers.end();)
    {
        // The user is fetched and the iterator moved on before the call, because the callback may
        // take the user out of this list.
        MeshIntermediateUser* user = i->GetData();
        ++i;
        if (notify == kIntermediateDeleted)
            user->OnMeshDeleted();
        else
            user->OnMeshBoundsChanged();
    }
}

// The flags only gather here; GetSharedVBO clears them after an upload. Passing false for both
// still marks the object dirty and sends kDidModifyMesh, which SetBoneWeights relies on.
void Mesh::SetChannelsDirty(bool vertices, bool indices)
{
    m_VerticesDirty = m_VerticesDirty || vertices;
    m_IndicesDirty = m_IndicesDirty || indices;
    SetDirty();
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Stored meshes come from files and bundles: nothing reaches a reader or the device
    // before it is known to keep the invariants the setters keep.
    std::string problem;
    // Validation comes before everything else that reads the arrays: narrowing the indices and
    // measuring the bounds both count on its result.
    if (!IsDataValid(problem))
    {
        ErrorStringObject(Format("The mesh '%s' is refused and left empty: %s.", EscapeForLog(GetName()).c_str(), problem.c_str()), this);
        EmptyRefusedMesh();
        // Whatever was cooked from the refused data goes with it.
        SetPhysicsData(nullptr);
    }
    else if (m_Use16BitIndices == 0)
        NarrowIndexBufferTo16Bit();
    // Culling and the scene's tree place a renderer by its mesh's bounds: stored ones that are no
    // box at all are measured anew from the vertices.
    if (!IsFiniteBox(m_LocalAABB))
    {
        ErrorStringObject(Format("The mesh '%s' stores bounds that are not finite; they are measured from its vertices.",
                              EscapeForLog(GetName()).c_str()),
            this);
        RecalculateBounds();
        if (!IsFiniteBox(m_LocalAABB))
            m_LocalAABB = AABB();
    }
    // The caches are rebuilt only when found empty, so after m_Skin has been replaced they must be
    // emptied or the old weights would still be handed out.
    m_CachedInfluence2.clear();
    m_CachedInfluence1.clear();
    // The arrays were replaced under the vertex buffer, which may still point into the old ones.
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    // Called last, so that the hook sees the mesh already checked, narrowed to 16-bit indices and
    // with finite bounds.
    gMeshPhysicsHooks->awakeFromLoad(*this, mode);
}

void Mesh::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    gMeshPhysicsHooks->awakeFromLoadThreaded(*this);
}

// Bounds.

void Mesh::SetBounds(const AABB& bounds)
{
    // The box is no part of the vertex buffer, so neither dirty flag is raised; the users hear of
    // it through their own bounds messages.
    m_LocalAABB = bounds;
    SetDirty();
    NotifyObjectUsers(kDidModifyBounds);
    NotifyIntermediateUsers(kIntermediateBoundsChanged);
}

// Without vertices the result is a default box. For a smallest x of -3e38 and a largest of 3e38
// the plain difference, 6e38, would overflow a float; halving each first gives centre 0 and extent
// 3e38. The box goes through SetBounds, so users are told even when it did not change.
void Mesh::RecalculateBounds()
{
    AABB bounds;
    if (!m_Vertices.empty())
    {
        MinMaxAABB box;
        for (const Vector3f& v : m_Vertices)
            box.Encapsulate(v);
        // Halved first: positions near the float range's ends still give a finite box.
        bounds = AABB(box.m_Min * 0.5f + box.m_Max * 0.5f, box.m_Max * 0.5f - box.m_Min * 0.5f);
    }
    SetBounds(bounds);
}

// Per-vertex setters.

bool Mesh::SetVertices(const Vector3f* vertices, unsigned count)
{
    // With an unchanged count the indices stay in range and the other channels keep their length,
    // so the positions are simply overwritten. The bounds are not measured again.
    if (count == m_Vertices.size())
    {
        // An empty mesh given an empty array gets here too, possibly with a null pointer, which
        // must not reach memcpy.
        if (count != 0)
            std::memcpy(static_cast<void*>(m_Vertices.data()), vertices, sizeof(Vector3f) * count);
        SetChannelsDirty(true, false);
        return true;
    }
    // The limit is 65536 while the message says 65000; scripts have always seen this text.
    if (count >= kVertexLimit)
    {
        MeshError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return false;
    }
    // Null indices make this test the stored ones against the new count. If the highest stored
    // index is 9, a count of 9 is refused and 10 is accepted, so triangles have to be cleared or
    // replaced before the mesh can shrink below them.
    if (!ValidateVertexCount(count, nullptr, 0, m_Use16BitIndices != 0 ? kIndices16Bit : 0))
    {
        MeshError("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.");
        return false;
    }

    // From here on the call cannot be refused, so the other channels may follow the new length.
    // Added vertices get zero texture coordinates, white, and the last vertex's skin weights and
    // tangent record; channels that were empty stay so.
    ResizeChannel(m_UV, count, Vector2f(0, 0));
    ResizeChannel(m_UV1, count, Vector2f(0, 0));
    ResizeChannel(m_Colors, count, kWhite32);
    ResizeChannelRepeatingLast(m_Skin, count);
    ResizeChannelRepeatingLast(m_TangentSpace, count);

    // Has to be read before the assignment below makes the array non-empty.
    const bool wasEmpty = m_Vertices.empty();
    m_Vertices.assign(vertices, vertices + count);
    // Only the first positions set the bounds; later changes leave them to the caller.
    if (wasEmpty)
        RecalculateBounds();
    SetChannelsDirty(true, true);
    return true;
}

// Sorts a channel setter's input into three cases. Null or a zero count means clear, and any other
// count must equal the number of vertices, so a negative one is refused as well. Clear is tested
// first, which lets a channel be emptied whatever the vertex count.
Mesh::ChannelInput Mesh::CheckChannelInput(const void* input, int count, const char* channel) const
{
    if (input == nullptr || count == 0)
        return kClearChannel;
    if (count != int(m_Vertices.size()))
    {
        MeshError(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", channel).c_str());
        return kRefuseChannel;
    }
    return kSetChannel;
}

// Normals share one record per vertex with the tangents, so clearing the normals drops the
// tangents too.
bool Mesh::SetNormals(const Vector3f* normals, int count)
{
    switch (CheckChannelInput(normals, count, "normals"))
    {
    case kClearChannel: m_TangentSpace.clear(); return true;
    case kRefuseChannel: return false;
    case kSetChannel: break;
    }
    // Records already there keep their tangent and handedness, since the loop writes the normal
    // alone.
    m_TangentSpace.resize(m_Vertices.size());
    for (int i = 0; i < count; ++i)
        m_TangentSpace[size_t(i)].normal = normals[i];
    SetChannelsDirty(true, false);
    return true;
}

// The count is in vertices, not floats: each vertex takes four, so vertex 2 is read from floats 8
// to 11, the last being the handedness. The normals in the same records are kept, but clearing the
// tangents clears them as well.
bool Mesh::SetTangents(const float* tangents, int count)
{
    switch (CheckChannelInput(tangents, count, "tangents"))
    {
    case kClearChannel: m_TangentSpace.clear(); return true;
    case kRefuseChannel: return false;
    case kSetChannel: break;
    }
    m_TangentSpace.resize(m_Vertices.size());
    for (int i = 0; i < count; ++i)
    {
        Tangent& record = m_TangentSpace[size_t(i)];
        record.tangent = Vector3f(tangents[i * 4], tangents[i * 4 + 1], tangents[i * 4 + 2]);
        record.handedness = tangents[i * 4 + 3];
    }
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetUV(const Vector2f* uv, int count)
{
    switch (CheckChannelInput(uv, count, "uv"))
    {
    case kClearChannel: m_UV.clear(); return true;
    case kRefuseChannel: return false;
    case kSetChannel: break;
    }
    m_UV.assign(uv, uv + count);
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetUV1(const Vector2f* uv, int count)
{
    switch (CheckChannelInput(uv, count, "uv1"))
    {
    case kClearChannel: m_UV1.clear(); return true;
    case kRefuseChannel: return false;
    case kSetChannel: break;
    }
    m_UV1.assign(uv, uv + count);
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetColors(const ColorRGBAf* colors, int count)
{
    switch (CheckChannelInput(colors, count, "colors"))
    {
    case kClearChannel: m_Colors.clear(); return true;
    case kRefuseChannel: return false;
    case kSetChannel: break;
    }
    // The input holds float colours and the mesh ColorRGBA32, so they are converted one at a time
    // instead of being copied as a block.
    m_Colors.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        m_Colors[size_t(i)].Set(colors[i]);
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetBoneWeights(const BoneInfluence* weights, int count)
{
    switch (CheckChannelInput(weights, count, "boneWeights"))
    {
    case kClearChannel: m_Skin.clear(); return true;
    case kRefuseChannel: return false;
    case kSetChannel: break;
    }
    m_Skin.assign(weights, weights + count);
    // The two-bone and one-bone forms are derived from m_Skin; once empty, they are built again by
    // the next GetSkinInfluence that wants them.
    m_CachedInfluence2.clear();
    m_CachedInfluence1.clear();
    // The vertex data as uploaded does not change, but skinning users must hear of it.
    SetChannelsDirty(false, false);
    return true;
}

// Poses are counted per bone, not per vertex, so there is no length to compare with. The mesh is
// marked dirty, but its users get no message.
void Mesh::SetBindposes(const Matrix4x4f* poses, int count)
{
    if (poses == nullptr || count <= 0)
        m_BindPose.clear();
    else
        m_BindPose.assign(poses, poses + count);
    SetDirty();
}

// Submeshes and triangles.

void Mesh::SetSubMeshCount(int count)
{
    // A negative count from a script would ask for billions of records.
    if (count < 0)
        return;
    const size_t wanted = size_t(count);
    // Zero is handled apart because the other branches would not empty the index buffer.
    if (wanted == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (wanted < m_SubMeshes.size())
    {
        // Submeshes lie back to back, so everything from the start of the first dropped one
        // belongs to dropped ones. With starts at bytes 0, 12 and 24, going down to two submeshes
        // cuts the buffer to 24 bytes.
        m_IndexBuffer.resize(std::min<size_t>(m_SubMeshes[wanted].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize(wanted);
    }
    else
    {
        // New submeshes all start at the end of the buffer, which keeps the back-to-back rule. An
        // unchanged count also comes here, and the resize then does nothing.
        SubMesh appended;
        appended.firstByte = UInt32(m_IndexBuffer.size());
        m_SubMeshes.resize(wanted, appended);
    }
}

// Replaces the indices of one submesh inside the shared buffer: checks the input, makes the range
// the right size, moves the starts of the later submeshes, then writes the indices in the mesh's
// own width, which may differ from the input's. A refused call leaves the mesh as it was.
bool Mesh::SetTrianglesComplex(const void* indices, unsigned count, unsigned submesh, int flags)
{
    if (submesh >= m_SubMeshes.size())
    {
        MeshError("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    const bool strip = (flags & kIndicesStrip) != 0;
    // A strip may have any length; only a list must consist of whole triangles.
    if (!strip && count % 3 != 0)
    {
        MeshError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    // Null must be caught before the call, since ValidateVertexCount takes it as a request to
    // check the stored indices instead. A count of zero needs no pointer and empties the submesh.
    if (count != 0 && (indices == nullptr || !ValidateVertexCount(GetVertexCount(), indices, count, flags)))
    {
        MeshError("Failed setting triangles. Some indices are referencing out of bounds vertices.");
        return false;
    }

    const size_t width = GetIndexWidth();
    SubMesh& target = m_SubMeshes[submesh];
    // Start and old length are clamped to the buffer, so the iterators below stay inside it
    // whatever the record says.
    const size_t first = std::min<size_t>(target.firstByte, m_IndexBuffer.size());
    const size_t oldBytes = std::min<size_t>(size_t(target.indexCount) * width, m_IndexBuffer.size() - first);
    const size_t newBytes = size_t(count) * width;
    // Only the length matters here, as the whole range is overwritten further down. With 16-bit
    // indices, going from 6 to 9 inserts 6 zero bytes, and going from 9 to 6 erases 6; the bytes
    // of later submeshes shift along untouched.
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + first, newBytes - oldBytes, 0);
    else
        m_IndexBuffer.erase(m_IndexBuffer.begin() + first, m_IndexBuffer.begin() + (first + oldBytes - newBytes));

    target.firstByte = UInt32(first);
    target.indexCount = count;
    // The readers in this code only ask whether the value is nonzero.
    target.isTriStrip = strip ? 2 : 0;
    // Each start is worked out from the submesh before it, so the order must be ascending and the
    // target's new count already set. With 9 indices of 2 bytes in submesh 0, submesh 1 starts at
    // byte 18.
    for (size_t i = submesh + 1; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i].firstByte = UInt32(m_SubMeshes[i - 1].firstByte + width * m_SubMeshes[i - 1].indexCount);

    // Taken only now, because the insert or erase above may have moved the storage.
    UInt8* destination = m_IndexBuffer.data() + first;
    const bool input16 = (flags & kIndices16Bit) != 0;
    for (unsigned i = 0; i < count; ++i)
    {
        const UInt32 value = input16 ? static_cast<const UInt16*>(indices)[i] : static_cast<const UInt32*>(indices)[i];
        if (width == 2)
        {
            // Validated below the vertex limit, so nothing is lost.
            const UInt16 narrow = UInt16(value);
            std::memcpy(destination + i * 2, &narrow, 2);
        }
        else
            std::memcpy(destination + i * 4, &value, 4);
    }

    if (strip)
    {
        // Counted from the stored copy, so this has to follow the loop that writes it.
        target.triangleCount = width == 2 ? CountTrianglesInStrip(reinterpret_cast<const UInt16*>(destination), int(count))
                                          : CountTrianglesInStrip(reinterpret_cast<const UInt32*>(destination), int(count));
    }
    else
        target.triangleCount = count / 3;

    // The rebuild reads every submesh back through GetTriangles, so it must wait until the ranges
    // and the indices are both final.
    if ((flags & kRebuildCollision) != 0)
        RebuildCollisionTriangles();
    SetChannelsDirty(false, true);
    return true;
}

bool Mesh::SetTriangles(const UInt16* indices, unsigned count, unsigned submesh, bool strip)
{
    return SetTrianglesComplex(indices, count, submesh, kIndices16Bit | kRebuildCollision | (strip ? kIndicesStrip : 0));
}

bool Mesh::SetTriangles(const UInt32* indices, unsigned count, unsigned submesh, bool strip)
{
    return SetTrianglesComplex(indices, count, submesh, kRebuildCollision | (strip ? kIndicesStrip : 0));
}

// The offset is in bytes, not in indices, and is not checked: callers must first make sure that a
// whole index lies there. The copy through memcpy avoids reading the byte buffer through a pointer
// of another type.
UInt32 Mesh::GetStoredIndex(size_t byteOffset) const
{
    if (m_Use16BitIndices != 0)
    {
        UInt16 value;
        std::memcpy(&value, m_IndexBuffer.data() + byteOffset, 2);
        return value;
    }
    UInt32 value;
    std::memcpy(&value, m_IndexBuffer.data() + byteOffset, 4);
    return value;
}

// Adds one submesh to the list, with strips turned into separate triangles, so callers never need
// to know how it is stored.
void Mesh::AppendTriangles(IndexList& out, unsigned submesh) const
{
    if (submesh >= m_SubMeshes.size())
    {
        MeshError("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& range = m_SubMeshes[submesh];
    const size_t width = GetIndexWidth();
    // Only a mesh read from a damaged file can disagree with its buffer, and it is refused
    // once awake; the readers never step outside the buffer all the same.
    if (range.firstByte > m_IndexBuffer.size() || size_t(range.indexCount) * width > m_IndexBuffer.size() - range.firstByte)
        return;
    // Allocated only after the range has been checked, so its size is bounded by the real buffer
    // and not by a stored count.
    IndexList stored(range.indexCount);
    for (size_t i = 0; i < range.indexCount; ++i)
        stored[i] = GetStoredIndex(range.firstByte + i * width);
    if (range.isTriStrip != 0)
        Destripify(stored.data(), int(stored.size()), &out);
    else
        out.insert(out.end(), stored.begin(), stored.end());
}

void Mesh::GetTriangles(IndexList& out, unsigned submesh) const
{
    out.clear();
    AppendTriangles(out, submesh);
}

// Joins the submeshes in order, so a triangle's number runs on across them; ExtractTriangle and
// the collision triangles use this numbering.
void Mesh::GetTriangles(IndexList& out) const
{
    out.clear();
    for (unsigned i = 0; i < m_SubMeshes.size(); ++i)
        AppendTriangles(out, i);
}

// Gives the strip as stored, without unrolling it. On each failure out is left empty, not with its
// old contents.
void Mesh::GetStrips(IndexList& out, unsigned submesh) const
{
    out.clear();
    if (submesh >= m_SubMeshes.size())
    {
        MeshError("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& range = m_SubMeshes[submesh];
    if (range.isTriStrip == 0)
    {
        MeshError("Failed getting triangle strip, triangle indices are not stripified. use Optimize to stripify them.");
        return;
    }
    const size_t width = GetIndexWidth();
    // The start is compared first because the subtraction is unsigned: a start beyond the end
    // would wrap to a huge remainder and let the range through.
    if (range.firstByte > m_IndexBuffer.size() || size_t(range.indexCount) * width > m_IndexBuffer.size() - range.firstByte)
        return;
    out.resize(range.indexCount);
    for (size_t i = 0; i < range.indexCount; ++i)
        out[i] = GetStoredIndex(range.firstByte + i * width);
}

// The number counts triangles over the whole mesh: if submesh 0 has 4, number 5 is the second
// triangle of submesh 1. The full list is built for each call, so a loop over many triangles is
// better served by GetTriangles. On false, out is not written.
bool Mesh::ExtractTriangle(UInt32 triangle, UInt32 out[3]) const
{
    IndexList triangles;
    GetTriangles(triangles);
    if (size_t(triangle) >= triangles.size() / 3)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = triangles[size_t(triangle) * 3 + size_t(i)];
    return true;
}

// Works in two ways. With null indices it checks the whole stored buffer in the mesh's own width
// and ignores count and flags; otherwise it checks the given indices, whose width the flags tell.
bool Mesh::ValidateVertexCount(unsigned vertexCount, const void* indices, unsigned count, int flags) const
{
    if (indices == nullptr)
    {
        const size_t width = GetIndexWidth();
        const size_t stored = m_IndexBuffer.size() / width;
        for (size_t i = 0; i < stored; ++i)
        {
            if (GetStoredIndex(i * width) >= vertexCount)
                return false;
        }
        return true;
    }
    if ((flags & kIndices16Bit) != 0)
        return IndicesBelow(static_cast<const UInt16*>(indices), count, vertexCount);
    return IndicesBelow(static_cast<const UInt32*>(indices), count, vertexCount);
}

// Copies the triangles of all submeshes into the collision list and notes how many leading
// vertices they need: a highest index of 7 gives 8.
void Mesh::RebuildCollisionTriangles()
{
    IndexList triangles;
    GetTriangles(triangles);
    m_CollisionTriangles.assign(triangles.begin(), triangles.end());
    UInt32 highest = 0;
    for (UInt32 index : triangles)
        highest = std::max(highest, index);
    // An empty list is told apart here, because highest would be 0 for it too and give a count of
    // 1.
    m_CollisionVertexCount = triangles.empty() ? 0 : SInt32(highest + 1);
}

// The pointer leads straight into the index buffer and is good only until that buffer is changed.
// It makes sense only while the mesh holds 16-bit indices, which is not checked here.
const UInt16* Mesh::GetSubMeshBuffer16(int submesh) const
{
    if (submesh < 0 || size_t(submesh) >= m_SubMeshes.size())
        return nullptr;
    return reinterpret_cast<const UInt16*>(m_IndexBuffer.data() + m_SubMeshes[size_t(submesh)].firstByte);
}

// Swaps whole indices, so m_Use16BitIndices must already hold its final value: a wrong width would
// scramble the order of the bytes.
void Mesh::ByteSwapIndices()
{
    const size_t width = GetIndexWidth();
    SwapEndianArray(m_IndexBuffer.data(), int(width), m_IndexBuffer.size() / width);
}

// Whole-mesh operations.

void Mesh::Clear()
{
    // One submesh is kept rather than none, so that triangles can be set on submesh 0 straight
    // afterwards. The bounds stay until the first new positions measure them again.
    m_SubMeshes.assign(1, SubMesh());
    m_IndexBuffer.clear();
    m_Use16BitIndices = 1;
    m_Vertices.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_TangentSpace.clear();
    m_Skin.clear();
    m_CollisionVertexCount = 0;
    m_CollisionTriangles.clear();
    SetChannelsDirty(true, true);
}

void Mesh::RecalculateNormals()
{
    // Creates the records when there are none; those already there keep their tangents, as with
    // SetNormals.
    m_TangentSpace.resize(m_Vertices.size());
    if (!m_Vertices.empty())
    {
        // All submeshes go in as one list, so a vertex used by several of them is worked out from
        // all its triangles together.
        IndexList triangles;
        GetTriangles(triangles);
        CalculateNormals(m_Vertices.data(), triangles.data(), int(m_Vertices.size()), int(triangles.size() / 3), m_TangentSpace.data());
    }
    SetChannelsDirty(true, false);
}

void Mesh::Optimize()
{
    RecalculateBounds();
    for (unsigned i = 0; i < m_SubMeshes.size(); ++i)
    {
        // Submeshes that are strips already are skipped, so a second call does not strip them
        // again; empty ones have nothing to strip.
        if (m_SubMeshes[i].isTriStrip != 0 || m_SubMeshes[i].indexCount == 0)
            continue;
        IndexList triangles;
        AppendTriangles(triangles, i);
        IndexList strip;
        // When no strip can be made the submesh stays a list. The strip holds 32-bit values, hence
        // no kIndices16Bit; the setter narrows them to the mesh's width. It may also move the
        // later submeshes, which is fine because each turn reads its range afresh.
        if (Stripify(triangles.data(), int(triangles.size()), &strip))
            SetTrianglesComplex(strip.data(), unsigned(strip.size()), i, kIndicesStrip | kRebuildCollision);
    }
    SetChannelsDirty(false, true);
}

void CopyMesh(const Mesh& source, const Matrix4x4f& matrix, Mesh& destination)
{
    // Sized beforehand, since the transform writes through a bare pointer.
    destination.m_Vertices.resize(source.m_Vertices.size());
    TransformPoints3x4(matrix, source.m_Vertices.data(), destination.m_Vertices.data(), int(source.m_Vertices.size()));

    // Normals need the inverse transpose to stay square to the surface. Under a scale of (2, 1, 1)
    // the normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the surface direction (1,
    // -1, 0), which becomes (2, -1, 0). Lengths change on the way, so the results are normalized.
    Matrix3x3f normalMatrix(matrix);
    // A matrix that flattens the mesh has no inverse; its cofactor matrix still turns
    // normals the way the inverse transpose would, up to length.
    if (!normalMatrix.InvertTranspose())
        normalMatrix = CofactorMatrix(Matrix3x3f(matrix));
    destination.m_TangentSpace.resize(source.m_TangentSpace.size());
    for (size_t i = 0; i < source.m_TangentSpace.size(); ++i)
    {
        const Tangent& in = source.m_TangentSpace[i];
        Tangent& out = destination.m_TangentSpace[i];
        out.normal = NormalizeSafe(normalMatrix.MultiplyVector3(in.normal));
        out.tangent = NormalizeSafe(normalMatrix.MultiplyVector3(in.tangent));
        out.handedness = in.handedness;
    }

    // Width, buffer and submeshes belong together: the starts are byte offsets and mean nothing
    // without the width they were counted in.
    destination.m_Use16BitIndices = source.m_Use16BitIndices;
    destination.m_IndexBuffer = source.m_IndexBuffer;
    destination.m_SubMeshes = source.m_SubMeshes;
    destination.m_Skin = source.m_Skin;
    destination.m_UV = source.m_UV;
    destination.m_UV1 = source.m_UV1;
    destination.m_Colors = source.m_Colors;
    destination.m_LocalAABB = source.m_LocalAABB;
    destination.m_CollisionVertexCount = source.m_CollisionVertexCount;
    destination.m_CollisionTriangles = source.m_CollisionTriangles;
    destination.SetChannelsDirty(true, true);
}

// Gives the owner a mesh it may change without touching others. Null yields a new empty mesh named
// after the owner, a mesh already made for this owner comes back as it is, and any other one is
// copied. Passing the result in again therefore makes no second copy.
Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    if (mesh == nullptr)
    {
        Mesh* created = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        created->SetName(owner.GetName());
        created->m_InstanceOwner = owner.GetInstanceID();
        return created;
    }
    if (mesh->m_InstanceOwner == owner.GetInstanceID())
        return mesh;
    Mesh* copy = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    CopySerialized(*mesh, *copy);
    copy->SetName(mesh->GetName() + " Instance");
    // Mesh::Transfer does not carry the owner, so it is set by hand; without it each later call
    // would copy the mesh again.
    copy->m_InstanceOwner = owner.GetInstanceID();
    return copy;
}

// Loaded data.

bool Mesh::IsDataValid(std::string& problem) const
{
    // The checks build on one another: the width flag is proved before the width is used, and
    // whole indices before they are compared with the vertices. The first failure fills problem
    // and ends the search; the mesh itself is not changed.
    const size_t vertexCount = m_Vertices.size();
    if (vertexCount >= kVertexLimit)
    {
        problem = Format("it has %zu vertices, more than the 65535 a mesh may have", vertexCount);
        return false;
    }
    // The names are those used in Transfer, so the message points at the stored field.
    const struct
    {
        const char* name;
        size_t size;
    } channels[] = {
        {"m_UV", m_UV.size()},
        {"m_UV1", m_UV1.size()},
        {"m_Colors", m_Colors.size()},
        {"m_TangentSpace", m_TangentSpace.size()},
        {"m_Skin", m_Skin.size()},
    };
    for (const auto& channel : channels)
    {
        if (channel.size != 0 && channel.size != vertexCount)
        {
            problem = Format("%s holds %zu entries for %zu vertices", channel.name, channel.size, vertexCount);
            return false;
        }
    }
    // Bounds, normals and the collision shapes are all measured from the positions.
    for (size_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f& v = m_Vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        {
            problem = Format("vertex %zu is not a finite position", i);
            return false;
        }
    }
    if (m_Use16BitIndices != 0 && m_Use16BitIndices != 1)
    {
        problem = Format("m_Use16BitIndices is %d, not 0 or 1", int(m_Use16BitIndices));
        return false;
    }
    const size_t width = GetIndexWidth();
    if (m_IndexBuffer.size() % width != 0)
    {
        problem = Format("its index buffer of %zu bytes does not hold whole %zu-byte indices", m_IndexBuffer.size(), width);
        return false;
    }
    // Covers the whole buffer, including indices that no submesh uses, because SetVertices later
    // tests them all as well.
    if (!ValidateVertexCount(unsigned(vertexCount), nullptr, 0, 0))
    {
        problem = Format("an index refers beyond its %zu vertices", vertexCount);
        return false;
    }
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        const SubMesh& range = m_SubMeshes[i];
        // Summed in 64 bits so that it cannot wrap. A start of 4294967292 with two 16-bit indices
        // ends at 4294967296, which 32 bits would turn into 0, and the range would seem to fit.
        const UInt64 end = UInt64(range.firstByte) + UInt64(range.indexCount) * width;
        if (range.firstByte % width != 0 || end > m_IndexBuffer.size())
        {
            problem = Format("submesh %zu covers bytes %u to %llu of an index buffer of %zu bytes", i, range.firstByte,
                (unsigned long long)end, m_IndexBuffer.size());
            return false;
        }
        // The setters take whole triangles only, and the collision triangles are cut from them.
        if (range.isTriStrip == 0 && range.indexCount % 3 != 0)
        {
            problem = Format("submesh %zu is a triangle list of %u indices, not of whole triangles", i, range.indexCount);
            return false;
        }
        // The setters move every later submesh when one changes: they must lie back to back.
        if (i > 0)
        {
            const SubMesh& previous = m_SubMeshes[i - 1];
            const UInt64 previousEnd = UInt64(previous.firstByte) + UInt64(previous.indexCount) * width;
            if (range.firstByte != previousEnd)
            {
                problem = Format("submesh %zu starts at byte %u, not where submesh %zu ends at byte %llu", i, range.firstByte, i - 1,
                    (unsigned long long)previousEnd);
                return false;
            }
        }
    }
    for (size_t v = 0; v < m_Skin.size(); ++v)
    {
        for (int k = 0; k < 4; ++k)
        {
            const SInt32 bone = m_Skin[v].boneIndex[k];
            // All four bones are checked, even those with zero weight. Without bind poses there is
            // no upper limit to compare with, so only negative numbers are refused.
            if (bone < 0 || (!m_BindPose.empty() && size_t(bone) >= m_BindPose.size()))
            {
                problem = Format("vertex %zu is weighted to bone %d of %zu bind poses", v, int(bone), m_BindPose.size());
                return false;
            }
        }
    }
    // The negative case must be ruled out first, because the casts to unsigned here and in the
    // loop below would turn it into a huge count.
    if (m_CollisionVertexCount < 0 || size_t(m_CollisionVertexCount) > vertexCount || m_CollisionTriangles.size() % 3 != 0)
    {
        problem = Format("its %zu collision indices over %d collision vertices do not fit its %zu vertices", m_CollisionTriangles.size(),
            int(m_CollisionVertexCount), vertexCount);
        return false;
    }
    // With a count of 8 the indices 0 to 7 pass; with a count of 0 any collision index at all is
    // refused.
    for (UInt32 index : m_CollisionTriangles)
    {
        if (index >= UInt32(m_CollisionVertexCount))
        {
            problem = Format("a collision triangle refers to vertex %u of %d collision vertices", index, int(m_CollisionVertexCount));
            return false;
        }
    }
    return true;
}

// Expects a mesh that has passed IsDataValid: its indices lie below a vertex count that is itself
// below the limit, so each fits in 16 bits.
void Mesh::NarrowIndexBufferTo16Bit()
{
    const size_t count = m_IndexBuffer.size() / 4;
    MeshArray<UInt8> narrow(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        // GetStoredIndex picks its width from m_Use16BitIndices, so the flag must stay 0 until the
        // last index has been read.
        const UInt16 value = UInt16(GetStoredIndex(i * 4));
        std::memcpy(narrow.data() + i * 2, &value, 2);
    }
    m_IndexBuffer.swap(narrow);
    // Starts are in bytes and halve with the width: byte 24, index 6 before, becomes byte 12,
    // still index 6. The index counts do not change.
    for (SubMesh& range : m_SubMeshes)
        range.firstByte /= 2;
    m_Use16BitIndices = 1;
}

// Goes further than Clear: bind poses, usage flags and bounds go too, so nothing of the refused
// data remains in these fields. It sends no messages and raises no flags; AwakeFromLoad sets the
// flags itself.
void Mesh::EmptyRefusedMesh()
{
    m_Use16BitIndices = 1;
    m_MeshUsageFlags = 0;
    m_IndexBuffer.clear();
    m_SubMeshes.assign(1, SubMesh());
    m_BindPose.clear();
    m_Vertices.clear();
    m_Skin.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_TangentSpace.clear();
    m_LocalAABB = AABB();
    m_CollisionVertexCount = 0;
    m_CollisionTriangles.clear();
}

// Skinning.

const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    // What the pointer leads to depends on the argument: BoneInfluence for 4, BoneInfluence2 for
    // 2, and a bare bone index for any other value. The mesh owns the memory, and replacing the
    // skin makes the pointer stale.
    if (m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return m_Skin.data();
    if (bonesPerVertex == 2)
    {
        // Built on the first request and reused until something empties it.
        if (m_CachedInfluence2.empty())
        {
            m_CachedInfluence2.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& in = m_Skin[i];
                BoneInfluence2& out = m_CachedInfluence2[i];
                // Dropping two bones leaves weights that no longer add up to 1, so the rest is
                // scaled up: 0.5 and 0.3 sum to 0.8 and become 0.625 and 0.375.
                const float sum = in.weight[0] + in.weight[1];
                // With nothing on the first two bones, the first one takes the vertex whole.
                if (sum == 0.0f)
                {
                    out.weight[0] = 1.0f;
                    out.weight[1] = 0.0f;
                }
                else
                {
                    const float inverse = 1.0f / sum;
                    out.weight[0] = in.weight[0] * inverse;
                    out.weight[1] = in.weight[1] * inverse;
                }
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_CachedInfluence2.data();
    }
    // Takes the first listed bone whatever its weight, and no weight is stored beside it.
    if (m_CachedInfluence1.empty())
    {
        m_CachedInfluence1.resize(m_Skin.size());
        for (size_t i = 0; i < m_Skin.size(); ++i)
            m_CachedInfluence1[i] = m_Skin[i].boneIndex[0];
    }
    return m_CachedInfluence1.data();
}

// Vertex-buffer feed.

void Mesh::GetVertexBufferData(VertexBufferData& data, UInt32 channels, UInt32& missing)
{
    // Every slot is reset first, as only the requested channels are filled below. The pointers
    // lead into the mesh's own arrays, so data is good only until one of those changes.
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        data.channel[i] = nullptr;
        data.channelStrides[i] = 0;
    }
    missing = 0;
    data.indices = m_IndexBuffer.empty() ? nullptr : m_IndexBuffer.data();
    data.indexSize = int(GetIndexWidth());
    data.indexCount = int(GetTotalndexCount());

    const UInt32 kVertexBit = 1u << kShaderChannelVertex;
    const UInt32 kNormalBit = 1u << kShaderChannelNormal;
    const UInt32 kColorBit = 1u << kShaderChannelColor;
    const UInt32 kUVBit = 1u << kShaderChannelTexCoord0;
    const UInt32 kUV1Bit = 1u << kShaderChannelTexCoord1;
    const UInt32 kTangentBit = 1u << kShaderChannelTangent;
    // Normals and tangents are read out of the one record array: its stride is the record's.
    const int16_t tangentStride = int16_t(sizeof(Tangent));

    if (channels & kVertexBit)
        data.channel[kShaderChannelVertex] = m_Vertices.data();
    if (channels & kTangentBit)
    {
        // Normals and tangents share the record array, so when both are asked for they are missing
        // together. The test also guards the access to element 0.
        if (m_TangentSpace.empty())
            missing |= kTangentBit;
        else
        {
            // Read as four floats: the tangent and the handedness right behind it.
            data.channel[kShaderChannelTangent] = &m_TangentSpace[0].tangent;
            data.channelStrides[kShaderChannelTangent] = tangentStride;
        }
    }
    if (channels & kNormalBit)
    {
        if (m_TangentSpace.empty())
            missing |= kNormalBit;
        else
        {
            data.channel[kShaderChannelNormal] = &m_TangentSpace[0].normal;
            data.channelStrides[kShaderChannelNormal] = tangentStride;
        }
    }
    if (channels & kUVBit)
    {
        if (m_UV.empty())
            missing |= kUVBit;
        else
            data.channel[kShaderChannelTexCoord0] = m_UV.data();
    }
    if (channels & kUV1Bit)
    {
        // A mesh without a second set of coordinates lends its first one; the channel counts as
        // missing only when both are empty.
        if (!m_UV1.empty())
            data.channel[kShaderChannelTexCoord1] = m_UV1.data();
        else if (!m_UV.empty())
            data.channel[kShaderChannelTexCoord1] = m_UV.data();
        else
            missing |= kUV1Bit;
    }
    if (channels & kColorBit)
    {
        // White is written into the mesh itself, not into a temporary, because data keeps a
        // pointer to it after this method returns. The channel can thus be missing only for a mesh
        // without vertices.
        if (m_Colors.empty())
            m_Colors.assign(m_Vertices.size(), kWhite32);
        if (m_Colors.empty())
            missing |= kColorBit;
        else
        {
            data.channel[kShaderChannelColor] = m_Colors.data();
            data.channelStrides[kShaderChannelColor] = int16_t(sizeof(ColorRGBA32));
        }
    }
    data.vertexCount = int(m_Vertices.size());
}

VBO* Mesh::GetSharedVBO(UInt32 channels, UInt32& missing)
{
    // Nothing can be drawn without indices; missing is not written in this case, so callers should
    // test the result first.
    if (m_IndexBuffer.empty())
        return nullptr;
    // Made here rather than with the mesh: meshes also live where there is no device (the
    // data builder, tools, tests without GL).
    if (m_VBO == nullptr)
        m_VBO = GetGfxDevice().CreateVBO();

    // A buffer never loses a channel once uploaded.
    const UInt32 all = channels | m_ChannelsInVBO;
    // Asking for a new channel uploads again with the old ones included: with mask 3 in the
    // buffer, a request for 4 uploads 7, and a later request for 1 finds nothing to do.
    if (m_VerticesDirty || m_IndicesDirty || all != m_ChannelsInVBO)
    {
        VertexBufferData data;
        GetVertexBufferData(data, all, missing);
        // Each half goes up only when needed, so a change of triangles alone does not send the
        // vertices again.
        if (m_VerticesDirty || all != m_ChannelsInVBO)
            m_VBO->UpdateVertexData(data);
        if (m_IndicesDirty)
            m_VBO->UpdateIndexData(data);
        m_VerticesDirty = false;
        m_IndicesDirty = false;
        m_ChannelsInVBO = all;
        // Kept for the full mask, so that later calls which upload nothing can still answer.
        m_MissingChannelsInVBO = missing;
    }
    else
        missing = m_MissingChannelsInVBO;
    // The upload may cover more channels than this caller asked for, so those it did not name are
    // taken out of the answer.
    missing &= channels;
    return m_VBO;
}

// Fills a buffer the caller owns, always with both vertices and indices. The dirty flags and
// channel masks describe the shared buffer only and are left alone.
bool Mesh::CopyToVBO(UInt32 channels, UInt32& missing, VBO& vbo)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData data;
    GetVertexBufferData(data, channels, missing);
    vbo.UpdateVertexData(data);
    vbo.UpdateIndexData(data);
    return true;
}

// Stored form.

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The width comes ahead of the index bytes because ByteSwapIndices, called right after these
    // are read, depends on it.
    transfer.Transfer(m_Use16BitIndices, "m_Use16BitIndices", kHideInEditorMask);
    transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
    // The tree shows plain bytes; their values are indices of the width just read.
    if (transfer.IsReading() && transfer.ConvertEndianess())
        ByteSwapIndices();
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
    transfer.Transfer(m_Vertices, "m_Vertices", kHideInEditorMask);
    transfer.Transfer(m_Skin, "m_Skin", kHideInEditorMask);
    transfer.Transfer(m_BindPose, "m_BindPose", kHideInEditorMask);
    transfer.Transfer(m_UV, "m_UV", kHideInEditorMask);
    transfer.Transfer(m_UV1, "m_UV1", kHideInEditorMask);
    transfer.Transfer(m_TangentSpace, "m_TangentSpace", kHideInEditorMask);
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
    transfer.Transfer(m_Colors, "m_Colors", kHideInEditorMask);
    transfer.Transfer(m_CollisionTriangles, "m_CollisionTriangles", kHideInEditorMask);
    transfer.Transfer(m_CollisionVertexCount, "m_CollisionVertexCount", kHideInEditorMask);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHideInEditorMask);

    // Version 1 kept its triangles in levels of detail. They are read last, when the vertices are
    // already there for the index checks, and what the loader builds replaces the index buffer and
    // submeshes transferred above.
    if (transfer.IsOldVersion(1))
    {
        std::vector<DeprecatedLOD> levels;
        transfer.Transfer(levels, "m_LODData");
        DeprecatedMeshLoader::Load(*this, levels);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)
