/*
 * Turns descriptions of points and triangles into a self-contained byte record, reads such a
 * record back, and answers questions about the mesh it holds. Cooking checks the description
 * first, then builds the whole record in memory and hands it to the stream in one piece. Reading
 * takes the same layout in small pieces, hashing as it goes, and KitMesh then takes over the
 * result and measures its bounds. Writer and reader share the header's order and the running
 * checksum, so a change to one must be made in the other.
 */
#include "Runtime/Dynamics/PhysicsKit/KitMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Cooked data: a header of eleven words, the points, the triangles, and a checksum of it all.
const char kTriangleMagic[4] = {'H', 'K', 'M', 'T'};
const char kConvexMagic[4] = {'H', 'K', 'M', 'C'};
// The reader refuses any other number, so a change of layout needs a new one, or older records
// would be misread.
const uint32_t kCookedVersion = 1;
const size_t kHeaderWords = 11;
// The magic is the first of the eleven words, so the header is 4 + 10 * 4 = 44 bytes.
const size_t kHeaderBytes = 4 + (kHeaderWords - 1) * 4;
// Far more than any mesh a phone game collides with; bounds what damaged data can ask for.
const uint32_t kMaxCookedElements = 1u << 24;
// Points and triangles are read this many at a time, so a damaged count costs no more memory than
// the data that is really there.
const size_t kReadChunk = 1024;

// Gives back false so that a check can refuse in one statement. The reason is optional, and is
// left untouched when nothing is refused.
bool RefuseMesh(std::string* why, const char* reason)
{
    if (why != nullptr)
        *why = reason;
    return false;
}

// Takes the hash so far, so that hashing a record piece by piece gives the same value as hashing
// it at once: the reader does the first, Cook the second.
uint32_t Fnv1a(uint32_t hash, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}
const uint32_t kFnvStart = 2166136261u;

// The bytes go out in the machine's own order, and the reader copies them back the same way.
void AppendWord(std::vector<uint8_t>& out, uint32_t value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

void AppendFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    AppendWord(out, bits);
}

bool IsFinitePoint(const float p[3]) { return IsFinite(p[0]) && IsFinite(p[1]) && IsFinite(p[2]); }

