// Skinning 10,000 vertices on the CPU into an interleaved buffer of position, normal and one UV
// pair (and a tangent where the kernel skins it), as the skinned renderer lays out its buffer.
// BM_DeformSkinnedMesh is the whole job (palette and the kernel DeformSkinnedMesh picks); the
// others run one kernel family each over the same data, so the fixed-layout loops can be set
// beside the general ones. BM_JobAgainstPlainLoop times the whole job and a plain loop doing the
// same arithmetic for the same layout in every iteration, on the thread's processor time, and
// reports the ratio of the two: at most 1.3 for 1, 2 and 4 bones a vertex, with and without
// normals and tangents.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/Filters/Deformation/MeshSkinningGeneric.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/Quaternion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

namespace
{
// Measures CPU skinning on a synthetic tube mesh whose vertices follow a bent chain of bones. Each
// benchmark builds a SkinScene, which holds the mesh, its interleaved vertex buffer and the bone
// matrices, and takes from it a SkinMeshInfo pointing into that scene, so the scene has to outlive
// the job. The job then goes to DeformSkinnedMesh, straight to one kernel template, or to
// PlainSkin, the hand-written yardstick. Results land in a buffer apart from the input, so each
// pass starts from the same vertices.
const int kVertices = 10000;

// Processor time of the calling thread alone, so time spent waiting while other threads run is
// left out. Only the difference between two calls means anything.
double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
const int kBones = 20;

// A tube of rings along y, each vertex weighted over the bones of its ring and the next.
struct SkinScene
{
    // Owned by the scene and destroyed with it.
    Mesh* mesh = nullptr;
    std::vector<UInt8> source;
    std::vector<UInt8> output;
    std::vector<Matrix4x4f> bones;
    // The bones already combined with their bind poses, ready for the kernels that are called
    // directly and so skip the palette step of the whole job.
    std::vector<Matrix4x4f> palette;
    // Bytes per vertex record: 12 for position, 12 for normal and 8 for UV make 32, and a
    // tangent's 16 more make 48.
    int stride = 0;

