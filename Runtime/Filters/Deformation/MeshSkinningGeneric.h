#pragma once
// The skinning loops. Every combination of flags is its own instantiation, so the per-vertex loop
// tests no flag. Template arguments: transform instruction (always 1), bounds, bones per vertex,
// normals, tangents, fixed layout (normal at byte 12, two words at byte 24 copied).
#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/MathUtility.h"

#include <cstring>

namespace SkinningDetail
{
inline Vector3f ReadVector3(const UInt8* at)
{
    Vector3f v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

// Component by component: copied whole, the vector went through the stack first.
inline void WriteVector3(UInt8* at, const Vector3f& v)
{
    std::memcpy(at, &v.x, sizeof(float));
    std::memcpy(at + 4, &v.y, sizeof(float));
    std::memcpy(at + 8, &v.z, sizeof(float));
}

inline void CopyWords(const UInt8* in, UInt8* out, int offset, int size)
{
    const int words = size / 4;
    for (int i = 0; i < words; ++i)
        std::memcpy(out + offset + i * 4, in + offset + i * 4, 4);
}

// The same for a count of words known when compiled: one copy of a known size, which the
// compiler makes a few moves.
template <int kWords>
inline void CopyKnownWords(const UInt8* in, UInt8* out, int offset)
{
    if (kWords > 0)
        std::memcpy(out + offset, in + offset, size_t(kWords) * 4);
}

inline int BoneOf(const void* influences, int vertex, int bones, int slot)
{
    if (bones == 1)
        return static_cast<const SInt32*>(influences)[vertex];
    if (bones == 2)
        return static_cast<const BoneInfluence2*>(influences)[vertex].boneIndex[slot];
    return static_cast<const BoneInfluence*>(influences)[vertex].boneIndex[slot];
}

// The weighted sum of the vertex's palette matrices. All sixteen elements are summed in one run
// the compiler turns into vector arithmetic; the bottom row comes out unused. Each element is
// summed as w1 P1 + w0 P0, then + w2 P2 and + w3 P3 for four bones.
template <int kBones>
inline void BlendMatrices(const Matrix4x4f* palette, const void* influences, int vertex, float* blended)
{
    if (kBones == 2)
    {
        const BoneInfluence2& inf = static_cast<const BoneInfluence2*>(influences)[vertex];
        const float* p0 = palette[inf.boneIndex[0]].m_Data;
        const float* p1 = palette[inf.boneIndex[1]].m_Data;
        const float w0 = inf.weight[0];
        const float w1 = inf.weight[1];
        for (int e = 0; e < 16; ++e)
            blended[e] = w1 * p1[e] + w0 * p0[e];
    }
    else
    {
        const BoneInfluence& inf = static_cast<const BoneInfluence*>(influences)[vertex];
        const float* p0 = palette[inf.boneIndex[0]].m_Data;
        const float* p1 = palette[inf.boneIndex[1]].m_Data;
        const float* p2 = palette[inf.boneIndex[2]].m_Data;
        const float* p3 = palette[inf.boneIndex[3]].m_Data;
        const float w0 = inf.weight[0];
        const float w1 = inf.weight[1];
        const float w2 = inf.weight[2];
        const float w3 = inf.weight[3];
        for (int e = 0; e < 16; ++e)
            blended[e] = ((w1 * p1[e] + w0 * p0[e]) + w2 * p2[e]) + w3 * p3[e];
    }
}

// Forced inline: the compiler left these as calls in the larger loops, a sixth of their time.
__attribute__((always_inline)) inline Vector3f TransformPoint(const float* m, const Vector3f& p)
{
    return Vector3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
        m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

__attribute__((always_inline)) inline Vector3f TransformVector(const float* m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z, m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

// Positions only; kCopyWords is the count of words copied after each position when known, or -1.
template <bool kBounds, int kBones, int kCopyWords>
void SkinPositions(const SkinMeshInfo& info, MinMaxAABB* bounds)
{
    const Matrix4x4f* palette = info.palette;
    const UInt8* in = static_cast<const UInt8*>(info.inVertices);
    UInt8* out = static_cast<UInt8*>(info.outVertices);
    const int count = info.vertexCount;
    const int copyOffset = info.copyOffset;
    const int copySize = info.copySize;
    const int inStride = info.inStride;
    const int outStride = info.outStride;
    for (int v = 0; v < count; ++v, in += inStride, out += outStride)
    {
        const Vector3f p = ReadVector3(in);
        Vector3f position;
        if (kBones == 1)
            position = TransformPoint(palette[static_cast<const SInt32*>(info.influences)[v]].m_Data, p);
        else if (kBones == 2)
        {
            const BoneInfluence2& inf = static_cast<const BoneInfluence2*>(info.influences)[v];
            const Vector3f q0 = TransformPoint(palette[inf.boneIndex[0]].m_Data, p);
            const Vector3f q1 = TransformPoint(palette[inf.boneIndex[1]].m_Data, p);
            const float w0 = inf.weight[0];
            const float w1 = inf.weight[1];
            position = Vector3f(w1 * q1.x + w0 * q0.x, w1 * q1.y + w0 * q0.y, w1 * q1.z + w0 * q0.z);
        }
        else
        {
            const BoneInfluence& inf = static_cast<const BoneInfluence*>(info.influences)[v];
            const Vector3f q0 = TransformPoint(palette[inf.boneIndex[0]].m_Data, p);
            const Vector3f q1 = TransformPoint(palette[inf.boneIndex[1]].m_Data, p);
            const Vector3f q2 = TransformPoint(palette[inf.boneIndex[2]].m_Data, p);
            const Vector3f q3 = TransformPoint(palette[inf.boneIndex[3]].m_Data, p);
            const float* w = inf.weight;
            position = Vector3f(((w[1] * q1.x + w[2] * q2.x) + w[3] * q3.x) + w[0] * q0.x,
                ((w[1] * q1.y + w[2] * q2.y) + w[3] * q3.y) + w[0] * q0.y,
                ((w[1] * q1.z + w[2] * q2.z) + w[3] * q3.z) + w[0] * q0.z);
        }
        if (kBounds)
            bounds->Encapsulate(position);
        WriteVector3(out, position);
        if (kCopyWords >= 0)
            CopyKnownWords<kCopyWords < 0 ? 0 : kCopyWords>(in, out, copyOffset);
        else
            CopyWords(in, out, copyOffset, copySize);
    }
}
}

// Positions only. The words copied after each position are counted when compiled for the
// layouts a skinned mesh has most (none; uv; normal; normal and uv; normal and both uv sets;
// normal, uv and tangent): a count read per vertex cost a third of the loop.
template <int kTransformInstruction, bool kBounds, int kBones, bool kNormals, bool kTangents, bool kFixedLayout>
void SkinGenericBlendVertex(const SkinMeshInfo& info, MinMaxAABB* bounds)
{
    static_assert(!kNormals && !kTangents && !kFixedLayout, "positions only");
    using namespace SkinningDetail;
    switch (info.copySize)
    {
    case 0: SkinPositions<kBounds, kBones, 0>(info, bounds); break;
    case 8: SkinPositions<kBounds, kBones, 2>(info, bounds); break;
    case 12: SkinPositions<kBounds, kBones, 3>(info, bounds); break;
    case 20: SkinPositions<kBounds, kBones, 5>(info, bounds); break;
    case 28: SkinPositions<kBounds, kBones, 7>(info, bounds); break;
    case 36: SkinPositions<kBounds, kBones, 9>(info, bounds); break;
    default: SkinPositions<kBounds, kBones, -1>(info, bounds); break;
    }
}

// Positions with normals, and tangents where asked.
template <int kTransformInstruction, bool kBounds, int kBones, bool kNormals, bool kTangents, bool kFixedLayout>
void SkinGeneric(const SkinMeshInfo& info, MinMaxAABB* bounds)
{
    static_assert(kNormals, "the normals' kernel");
    using namespace SkinningDetail;
    const Matrix4x4f* palette = info.palette;
    const UInt8* in = static_cast<const UInt8*>(info.inVertices);
    UInt8* out = static_cast<UInt8*>(info.outVertices);
    const int count = info.vertexCount;
    const int normalOffset = kFixedLayout ? 12 : info.normalOffset;
    const int tangentOffset = info.tangentOffset;
    const int copyOffset = info.copyOffset;
    const int copySize = info.copySize;
    const int inStride = info.inStride;
    const int outStride = info.outStride;
    for (int v = 0; v < count; ++v, in += inStride, out += outStride)
    {
        float blended[16];
        const float* m;
        if (kBones == 1)
            m = palette[static_cast<const SInt32*>(info.influences)[v]].m_Data;
        else
        {
            BlendMatrices<kBones>(palette, info.influences, v, blended);
            m = blended;
        }

        const Vector3f position = TransformPoint(m, ReadVector3(in));
        Vector3f normal = TransformVector(m, ReadVector3(in + normalOffset));
        normal = normal * FastInvSqrt(Dot(normal, normal));
        if (kBounds)
            bounds->Encapsulate(position);
        WriteVector3(out, position);
        WriteVector3(out + normalOffset, normal);
        if (kFixedLayout)
            CopyKnownWords<2>(in, out, 24);
        else
            CopyWords(in, out, copyOffset, copySize);
        if (kTangents)
        {
            Vector3f tangent = TransformVector(m, ReadVector3(in + tangentOffset));
            tangent = tangent * FastInvSqrt(Dot(tangent, tangent));
            WriteVector3(out + tangentOffset, tangent);
            std::memcpy(out + tangentOffset + 12, in + tangentOffset + 12, 4);
        }
    }
}