// Checks the mesh's elements and writes the whole record; nothing reaches the stream on a refusal.
bool Cook(const KitSimpleMeshDesc& desc, bool convex, const KitTriangleMeshDesc* triangleDesc, KitStream& stream, std::string* why)
{
    std::vector<uint8_t> out;
    // Points and triangles take 12 bytes each and the checksum 4: four points and two triangles
    // make 44 + 48 + 24 + 4 = 120 bytes.
    out.reserve(kHeaderBytes + size_t(desc.numVertices) * 12 + size_t(desc.numTriangles) * 12 + 4);
    out.insert(out.end(), convex ? kConvexMagic : kTriangleMagic, (convex ? kConvexMagic : kTriangleMagic) + 4);
    AppendWord(out, kCookedVersion);
    AppendWord(out, desc.flags);
    // The strides describe the caller's arrays. The record itself is packed, and the reader does
    // not step by them.
    AppendWord(out, desc.pointStrideBytes);
    AppendWord(out, desc.triangleStrideBytes);
    AppendWord(out, triangleDesc != nullptr ? triangleDesc->materialIndexStride : 0);
    AppendWord(out, triangleDesc != nullptr ? triangleDesc->heightFieldVerticalAxis : kKitNotHeightField);
    AppendFloat(out, triangleDesc != nullptr ? triangleDesc->heightFieldVerticalExtent : 0.0f);
    AppendFloat(out, triangleDesc != nullptr ? triangleDesc->convexEdgeThreshold : 0.0f);
    AppendWord(out, desc.numVertices);
    // A convex mesh whose hull is to be computed may pass the checks with a count but no triangle
    // pointer; it is written as having none.
    const uint32_t triangles = desc.triangles != nullptr ? desc.numTriangles : 0;
    AppendWord(out, triangles);

    const uint8_t* points = static_cast<const uint8_t*>(desc.points);
    for (uint32_t i = 0; i < desc.numVertices; ++i)
    {
        float p[3];
        // Copied rather than cast, as a stride need not keep the floats aligned.
        std::memcpy(p, points + size_t(i) * desc.pointStrideBytes, sizeof(p));
        if (!IsFinitePoint(p))
            return RefuseMesh(why, "a point is not finite");
        for (float value : p)
            AppendFloat(out, value);
    }
    const uint8_t* indices = static_cast<const uint8_t*>(desc.triangles);
    for (uint32_t t = 0; t < triangles; ++t)
    {
        uint32_t corner[3];
        std::memcpy(corner, indices + size_t(t) * desc.triangleStrideBytes, sizeof(corner));
        if (corner[0] >= desc.numVertices || corner[1] >= desc.numVertices || corner[2] >= desc.numVertices)
            return RefuseMesh(why, "a triangle names a vertex the mesh does not have");
        // Turns the winding round: corners 0, 1, 2 are stored as 0, 2, 1. The flag stays in the
        // header, so that GetBarycentric can undo the swap.
        if ((desc.flags & kKitMeshFlipNormals) != 0)
            std::swap(corner[1], corner[2]);
        for (uint32_t index : corner)
            AppendWord(out, index);
    }
    // Covers everything before it, the magic included; the hash is taken before its own word is
    // appended.
    AppendWord(out, Fnv1a(kFnvStart, out.data(), out.size()));
    // With at most 2^24 points and as many triangles, the record stays near 403 million bytes,
    // which fits an unsigned.
    stream.storeBuffer(out.data(), unsigned(out.size()));
    return true;
}

bool CheckElements(const KitSimpleMeshDesc& desc, bool needTriangles, std::string* why)
{
    if (desc.points == nullptr || desc.numVertices == 0)
        return RefuseMesh(why, "a mesh needs points");
    if (desc.numVertices > kMaxCookedElements || desc.numTriangles > kMaxCookedElements)
        return RefuseMesh(why, "the mesh is too large");
    if (desc.pointStrideBytes < 12)
        return RefuseMesh(why, "points lie at least three floats apart");
    if (needTriangles && (desc.triangles == nullptr || desc.numTriangles == 0))
        return RefuseMesh(why, "a triangle mesh needs triangles");
    // Triangles that are optional must still be well spaced when given, since Cook reads them.
    if (desc.triangles != nullptr && desc.numTriangles > 0 && desc.triangleStrideBytes < 12)
        return RefuseMesh(why, "triangles lie at least three 32-bit indices apart");
    return true;
}
}

bool KitSimpleMeshDesc::IsValid(std::string* why) const { return CheckElements(*this, true, why); }

bool KitTriangleMeshDesc::IsValid(std::string* why) const
{
    if (!CheckElements(*this, true, why))
        return false;
    if ((flags & ~uint32_t(kKitMeshFlipNormals)) != 0)
        return RefuseMesh(why, "unknown triangle mesh flags");
    if (heightFieldVerticalAxis != kKitNotHeightField)
        return RefuseMesh(why, "height fields are not supported");
    if (materialIndexStride != 0 || materialIndices != nullptr)
        return RefuseMesh(why, "per-triangle materials are not supported");
    // The extent goes into the header even though height fields are refused, so it must be finite
    // too.
    if (!IsFinite(heightFieldVerticalExtent) || !IsFinite(convexEdgeThreshold) || convexEdgeThreshold < 0.0f)
        return RefuseMesh(why, "the convex edge threshold must be finite and not negative");
    return true;
}