    explicit SkinScene(bool tangents)
    {
        std::vector<Vector3f> positions, normals;
        std::vector<float> tangentData;
        std::vector<Vector2f> uv;
        std::vector<BoneInfluence> weights(kVertices);
        // 10,000 vertices at 50 a ring make 200 rings, 0.05 apart in y. Vertex 125 is number 25 of
        // ring 2: half-way round, at y = 0.1.
        const int perRing = 50;
        for (int i = 0; i < kVertices; ++i)
        {
            const float angle = 6.2831853f * float(i % perRing) / float(perRing);
            const float y = float(i / perRing) * 0.05f;
            positions.push_back(Vector3f(std::cos(angle), y, std::sin(angle)));
            normals.push_back(Vector3f(std::cos(angle), 0, std::sin(angle)));
            // The direction of travel round the ring, at right angles to the normal, with 1 as its
            // fourth component.
            tangentData.insert(tangentData.end(), {-std::sin(angle), 0, std::cos(angle), 1});
            uv.push_back(Vector2f(float(i % perRing) / float(perRing), y));
            // Maps the height to a place along the bone chain; the whole part picks the bone and
            // the fraction weights the next one. Ring 100 has y = 5, so along is 9.5 and bones 9
            // and 10 get half each. The top ring reaches 18.905, so with these constants the
            // second index stays at 19 or below without needing the clamp.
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
            // The bind pose undoes the bone's rest position at height 0.5 * b, taking vertices
            // into the bone's own space. The bone matrix then puts them back at that height,
            // shifted in x and turned about z. Bone 0 has neither shift nor turn and leaves its
            // vertices in place; bone 10 moves 1 in x and turns 0.5 radians.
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
        // The mesh describes its channels, and the copy below interleaves them into source and
        // returns the stride. The byte offsets in Job rely on the resulting order: position,
        // normal, UV, tangent.
        VertexBufferData data;
        UInt32 missing = 0;
        mesh->GetVertexBufferData(data, channels, missing);
        source.resize(size_t(CalculateVertexBufferSize(data)));
        stride = CopyVertexDataIntoStridedBuffer(data, source.data());
        // Skinning keeps the record layout, so the output needs exactly as much room as the input.
        output.resize(source.size());
        Matrix4x4f root;
        root.SetIdentity();
        // Read from right to left: into the bone's space, out to its pose, then to the root, which
        // is the identity here. PlainSkin builds its palette with the same product.
        for (int b = 0; b < kBones; ++b)
            palette.push_back((root * bones[size_t(b)]) * mesh->GetBindposes()[size_t(b)]);
    }
    ~SkinScene() { DestroyObject(mesh); }

    // The result borrows the scene's buffers, and all jobs of one scene share its output and
    // palette. The tangents flag should match the one the scene was built with, since the stride
    // comes from the scene.
    SkinMeshInfo Job(int bonesPerVertex, bool normals, bool tangents)
    {
        SkinMeshInfo info;
        info.worldToRoot.SetIdentity();
        info.boneMatrices = bones.data();
        info.bindPoses = mesh->GetBindposes().data();
        info.boneCount = kBones;
        info.bonesPerVertex = bonesPerVertex;
        // The element type follows the bone count, as PlainSkin's casts show: a bare int index for
        // 1, BoneInfluence2 for 2 and BoneInfluence for 4.
        info.influences = mesh->GetSkinInfluence(bonesPerVertex);
        info.inVertices = source.data();
        info.outVertices = output.data();
        info.inStride = info.outStride = stride;
        info.vertexCount = kVertices;
        info.normalOffset = 12;
        info.tangentOffset = 32;
        // The range carried over unskinned. With normals it is only the UV pair, bytes 24 to 31;
        // without them it is everything after the position, 20 bytes in a 32-byte record.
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
    // A null pointer asks for no bounds, so the rows with bounds at 0 and 1 differ by the cost of
    // working them out.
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

// The template parameter hides the file's kBones here: it is the number of bones per vertex, while
// the scene still has 20 bones.
template <int kBones>
void BM_PositionsOnly(benchmark::State& state)
{
    SkinScene scene(false);
    const SkinMeshInfo job = scene.Job(kBones, false, false);
    for (auto _ : state)
    {
        // The palette was filled by the scene's constructor, so the figure holds the kernel
        // without the palette's cost.
        SkinGenericBlendVertex<1, false, kBones, false, false, false>(job, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK_TEMPLATE(BM_PositionsOnly, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PositionsOnly, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PositionsOnly, 4)->Unit(benchmark::kMicrosecond);

// kFixedLayout is the only difference between the paired registrations below, so two rows with
// equal bones and tangents compare the loops directly.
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

// The job's arithmetic written out plainly for this one layout, each vertex a record of
// position, normal and UV pair (and tangent), its bones read straight from the records: the
// palette, then per vertex the weighted matrix (or the weighted points without normals), the
// transformed position and normal scaled to length 1, and the UV pair copied.
template <int kBones, bool kNormals, bool kTangents>
void PlainSkin(const SkinMeshInfo& job, Matrix4x4f* palette)
{
    // Rebuilt on every call, as this cost belongs to the whole job it is compared with.
    for (int b = 0; b < job.boneCount; ++b)
        palette[b] = (job.worldToRoot * job.boneMatrices[b]) * job.bindPoses[b];
    // Floats per record, 48 or 32 bytes. The job's stride is not consulted, so kTangents must
    // match the scene's layout.
    const int floats = kTangents ? 12 : 8;
    const float* in = static_cast<const float*>(job.inVertices);
    float* out = static_cast<float*>(job.outVertices);
    for (int v = 0; v < job.vertexCount; ++v, in += floats, out += floats)
    {
        const Vector3f p(in[0], in[1], in[2]);
        // With only a position to move, each bone transforms the point and the results are
        // weighted, which saves blending a whole matrix.
        if (!kNormals)
        {
            Vector3f position;
            if (kBones == 1)
                position = palette[static_cast<const int*>(job.influences)[v]].MultiplyPoint3(p);
            else
            {
                // The array is viewed both ways, and kBones decides which view is read.
                const BoneInfluence2* two = static_cast<const BoneInfluence2*>(job.influences) + v;
                const BoneInfluence* four = static_cast<const BoneInfluence*>(job.influences) + v;
                const float* w = kBones == 2 ? two->weight : four->weight;
                const int* bone = kBones == 2 ? two->boneIndex : four->boneIndex;
                position = palette[bone[0]].MultiplyPoint3(p) * w[0];
                for (int i = 1; i < kBones; ++i)
                    position += palette[bone[i]].MultiplyPoint3(p) * w[i];
            }
            out[0] = position.x;
            out[1] = position.y;
            out[2] = position.z;
            // The normal and UV pair pass through unchanged. The variants registered without
            // normals have no tangents either, so the record ends at float 8.
            for (int i = 3; i < 8; ++i)
                out[i] = in[i];
            continue;
        }
        Matrix4x4f blended;
        const float* m;
        // A single bone needs no blending, so its palette entry is used in place.
        if (kBones == 1)
            m = palette[static_cast<const int*>(job.influences)[v]].m_Data;
        else
        {
            const BoneInfluence2* two = static_cast<const BoneInfluence2*>(job.influences) + v;
            const BoneInfluence* four = static_cast<const BoneInfluence*>(job.influences) + v;
            const float* w = kBones == 2 ? two->weight : four->weight;
            const int* bone = kBones == 2 ? two->boneIndex : four->boneIndex;
            const float* m0 = palette[bone[0]].m_Data;
            const float* m1 = palette[bone[1]].m_Data;
            // Written relative to kBones so that the indices stay inside the influence: 2 and 3
            // for four bones, 0 and 1 for two, where the sum below leaves m2 and m3 out.
            const float* m2 = palette[bone[kBones - 2]].m_Data;
            const float* m3 = palette[bone[kBones - 1]].m_Data;
            for (int e = 0; e < 16; ++e)
            {
                blended.m_Data[e] = kBones == 2 ? w[1] * m1[e] + w[0] * m0[e]
                                                : ((w[1] * m1[e] + w[0] * m0[e]) + w[2] * m2[e]) + w[3] * m3[e];
            }
            m = blended.m_Data;
        }
        // The matrices are stored column by column, with the translation in elements 12 to 14.
        // Normals and tangents are directions, so they leave that column out.
        out[0] = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        out[1] = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        out[2] = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        const float nx = m[0] * in[3] + m[4] * in[4] + m[8] * in[5];
        const float ny = m[1] * in[3] + m[5] * in[4] + m[9] * in[5];
        const float nz = m[2] * in[3] + m[6] * in[4] + m[10] * in[5];
        // A blend of differing rotations shortens vectors. Neighbouring bones here are 0.05
        // radians apart, so an even mix shrinks a vector in the plane of the bend to about 0.9997
        // of its length.
        const float scale = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
        out[3] = nx * scale;
        out[4] = ny * scale;
        out[5] = nz * scale;
        out[6] = in[6];
        out[7] = in[7];
        if (kTangents)
        {
            const float tx = m[0] * in[8] + m[4] * in[9] + m[8] * in[10];
            const float ty = m[1] * in[8] + m[5] * in[9] + m[9] * in[10];
            const float tz = m[2] * in[8] + m[6] * in[9] + m[10] * in[10];
            const float t = 1.0f / std::sqrt(tx * tx + ty * ty + tz * tz);
            out[8] = tx * t;
            out[9] = ty * t;
            out[10] = tz * t;
            // The tangent's fourth component is a sign rather than part of the direction, so it is
            // neither transformed nor scaled.
            out[11] = in[11];
        }
    }
}

template <int kBones, bool kNormals, bool kTangents>
void BM_JobAgainstPlainLoop(benchmark::State& state)
{
    SkinScene scene(kTangents);
    SkinMeshInfo job = scene.Job(kBones, kNormals, kTangents);
    // A palette of its own, so the plain loop leaves the scene's untouched.
    std::vector<Matrix4x4f> palette(scene.palette.size());
    double engine = 0.0, plain = 0.0;
    for (auto _ : state)
    {
        // Both sides run back to back in each iteration, so a change in processor speed during the
        // run weighs on both alike.
        double start = ThreadSeconds();
        PlainSkin<kBones, kNormals, kTangents>(job, palette.data());
        benchmark::ClobberMemory();
        plain += ThreadSeconds() - start;
        start = ThreadSeconds();
        DeformSkinnedMesh(job);
        benchmark::ClobberMemory();
        const double seconds = ThreadSeconds() - start;
        engine += seconds;
        // Only the engine's time becomes the benchmark's own figure; the plain loop shows up in
        // the counters alone.
        state.SetIterationTime(seconds);
    }
    state.counters["plain_us"] = plain / double(state.iterations()) * 1e6;
    // A ratio of the summed times, so one disturbed iteration counts for little. A value of 1.2
    // means the engine took a fifth longer than the plain loop.
    state.counters["ratio_to_plain"] = engine / plain;
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
// UseManualTime makes the library report the times handed to SetIterationTime instead of its own
// clock, which would include the plain loop.
BENCHMARK_TEMPLATE(BM_JobAgainstPlainLoop, 1, false, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_JobAgainstPlainLoop, 2, false, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_JobAgainstPlainLoop, 4, false, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_JobAgainstPlainLoop, 1, true, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_JobAgainstPlainLoop, 2, true, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_JobAgainstPlainLoop, 4, true, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_JobAgainstPlainLoop, 1, true, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_JobAgainstPlainLoop, 2, true, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_JobAgainstPlainLoop, 4, true, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
