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

inline void WriteVector3(UInt8* at, const Vector3f& v)
{
    std::memcpy(at, &v, sizeof(v));
}

inline void CopyWords(const UInt8* in, UInt8* out, int offset, int size)
{
    const int words = size / 4;
    for (int i = 0; i < words; ++i)
        std::memcpy(out + offset + i * 4, in + offset + i * 4, 4);
}

// The 12 elements of the upper three rows (the bottom row is never read).
const int kUpperRows[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};

inline int BoneOf(const void* influences, int vertex, int bones, int slot)
{
    if (bones == 1)
        return static_cast<const SInt32*>(influences)[vertex];
    if (bones == 2)
        return static_cast<const BoneInfluence2*>(influences)[vertex].boneIndex[slot];
    return static_cast<const BoneInfluence*>(influences)[vertex].boneIndex[slot];
}

inline float WeightOf(const void* influences, int vertex, int bones, int slot)
{
    if (bones == 2)
        return static_cast<const BoneInfluence2*>(influences)[vertex].weight[slot];
    return static_cast<const BoneInfluence*>(influences)[vertex].weight[slot];
}
}

// Positions only.
template <int kTransformInstruction, bool kBounds, int kBones, bool kNormals, bool kTangents, bool kFixedLayout>
void SkinGenericBlendVertex(const SkinMeshInfo& info, MinMaxAABB* bounds)
{
    static_assert(!kNormals && !kTangents && !kFixedLayout, "positions only");
    using namespace SkinningDetail;
    const Matrix4x4f* palette = info.palette;
    const UInt8* in = static_cast<const UInt8*>(info.inVertices);
    UInt8* out = static_cast<UInt8*>(info.outVertices);
    const int count = info.vertexCount;
    for (int v = 0; v < count; ++v)
    {
        const Vector3f p = ReadVector3(in);
        Vector3f position;
        if (kBones == 1)
            position = palette[BoneOf(info.influences, v, 1, 0)].MultiplyPoint3(p);
        else if (kBones == 2)
        {
            const Vector3f q0 = palette[BoneOf(info.influences, v, 2, 0)].MultiplyPoint3(p);
            const Vector3f q1 = palette[BoneOf(info.influences, v, 2, 1)].MultiplyPoint3(p);
            const float w0 = WeightOf(info.influences, v, 2, 0);
            const float w1 = WeightOf(info.influences, v, 2, 1);
            position = Vector3f(w1 * q1.x + w0 * q0.x, w1 * q1.y + w0 * q0.y, w1 * q1.z + w0 * q0.z);
        }
        else
        {
            const BoneInfluence& inf = static_cast<const BoneInfluence*>(info.influences)[v];
            const Vector3f q0 = palette[inf.boneIndex[0]].MultiplyPoint3(p);
            const Vector3f q1 = palette[inf.boneIndex[1]].MultiplyPoint3(p);
            const Vector3f q2 = palette[inf.boneIndex[2]].MultiplyPoint3(p);
            const Vector3f q3 = palette[inf.boneIndex[3]].MultiplyPoint3(p);
            const float* w = inf.weight;
            position = Vector3f(((w[1] * q1.x + w[2] * q2.x) + w[3] * q3.x) + w[0] * q0.x,
                ((w[1] * q1.y + w[2] * q2.y) + w[3] * q3.y) + w[0] * q0.y,
                ((w[1] * q1.z + w[2] * q2.z) + w[3] * q3.z) + w[0] * q0.z);
        }
        if (kBounds)
            bounds->Encapsulate(position);
        WriteVector3(out, position);
        CopyWords(in, out, info.copyOffset, info.copySize);
        in += info.inStride;
        out += info.outStride;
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
    for (int v = 0; v < count; ++v)
    {
        Matrix4x4f blended;
        const Matrix4x4f* m;
        if (kBones == 1)
            m = &palette[BoneOf(info.influences, v, 1, 0)];
        else if (kBones == 2)
        {
            const BoneInfluence2& inf = static_cast<const BoneInfluence2*>(info.influences)[v];
            const float* p0 = palette[inf.boneIndex[0]].m_Data;
            const float* p1 = palette[inf.boneIndex[1]].m_Data;
            const float w0 = inf.weight[0];
            const float w1 = inf.weight[1];
            for (int e : kUpperRows)
                blended.m_Data[e] = w1 * p1[e] + w0 * p0[e];
            m = &blended;
        }
        else
        {
            const BoneInfluence& inf = static_cast<const BoneInfluence*>(info.influences)[v];
            const float* p0 = palette[inf.boneIndex[0]].m_Data;
            const float* p1 = palette[inf.boneIndex[1]].m_Data;
            const float* p2 = palette[inf.boneIndex[2]].m_Data;
            const float* p3 = palette[inf.boneIndex[3]].m_Data;
            const float* w = inf.weight;
            for (int e : kUpperRows)
                blended.m_Data[e] = ((w[1] * p1[e] + w[0] * p0[e]) + w[2] * p2[e]) + w[3] * p3[e];
            m = &blended;
        }

        const Vector3f position = m->MultiplyPoint3(ReadVector3(in));
        Vector3f normal = m->MultiplyVector3(ReadVector3(in + normalOffset));
        normal = normal * FastInvSqrt(Dot(normal, normal));
        if (kBounds)
            bounds->Encapsulate(position);
        WriteVector3(out, position);
        WriteVector3(out + normalOffset, normal);
        if (kFixedLayout)
            CopyWords(in, out, 24, 8);
        else
            CopyWords(in, out, info.copyOffset, info.copySize);
        if (kTangents)
        {
            Vector3f tangent = m->MultiplyVector3(ReadVector3(in + tangentOffset));
            tangent = tangent * FastInvSqrt(Dot(tangent, tangent));
            WriteVector3(out + tangentOffset, tangent);
            std::memcpy(out + tangentOffset + 12, in + tangentOffset + 12, 4);
        }
        in += info.inStride;
        out += info.outStride;
    }
}