bool KitConvexMeshDesc::IsValid(std::string* why) const
{
    // Points alone are enough when the hull is to be computed from them; otherwise the triangles
    // must be there.
    if (!CheckElements(*this, (flags & kKitMeshComputeConvex) == 0, why))
        return false;
    if ((flags & ~uint32_t(kKitMeshFlipNormals | kKitMeshComputeConvex)) != 0)
        return RefuseMesh(why, "unknown convex mesh flags");
    if (numVertices < 3)
        return RefuseMesh(why, "a convex mesh needs at least three points");
    return true;
}

bool KitCookTriangleMesh(const KitTriangleMeshDesc& desc, KitStream& stream, std::string* why)
{
    // The check must come first: Cook reads the points without looking for null or a short stride.
    return desc.IsValid(why) && Cook(desc, false, &desc, stream, why);
}

bool KitCookConvexMesh(const KitConvexMeshDesc& desc, KitStream& stream, std::string* why)
{
    return desc.IsValid(why) && Cook(desc, true, nullptr, stream, why);
}

bool KitReadCookedMesh(KitStream& stream, KitCookedMesh& mesh, std::string* why)
{
    // A read past the data leaves the destination as it was: a header that was never read stays
    // zero and matches no magic.
    uint8_t header[kHeaderBytes] = {};
    stream.readBuffer(header, unsigned(sizeof(header)));
    uint32_t hash = Fnv1a(kFnvStart, header, sizeof(header));
    const bool convex = std::memcmp(header, kConvexMagic, 4) == 0;
    if (!convex && std::memcmp(header, kTriangleMagic, 4) != 0)
        return RefuseMesh(why, "the data is not a cooked mesh");
    uint32_t words[kHeaderWords - 1];
    std::memcpy(words, header + 4, sizeof(words));
    if (words[0] != kCookedVersion)
        return RefuseMesh(why, "the cooked mesh is of another version");
    // Filled apart from the caller's mesh, which changes only once the checksum has matched.
    KitCookedMesh read;
    read.convex = convex;
    read.flags = words[1];
    read.pointStrideBytes = words[2];
    read.triangleStrideBytes = words[3];
    read.materialIndexStride = words[4];
    read.heightFieldVerticalAxis = words[5];
    std::memcpy(&read.heightFieldVerticalExtent, &words[6], 4);
    std::memcpy(&read.convexEdgeThreshold, &words[7], 4);
    const uint32_t vertexCount = words[8], triangleCount = words[9];
    // The checksum comes last in the stream, so the counts must be bounded before anything is read
    // by them. Only a convex mesh may have no triangles.
    if (vertexCount == 0 || vertexCount > kMaxCookedElements || triangleCount > kMaxCookedElements || (!convex && triangleCount == 0))
        return RefuseMesh(why, "the cooked mesh's counts are out of range");

    // Elements arrive a chunk at a time into a buffer of all ones: a chunk the stream does not hold
    // stays all ones, which reads as points that are not finite and indices past the last vertex.
    std::vector<uint8_t> chunk;
    for (uint32_t done = 0; done < vertexCount;)
    {
        const uint32_t count = uint32_t(std::min<size_t>(kReadChunk, vertexCount - done));
        // Filled afresh for each chunk: otherwise a short read would leave the chunk before it in
        // place, and its points would pass as new ones.
        chunk.assign(size_t(count) * 12, 0xFF);
        stream.readBuffer(chunk.data(), unsigned(chunk.size()));
        hash = Fnv1a(hash, chunk.data(), chunk.size());
        for (uint32_t i = 0; i < count; ++i)
        {
            float p[3];
            std::memcpy(p, chunk.data() + size_t(i) * 12, sizeof(p));
            if (!IsFinitePoint(p))
                return RefuseMesh(why, "the cooked mesh is short or holds a point that is not finite");
            read.points.push_back(Vector3f(p[0], p[1], p[2]));
        }
        done += count;
    }
    for (uint32_t done = 0; done < triangleCount;)
    {
        const uint32_t count = uint32_t(std::min<size_t>(kReadChunk, triangleCount - done));
        chunk.assign(size_t(count) * 12, 0xFF);
        stream.readBuffer(chunk.data(), unsigned(chunk.size()));
        hash = Fnv1a(hash, chunk.data(), chunk.size());
        for (size_t i = 0; i < size_t(count) * 3; ++i)
        {
            uint32_t index;
            std::memcpy(&index, chunk.data() + i * 4, 4);
            // All ones is far above the largest vertex count let through, so an index that never
            // arrived is caught here.
            if (index >= vertexCount)
                return RefuseMesh(why, "the cooked mesh is short or a triangle names a vertex it does not have");
            read.triangles.push_back(index);
        }
        done += count;
    }
    uint32_t stored = 0;
    stream.readBuffer(&stored, 4);
    if (stored != hash)
        return RefuseMesh(why, "the cooked mesh is damaged");
    mesh = std::move(read);
    return true;
}

