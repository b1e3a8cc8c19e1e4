/*
 * Skins a mesh in two steps: it builds one matrix per bone, then runs a kernel whose options are
 * template arguments, so they are chosen once per job.
 */
#include "Runtime/Filters/Deformation/MeshSkinning.h"

#include "Runtime/Filters/Deformation/MeshSkinningGeneric.h"

#include <memory>

namespace
{
template <bool kBounds, int kBones>
void RunSkinningKernel(const SkinMeshInfo& info, MinMaxAABB* bounds)
{
    if (!info.skinNormals)
        SkinGenericBlendVertex<1, kBounds, kBones, false, false, false>(info, bounds);
    else if (info.copyOffset == 24 && info.copySize == 8)
    {
        if (info.skinTangents)
            SkinGeneric<1, kBounds, kBones, true, true, true>(info, bounds);
        else
            SkinGeneric<1, kBounds, kBones, true, false, true>(info, bounds);
    }
    else if (info.skinTangents)
        SkinGeneric<1, kBounds, kBones, true, true, false>(info, bounds);
    else
        SkinGeneric<1, kBounds, kBones, true, false, false>(info, bounds);
}

template <bool kBounds>
void RunSkinningKernel(const SkinMeshInfo& info, MinMaxAABB* bounds)
{
    switch (info.bonesPerVertex)
    {
    case 1:
        RunSkinningKernel<kBounds, 1>(info, bounds);
        break;
    case 2:
        RunSkinningKernel<kBounds, 2>(info, bounds);
        break;
    case 4:
        RunSkinningKernel<kBounds, 4>(info, bounds);
        break;
    // A count such as 3 runs no kernel and leaves the output vertices untouched.
    default:
        break;
    }
}
}

void DeformSkinnedMesh(SkinMeshInfo info)
{
    Matrix4x4f stackPalette[kMaxStackPaletteBones];
    // Declared at function level because the kernels read the palette after the block that
    // allocates it. With a limit of 31, a 32nd bone moves the palette to the heap.
    std::unique_ptr<Matrix4x4f[]> heapPalette;
    info.palette = nullptr;
    if (info.boneCount > kMaxStackPaletteBones)
    {
        heapPalette.reset(new Matrix4x4f[size_t(info.boneCount)]);
        info.palette = heapPalette.get();
    }
    else if (info.boneCount > 0)
        info.palette = stackPalette;
    // Read right to left: bind pose into bone space, bone to world, world to root.
    for (int i = 0; i < info.boneCount; ++i)
        info.palette[i] = (info.worldToRoot * info.boneMatrices[i]) * info.bindPoses[i];

    MinMaxAABB box;
    if (info.bounds != nullptr)
        RunSkinningKernel<true>(info, &box);
    else
        RunSkinningKernel<false>(info, nullptr);
    if (info.bounds != nullptr)
        info.bounds->FromMinMaxAABB(box);
}
