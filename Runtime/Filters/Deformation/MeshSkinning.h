#pragma once
// CPU skinning: one job deforms a mesh's vertices by its bones into an interleaved vertex stream.
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Matrix4x4.h"

// One skinning job, handed to DeformSkinnedMesh by value. The position is the first three floats
// of a vertex in both streams.
struct SkinMeshInfo
{
    // Skinned vertices come out in this space: the renderer's, without its scale.
    Matrix4x4f worldToRoot;
    // Local-to-world matrix of each bone, boneCount of them.
    const Matrix4x4f* boneMatrices = nullptr;
    const Matrix4x4f* bindPoses = nullptr;
    // 1, 2 or 4; any other count skins nothing.
    int bonesPerVertex = 0;
    // One bone index (int), BoneInfluence2 or BoneInfluence per vertex, by bonesPerVertex.
    const void* influences = nullptr;
    int boneCount = 0;
    const void* inVertices = nullptr;
    void* outVertices = nullptr;
    int inStride = 0;
    int outStride = 0;
    // The part of each vertex copied unchanged, in whole 32-bit words.
    int copyOffset = 0;
    int copySize = 0;
    int normalOffset = 0;
    int tangentOffset = 0;
    bool skinNormals = false;
    // Only read together with skinNormals.
    bool skinTangents = false;
    // The renderer's own: the output is its mapped vertex buffer rather than a temporary array.
    bool outputMapped = false;
    // Receives the bounds of the skinned positions when not null.
    AABB* bounds = nullptr;
    int vertexCount = 0;
    // Skinning matrix of each bone; DeformSkinnedMesh sets it in its own copy.
    Matrix4x4f* palette = nullptr;
};

// Builds the palette and runs the kernel the job's flags pick. Bone indices are trusted: the
// caller checks them against boneCount.
void DeformSkinnedMesh(SkinMeshInfo info);

// A palette of up to this many bones lives on the stack.
const int kMaxStackPaletteBones = 31;
