// Skinning 10,000 vertices on the CPU into an interleaved buffer of position, normal and one UV
// pair (and a tangent where the kernel skins it), as the skinned renderer lays out its buffer.
// BM_DeformSkinnedMesh is the whole job (palette and the kernel DeformSkinnedMesh picks); the
// others run one kernel family each over the same data, so the fixed-layout loops can be set
// beside the general ones.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/Filters/Deformation/MeshSkinningGeneric.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/Quaternion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
const int kVertices = 10000;
const int kBones = 20;

// A tube of rings along y, each vertex weighted over the bones of its ring and the next.
struct SkinScene
{
    Mesh* mesh = nullptr;
    std::vector<UInt8> source;
    std::vector<UInt8> output;
    std::vector<Matrix4x4f> bones;
    std::vector<Matrix4x4f> palette;
    int stride = 0;

    explicit SkinScene(bool tangents)
    {
        std::vector<Vector3f> positions, normals;
        std::vector<float> tangentData;
        std::vector<Vector2f> uv;
        std::vector<BoneInfluence> weights(kVertices);
        const int perRing = 50;
        for (int i = 0; i < kVertices; ++i)
        {
            const float angle = 6.2831853f * float(i % perRing) / float(perRing);
            const float y = float(i / perRing) * 0.05f;
            positions.push_back(Vector3f(std::cos(angle), y, std::sin(angle)));
            normals.push_back(Vector3f(std::cos(angle), 0, std::sin(angle)));
            tangentData.insert(tangentData.end(), {-std::sin(angle), 0, std::cos(angle), 1});
            uv.push_back(Vector2f(float(i % perRing) / float(perRing), y));
            const float along = y / (float(kVertices / perRing) * 0.05f) * float(kBones - 1);
            const int bone = int(along);
            const float t = along - float(bone);
            weights[size_t(i)].weight[0] = 1.0f - t;
            weights[size_t(i)].weight[1] = t;
            weights[size_t(i)].boneIndex[0] = bone;
            weights[size_t(i)].boneIndex[1] = bone + 1 < kBones ? bone + 1 : bone;
        }
        std::vector<Matrix4x4f> poses(kBones);
        for (int b = 0; b < kBones; ++b)
        {
            poses[size_t(b)].SetTranslate(Vector3f(0, -0.5f * float(b), 0));
            Quaternionf bend = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.05f * float(b));
            bones.push_back(Matrix4x4f().SetTR(Vector3f(0.1f * float(b), 0.5f * float(b), 0), bend));
        }
        mesh = new Mesh(kCreateObjectDefault);
        mesh->SetVertices(positions.data(), unsigned(kVertices));
        mesh->SetNormals(normals.data(), kVertices);
        if (tangents)
            mesh->SetTangents(tangentData.data(), kVertices);
        mesh->SetUV(uv.data(), kVertices);
        mesh->SetBoneWeights(weights.data(), kVertices);
        mesh->SetBindposes(poses.data(), kBones);

        UInt32 channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);
        if (tangents)
            channels |= 1u << kShaderChannelTangent;
        VertexBufferData data;
        UInt32 missing = 0;
        mesh->GetVertexBufferData(data, channels, missing);
        source.resize(size_t(CalculateVertexBufferSize(data)));
        stride = CopyVertexDataIntoStridedBuffer(data, source.data());
        output.resize(source.size());
        Matrix4x4f root;
        root.SetIdentity();
        for (int b = 0; b < kBones; ++b)
            palette.push_back((root * bones[size_t(b)]) * mesh->GetBindposes()[size_t(b)]);
    }
    ~SkinScene() { DestroyObject(mesh); }

    SkinMeshInfo Job(int bonesPerVertex, bool normals, bool tangents)
    {
        SkinMeshInfo info;
        info.worldToRoot.SetIdentity();
        info.boneMatrices = bones.data();
        info.bindPoses = mesh->GetBindposes().data();
        info.boneCount = kBones;
        info.bonesPerVertex = bonesPerVertex;
        info.influences = mesh->GetSkinInfluence(bonesPerVertex);
        info.inVertices = source.data();
        info.outVertices = output.data();
        info.inStride = info.outStride = stride;
        info.vertexCount = kVertices;
        info.normalOffset = 12;
        info.tangentOffset = 32;
        info.copyOffset = normals ? 24 : 12;
        info.copySize = normals ? 8 : stride - 12;
        info.skinNormals = normals;
        info.skinTangents = tangents;
        info.palette = palette.data();
        return info;
    }
};

void BM_DeformSkinnedMesh(benchmark::State& state)
{
    SkinScene scene(false);
    SkinMeshInfo job = scene.Job(int(state.range(0)), true, false);
    AABB bounds;
    job.bounds = state.range(1) != 0 ? &bounds : nullptr;
    for (auto _ : state)
    {
        DeformSkinnedMesh(job);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_DeformSkinnedMesh)->ArgNames({"bones", "bounds"})->Args({2, 0})->Args({1, 0})->Args({4, 0})->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);

template <int kBones>
void BM_PositionsOnly(benchmark::State& state)
{
    SkinScene scene(false);
    const SkinMeshInfo job = scene.Job(kBones, false, false);
    for (auto _ : state)
    {
        SkinGenericBlendVertex<1, false, kBones, false, false, false>(job, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK_TEMPLATE(BM_PositionsOnly, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PositionsOnly, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PositionsOnly, 4)->Unit(benchmark::kMicrosecond);

template <int kBones, bool kTangents, bool kFixedLayout>
void BM_Normals(benchmark::State& state)
{
    SkinScene scene(kTangents);
    const SkinMeshInfo job = scene.Job(kBones, true, kTangents);
    for (auto _ : state)
    {
        SkinGeneric<1, false, kBones, true, kTangents, kFixedLayout>(job, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK_TEMPLATE(BM_Normals, 1, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 1, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 2, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 2, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 4, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 4, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 1, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 1, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 2, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 2, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 4, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Normals, 4, true, true)->Unit(benchmark::kMicrosecond);
}