// Mesh

KitMesh::KitMesh(KitSDK& sdk, KitCookedMesh& data) : m_SDK(&sdk), m_Data(std::move(data)), m_References(0)
{
    // The box starts inside out, so that the first point sets both corners.
    const float big = std::numeric_limits<float>::max();
    m_BoundsMin = Vector3f(big, big, big);
    m_BoundsMax = Vector3f(-big, -big, -big);
    // Goes through m_Data, as the caller's data has already been moved from.
    for (const Vector3f& p : m_Data.points)
    {
        m_BoundsMin = Vector3f(std::min(m_BoundsMin.x, p.x), std::min(m_BoundsMin.y, p.y), std::min(m_BoundsMin.z, p.z));
        m_BoundsMax = Vector3f(std::max(m_BoundsMax.x, p.x), std::max(m_BoundsMax.y, p.y), std::max(m_BoundsMax.z, p.z));
    }
}

// Solves point = a + u * (b - a) + v * (c - a), dropping any part of the point off the triangle's
// plane. With a at the origin, b at (2, 0, 0) and c at (0, 2, 0), the point (1, 0.5, 0) gives u =
// 0.5 and v = 0.25. Nothing is clamped, so a point outside the triangle gets weights outside 0 to
// 1. False means only that the face does not exist.
bool KitMesh::GetBarycentric(uint32_t face, const Vector3f& point, float& u, float& v) const
{
    if (face >= GetTriangleCount())
        return false;
    const uint32_t* corner = &m_Data.triangles[size_t(face) * 3];
    // The kit keeps a flipped mesh's second and third corners swapped.
    const bool flipped = (m_Data.flags & kKitMeshFlipNormals) != 0;
    const Vector3f& a = m_Data.points[corner[0]];
    // Puts the corners back in the order the description gave them, so that u and v weigh its
    // second and third corners.
    const Vector3f& b = m_Data.points[flipped ? corner[2] : corner[1]];
    const Vector3f& c = m_Data.points[flipped ? corner[1] : corner[2]];
    const Vector3f e0 = b - a, e1 = c - a, e2 = point - a;
    const float d00 = Dot(e0, e0), d01 = Dot(e0, e1), d11 = Dot(e1, e1), d20 = Dot(e2, e0), d21 = Dot(e2, e1);
    const float denominator = d00 * d11 - d01 * d01;
    // A triangle with no area has no unique answer, so its first corner is given. Written as a
    // negation, the test catches a NaN as well.
    if (!(std::fabs(denominator) > 0.0f))
    {
        u = v = 0.0f;
        return true;
    }
    u = (d11 * d20 - d01 * d21) / denominator;
    v = (d00 * d21 - d01 * d20) / denominator;
    return true;
}

// The description holds a pointer for each kind of mesh, and the type decides which one counts;
// shapes without a mesh give null.
const KitMesh* KitShapeMesh(const KitShapeDesc& desc)
{
    if (desc.type == kKitShapeConvex)
        return desc.convexMesh;
    if (desc.type == kKitShapeMesh)
        return desc.triangleMesh;
    return nullptr;
}
