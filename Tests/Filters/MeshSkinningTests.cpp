// The skinning kernels against a plain skinner written here, over meshes made with the mesh's own
// setters and interleaved as the skinned renderer interleaves them.
#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/Filters/Deformation/MeshSkinningGeneric.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/Graphics/Support/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// Runs skinning jobs over interleaved vertex data and compares the output with expected vertices
// and bounds. Usually a mesh is built, Interleave packs the channels picked by these bits into a
// Stream, MakeJob describes the work, and DeformSkinnedMesh writes to a byte vector that At and
// FloatAt read back. SkinPlainly computes the same vertices independently, and Near compares them
// within a tolerance; where two kernels or two palette locations must agree, the bytes are
// compared exactly. A job only borrows pointers to the stream, the output, the bones and the mesh
// data, so all of them must outlive the call.
const UInt32 kPositionBit = 1u << kShaderChannelVertex;
const UInt32 kNormalBit = 1u << kShaderChannelNormal;
const UInt32 kColorBit = 1u << kShaderChannelColor;
const UInt32 kUVBit = 1u << kShaderChannelTexCoord0;
const UInt32 kTangentBit = 1u << kShaderChannelTangent;

// A cloud of vertices with every channel, each vertex weighted over four of boneCount bones
// (weights sum to 1), and one bind pose per bone.
Mesh* NewSkinnedCloud(const std::string& name, int vertexCount, int boneCount, unsigned seed)
{
    // A fixed seed repeats the same cloud from run to run. Standard libraries may turn the
    // engine's output into different floats, so tests take their expected values from the mesh and
    // not from written numbers.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> bone(0, boneCount - 1);
    std::vector<Vector3f> vertices, normals;
    std::vector<float> tangents;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBAf> colors;
    std::vector<BoneInfluence> weights(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
    {
        vertices.push_back(Vector3f(unit(random), unit(random), unit(random)) * 3.0f);
        // Adding 2 puts z between 1 and 3, so the vector cannot have zero length when it is
        // normalised.
        normals.push_back(NormalizeFast(Vector3f(unit(random), unit(random), unit(random) + 2.0f)));
        // x lies between 1 and 3, so a tangent is not zero, but its length is not 1 either. The
        // fourth value alternates, 1 for even vertices and -1 for odd ones, which lets a test
        // predict it from the vertex number.
        tangents.insert(tangents.end(), {unit(random) + 2.0f, unit(random), unit(random), i % 2 == 0 ? 1.0f : -1.0f});
        uv.push_back(Vector2f(unit(random), unit(random)));
        colors.push_back(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f));
        float sum = 0;
        for (int b = 0; b < 4; ++b)
        {
            // Weights start between 0.5 and 2.5, so all four are positive and their sum is at
            // least 2 when they are divided by it. The same bone may be drawn more than once for a
            // vertex.
            weights[size_t(i)].weight[b] = unit(random) + 1.5f;
            weights[size_t(i)].boneIndex[b] = bone(random);
            sum += weights[size_t(i)].weight[b];
        }
        for (float& w : weights[size_t(i)].weight)
            w /= sum;
    }
    std::vector<Matrix4x4f> poses(static_cast<size_t>(boneCount));
    for (int b = 0; b < boneCount; ++b)
    {
        // The axis has fixed x and z parts, so it is not zero for any bone. Bone 0 gets an angle
        // of 0 and no offset, the others a different inverse transform each.
        Quaternionf rotation = AxisAngleToQuaternion(NormalizeFast(Vector3f(1, float(b), 2)), 0.3f * float(b));
        poses[size_t(b)].SetTRInverse(Vector3f(0, 0.5f * float(b), 0), rotation);
    }
    Mesh* mesh = MeshTest::NewMesh(name);
    mesh->SetVertices(vertices.data(), unsigned(vertexCount));
    mesh->SetNormals(normals.data(), vertexCount);
    mesh->SetTangents(tangents.data(), vertexCount);
    mesh->SetUV(uv.data(), vertexCount);
    mesh->SetColors(colors.data(), vertexCount);
    mesh->SetBoneWeights(weights.data(), vertexCount);
    // One pose per bone, at the same index that the influences use. A job needs at least as many
    // poses as it has bone matrices.
    mesh->SetBindposes(poses.data(), boneCount);
    return mesh;
}

// Bones turned and moved apart, as an animation leaves them.
std::vector<Matrix4x4f> PosedBones(int boneCount)
{
    std::vector<Matrix4x4f> bones(static_cast<size_t>(boneCount));
    for (int b = 0; b < boneCount; ++b)
    {
        // The axis keeps y = 1 and z = -1, so it can be normalised for any bone. The angle starts
        // at 0.7, so even bone 0 is turned. Each matrix depends on its index alone, so a longer
        // list begins with the same bones as a shorter one.
        Quaternionf rotation = AxisAngleToQuaternion(NormalizeFast(Vector3f(float(b % 3), 1, -1)), 0.7f + 0.2f * float(b));
        bones[size_t(b)].SetTRS(Vector3f(0.25f * float(b), 1.0f, -0.5f * float(b)), rotation, Vector3f(1, 1, 1));
    }
    return bones;
}

// An interleaved source stream of the mesh's channels, and the offsets the renderer derives.
struct Stream
{
    // An offset stays 0 when the stream does not have that channel, so it has a meaning only
    // together with the channel bits used to build the stream.
    std::vector<UInt8> bytes;
    int stride = 0;
    int normalOffset = 0;
    int tangentOffset = 0;
    int totalSize = 0;
};

Stream Interleave(Mesh& mesh, UInt32 channels)
{
    VertexBufferData data;
    UInt32 missing = 0;
    mesh.GetVertexBufferData(data, channels, missing);
    Stream stream;
    // The buffer is sized for the whole mesh before the copy, which fills it and returns the
    // stride.
    stream.bytes.resize(size_t(CalculateVertexBufferSize(data)));
    stream.stride = CopyVertexDataIntoStridedBuffer(data, stream.bytes.data());
    int offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        if (c == kShaderChannelNormal)
            stream.normalOffset = offset;
        if (c == kShaderChannelTangent)
            stream.tangentOffset = offset;
        // Channels follow each other in the order of their numbers, so the offset of one is the
        // sum of the sizes before it. Position, normal, a UV pair and tangent give 0, 12, 24 and
        // 32, and a total of 48.
        offset += VBO::GetChannelByteSize(c);
    }
    stream.totalSize = offset;
    return stream;
}

// The inverse of a move and a turn, so it is not the identity. A kernel that left this matrix out,
// or multiplied it on the wrong side, would give visibly different vertices.
Matrix4x4f RootMatrix()
{
    Matrix4x4f root;
    root.SetTRInverse(Vector3f(0.5f, -1.0f, 2.0f), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.4f));
    return root;
}

// A job over the stream as the renderer fills it: normals and tangents skinned where the stream
// has them and asked for.
SkinMeshInfo MakeJob(Mesh& mesh, const Stream& in, std::vector<UInt8>& out, int bones, bool normals, bool tangents,
    const std::vector<Matrix4x4f>& boneMatrices, const Matrix4x4f& root)
{
    SkinMeshInfo info;
    info.worldToRoot = root;
    // Borrowed pointers: the vectors passed in must stay alive and must not be resized while the
    // job is in use.
    info.boneMatrices = boneMatrices.data();
    info.bindPoses = mesh.GetBindposes().data();
    info.boneCount = int(boneMatrices.size());
    info.bonesPerVertex = bones;
    // The type behind this pointer depends on the bone count, so both fields must be changed
    // together.
    info.influences = mesh.GetSkinInfluence(bones);
    info.inVertices = in.bytes.data();
    info.outVertices = out.data();
    info.inStride = in.stride;
    info.outStride = in.stride;
    info.vertexCount = int(mesh.GetVertexCount());
    info.normalOffset = in.normalOffset;
    info.tangentOffset = in.tangentOffset;
    // At first everything after the position is copied. Skinned normals are then taken off the
    // front and skinned tangents off the end. For a 48-byte vertex with both, 36 bytes from offset
    // 12 become 24 from offset 24, and then 8.
    info.copyOffset = in.normalOffset;
    info.copySize = in.totalSize - in.normalOffset;
    if (normals)
    {
        info.skinNormals = true;
        info.copyOffset += 12;
        info.copySize -= 12;
        // Tangents are considered only together with normals; asked for on their own they are
        // copied like the other channels.
        if (tangents)
        {
            // The tangent is the last channel in the stream, so the size shrinks while the offset
            // stays.
            info.skinTangents = true;
            info.copySize -= 16;
        }
    }
    return info;
}

// The plain skinner: every bone's full matrix applied on its own, the results weighted in double
// precision, directions renormalised.
struct Reference
{
    std::vector<Vector3f> positions, normals, tangents;
    MinMaxAABB box;
};

// Works from the same bones, poses and influences as the kernels but shares none of their code.
// Each bone's full matrix is applied to the vertex by itself and the results are blended, where a
// kernel may blend matrices first. A normal or tangent that blends to zero would be divided by
// zero here, so the test with a zero normal uses written values instead.
Reference SkinPlainly(Mesh& mesh, int bones, const std::vector<Matrix4x4f>& boneMatrices, const Matrix4x4f& root)
{
    Reference ref;
    const std::vector<Matrix4x4f> poses(mesh.GetBindposes().begin(), mesh.GetBindposes().end());
    const void* influences = mesh.GetSkinInfluence(bones);
    for (unsigned v = 0; v < mesh.GetVertexCount(); ++v)
    {
        int index[4] = {0, 0, 0, 0};
        // One-bone influences store no weight, so the default of 1 on the first entry serves that
        // case.
        float weight[4] = {1, 0, 0, 0};
        // The influence data has no type of its own: one integer per vertex for one bone,
        // BoneInfluence2 for two, BoneInfluence for four. A wrong count here would read the wrong
        // layout.
        if (bones == 1)
            index[0] = static_cast<const SInt32*>(influences)[v];
        else if (bones == 2)
        {
            const BoneInfluence2& inf = static_cast<const BoneInfluence2*>(influences)[v];
            for (int i = 0; i < 2; ++i)
            {
                index[i] = inf.boneIndex[i];
                weight[i] = inf.weight[i];
            }
        }
        else
        {
            const BoneInfluence& inf = static_cast<const BoneInfluence*>(influences)[v];
            for (int i = 0; i < 4; ++i)
            {
                index[i] = inf.boneIndex[i];
                weight[i] = inf.weight[i];
            }
        }
        // Summing in double precision makes the order of the bones matter far less than it does in
        // float.
        double p[3] = {0, 0, 0}, n[3] = {0, 0, 0}, t[3] = {0, 0, 0};
        const Tangent& space = mesh.GetTangentSpace()[v];
        for (int i = 0; i < bones; ++i)
        {
            // The pose is applied first, then the bone, then the root. The kernels' palette is
            // built with the same order of products.
            const Matrix4x4f m = (root * boneMatrices[size_t(index[i])]) * poses[size_t(index[i])];
            const Vector3f q = m.MultiplyPoint3(mesh.GetVertices()[v]);
            const Vector3f qn = m.MultiplyVector3(space.normal);
            const Vector3f qt = m.MultiplyVector3(space.tangent);
            for (int c = 0; c < 3; ++c)
            {
                p[c] += double(weight[i]) * double(q[c]);
                n[c] += double(weight[i]) * double(qn[c]);
                t[c] += double(weight[i]) * double(qt[c]);
            }
        }
        const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        ref.positions.push_back(Vector3f(float(p[0]), float(p[1]), float(p[2])));
        ref.normals.push_back(Vector3f(float(n[0] / nl), float(n[1] / nl), float(n[2] / nl)));
        ref.tangents.push_back(Vector3f(float(t[0] / tl), float(t[1] / tl), float(t[2] / tl)));
        // The box grows from the positions after rounding to float, the values that the kernels'
        // output is compared with.
        ref.box.Encapsulate(ref.positions.back());
    }
    return ref;
}

// Copies the bytes out, because a float may not be read through a pointer into a byte buffer at an
// arbitrary offset.
Vector3f At(const std::vector<UInt8>& bytes, size_t offset)
{
    Vector3f v;
    std::memcpy(&v, bytes.data() + offset, sizeof(v));
    return v;
}

float FloatAt(const std::vector<UInt8>& bytes, size_t offset)
{
    float f;
    std::memcpy(&f, bytes.data() + offset, sizeof(f));
    return f;
}

::testing::AssertionResult Near(const Vector3f& actual, const Vector3f& expected)
{
    for (int c = 0; c < 3; ++c)
    {
        // The tolerance is 1e-5 for values up to 1 and grows with larger ones: an expected 20
        // allows 2e-4.
        const float scale = std::max(1.0f, std::fabs(expected[c]));
        // Written as a negated comparison so that a NaN, for which each comparison is false, fails
        // the check.
        if (!(std::fabs(actual[c] - expected[c]) <= 1e-5f * scale))
            return ::testing::AssertionFailure() << "component " << c << ": " << actual[c] << " against " << expected[c];
    }
    return ::testing::AssertionSuccess();
}

// The normals kernel for the job's bone count, with bounds.
template <bool kTangents, bool kFixedLayout>
void RunNormalsKernel(const SkinMeshInfo& job, MinMaxAABB* box)
{
    // The bone count is a template argument, so the run-time value has to be turned into one of
    // three instantiations. A count other than 1 or 2 ends up in the four-bone kernel, so callers
    // pass 1, 2 or 4.
    if (job.bonesPerVertex == 1)
        SkinGeneric<1, true, 1, true, kTangents, kFixedLayout>(job, box);
    else if (job.bonesPerVertex == 2)
        SkinGeneric<1, true, 2, true, kTangents, kFixedLayout>(job, box);
    else
        SkinGeneric<1, true, 4, true, kTangents, kFixedLayout>(job, box);
}

class MeshSkinning : public MeshTest::MeshFixture
{
};

// Selects a kernel and a stream layout. Tangents are set only together with normals, as MakeJob
// would ignore them otherwise.
struct KernelCase
{
    int bones;
    bool normals;
    bool tangents;
    bool bounds;
    // Colours in the stream put the copied words elsewhere than the fixed layout's.
    bool colors;
};

std::string Describe(const KernelCase& c)
{
    return std::to_string(c.bones) + " bones" + (c.normals ? ", normals" : "") + (c.tangents ? ", tangents" : "") +
        (c.bounds ? ", bounds" : "") + (c.colors ? ", colours" : "");
}
}

TEST_F(MeshSkinning, EveryKernelMatchesThePlainSkinner)
{
    Mesh* mesh = Keep(NewSkinnedCloud("Cloud", 200, 6, 7));
    const std::vector<Matrix4x4f> bones = PosedBones(6);
    const Matrix4x4f root = RootMatrix();
    std::vector<KernelCase> cases;
    // Three bone counts, with and without bounds, times five channel choices make 30 cases.
    for (int b : {1, 2, 4})
    {
        for (bool bounds : {false, true})
        {
            cases.push_back({b, false, false, bounds, false});
            cases.push_back({b, true, false, bounds, false});
            cases.push_back({b, true, true, bounds, false});
            cases.push_back({b, true, true, bounds, true});
            cases.push_back({b, true, false, bounds, true});
        }
    }
    for (const KernelCase& c : cases)
    {
        SCOPED_TRACE(Describe(c));
        // The stream has normals even when the case does not skin them, so the test can check that
        // they are then copied unchanged.
        const UInt32 channels = kPositionBit | kNormalBit | kUVBit | (c.tangents ? kTangentBit : 0) | (c.colors ? kColorBit : 0);
        const Stream in = Interleave(*mesh, channels);
        // The filler makes a byte that the kernel failed to write stand out from the input.
        std::vector<UInt8> out(in.bytes.size(), 0xCD);
        // A box that no skinned cloud would produce, so a missing write is noticed when bounds are
        // asked for, and an unwanted one when they are not.
        AABB bounds(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
        SkinMeshInfo job = MakeJob(*mesh, in, out, c.bones, c.normals, c.tangents, bones, root);
        job.bounds = c.bounds ? &bounds : nullptr;
        DeformSkinnedMesh(job);

        const Reference ref = SkinPlainly(*mesh, c.bones, bones, root);
        for (size_t v = 0; v < ref.positions.size(); ++v)
        {
            const size_t base = v * size_t(in.stride);
            ASSERT_TRUE(Near(At(out, base), ref.positions[v])) << "position of vertex " << v;
            // An unskinned normal belongs to the copied bytes and must match exactly; a skinned
            // one only within the tolerance.
            if (c.normals)
                ASSERT_TRUE(Near(At(out, base + size_t(in.normalOffset)), ref.normals[v])) << "normal of vertex " << v;
            else
                ASSERT_EQ(std::memcmp(&out[base + 12], &in.bytes[base + 12], 12), 0) << "untouched normal of vertex " << v;
            if (c.tangents)
            {
                ASSERT_TRUE(Near(At(out, base + size_t(in.tangentOffset)), ref.tangents[v])) << "tangent of vertex " << v;
                // The tangent's fourth value is not a direction and must come through exactly, in
                // the alternating signs that NewSkinnedCloud gave it.
                ASSERT_EQ(FloatAt(out, base + size_t(in.tangentOffset) + 12), v % 2 == 0 ? 1.0f : -1.0f);
            }
            // Everything after the skinned part comes through byte for byte.
            const size_t rest = size_t(job.copyOffset);
            ASSERT_EQ(std::memcmp(&out[base + rest], &in.bytes[base + rest], size_t(job.copySize)), 0) << "vertex " << v;
        }
        if (c.bounds)
        {
            AABB expected;
            // The expected box goes through the same conversion from minimum and maximum to centre
            // and extent, so only the kernel's limits are under test.
            expected.FromMinMaxAABB(ref.box);
            EXPECT_TRUE(Near(bounds.m_Center, expected.m_Center));
            EXPECT_TRUE(Near(bounds.m_Extent, expected.m_Extent));
        }
        else
            EXPECT_EQ(bounds.m_Center, Vector3f(9, 9, 9));
    }
}

// The positions-only kernels copy what follows each position with a count of words fixed when
// compiled for the common layouts and read from the job for the others: every count, known or
// not, comes through whole beside the skinned position.
TEST_F(MeshSkinning, PositionsOnlyKernelsCopyEveryLayoutsRestWhole)
{
    Mesh* mesh = Keep(NewSkinnedCloud("Cloud", 64, 5, 11));
    const std::vector<Matrix4x4f> bones = PosedBones(5);
    const Matrix4x4f root = RootMatrix();
    std::mt19937 random(3);
    // Each number of words gives its own stride, from 12 bytes with nothing to copy up to 52 with
    // ten words.
    for (int words : {0, 1, 2, 3, 5, 6, 7, 9, 10})
    {
        for (int b : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << words << " words after the position, " << b << " bones");
            Stream in;
            in.stride = 12 + 4 * words;
            in.bytes.resize(size_t(in.stride) * mesh->GetVertexCount());
            // Random bytes in the copied words make a word that is dropped, moved or changed show
            // up in the comparison. The positions are written over them next, since those have to
            // be real floats.
            for (UInt8& byte : in.bytes)
                byte = UInt8(random());
            for (unsigned v = 0; v < mesh->GetVertexCount(); ++v)
                std::memcpy(&in.bytes[v * size_t(in.stride)], &mesh->GetVertices()[v], 12);
            std::vector<UInt8> out(in.bytes.size(), 0xCD);
            SkinMeshInfo job = MakeJob(*mesh, in, out, b, false, false, bones, root);
            // This stream was built by hand and has no channel offsets, so the copy range that
            // MakeJob derived from them is replaced.
            job.copyOffset = 12;
            job.copySize = 4 * words;
            DeformSkinnedMesh(job);
            const Reference ref = SkinPlainly(*mesh, b, bones, root);
            for (size_t v = 0; v < ref.positions.size(); ++v)
            {
                const size_t base = v * size_t(in.stride);
                ASSERT_TRUE(Near(At(out, base), ref.positions[v])) << "position of vertex " << v;
                ASSERT_EQ(std::memcmp(&out[base + 12], &in.bytes[base + 12], size_t(4 * words)), 0) << "vertex " << v;
            }
        }
    }
}

TEST_F(MeshSkinning, FixedLayoutKernelEqualsTheGeneralOneBitForBit)
{
    Mesh* mesh = Keep(NewSkinnedCloud("Cloud", 300, 5, 11));
    const std::vector<Matrix4x4f> bones = PosedBones(5);
    for (bool tangents : {false, true})
    {
        // Position, normal and a UV pair leave the words at 24 and 28 to copy, with or without a
        // tangent after them.
        const Stream in = Interleave(*mesh, kPositionBit | kNormalBit | kUVBit | (tangents ? kTangentBit : 0));
        std::vector<UInt8> fixedOut(in.bytes.size(), 0xCD), generalOut(in.bytes.size(), 0xCD);
        SkinMeshInfo job = MakeJob(*mesh, in, fixedOut, 4, true, tangents, bones, RootMatrix());
        // The fixed-layout kernels are called directly below, so the job must really have their
        // layout: 8 bytes to copy at offset 24.
        ASSERT_EQ(job.copyOffset, 24);
        ASSERT_EQ(job.copySize, 8);
        // Calling a kernel directly skips DeformSkinnedMesh, so the palette is filled here: one
        // finished matrix per bone, root times bone times pose. The vector must outlive the kernel
        // calls.
        std::vector<Matrix4x4f> palette(bones.size());
        for (size_t b = 0; b < bones.size(); ++b)
            palette[b] = (job.worldToRoot * bones[b]) * mesh->GetBindposes()[b];
        job.palette = palette.data();
        for (int count : {1, 2, 4})
        {
            SCOPED_TRACE(std::to_string(count) + (tangents ? " bones with tangents" : " bones"));
            // Count and influences change together, as each count has its own influence layout.
            job.bonesPerVertex = count;
            job.influences = mesh->GetSkinInfluence(count);
            MinMaxAABB fixedBox, generalBox;
            // Both kernels read the same job and differ only in the output and the box they write,
            // so any difference comes from the kernel.
            job.outVertices = fixedOut.data();
            tangents ? RunNormalsKernel<true, true>(job, &fixedBox) : RunNormalsKernel<false, true>(job, &fixedBox);
            job.outVertices = generalOut.data();
            tangents ? RunNormalsKernel<true, false>(job, &generalBox) : RunNormalsKernel<false, false>(job, &generalBox);
            // Exact equality is asked for, not closeness: the choice between the two kernels must
            // not change a single bit of a vertex.
            EXPECT_EQ(fixedOut, generalOut);
            EXPECT_EQ(std::memcmp(&fixedBox, &generalBox, sizeof(MinMaxAABB)), 0);
            // And DeformSkinnedMesh picks one of them: its result is the same again.
            std::vector<UInt8> picked(in.bytes.size(), 0xCD);
            // A copy of the job, so that sending its output elsewhere leaves the original as it is
            // for the next count.
            SkinMeshInfo whole = job;
            whole.outVertices = picked.data();
            DeformSkinnedMesh(whole);
            EXPECT_EQ(picked, generalOut);
        }
    }
}

TEST_F(MeshSkinning, PaletteOnTheStackAndOnTheHeapGiveTheSameVertices)
{
    // Vertices use bones 0 to 30 only; the 32nd bone just moves the palette to the heap.
    Mesh* mesh = Keep(NewSkinnedCloud("Cloud", 100, kMaxStackPaletteBones, 3));
    std::vector<Matrix4x4f> poses(mesh->GetBindposes().begin(), mesh->GetBindposes().end());
    // The extra pose matches the extra bone in number only. No vertex refers to it, so its value
    // cannot reach the output.
    poses.push_back(poses.front());
    mesh->SetBindposes(poses.data(), int(poses.size()));
    const std::vector<Matrix4x4f> bones32 = PosedBones(kMaxStackPaletteBones + 1);
    // The first 31 of the same matrices, so both runs see identical bones wherever a vertex uses
    // one.
    const std::vector<Matrix4x4f> bones31(bones32.begin(), bones32.end() - 1);
    const Stream in = Interleave(*mesh, kPositionBit | kNormalBit | kUVBit | kTangentBit);
    for (int count : {1, 2, 4})
    {
        SCOPED_TRACE(count);
        std::vector<UInt8> stackOut(in.bytes.size()), heapOut(in.bytes.size());
        AABB stackBounds, heapBounds;
        // The job takes its bone count from the matrices passed in, not from the mesh's poses.
        // That count is the only input that differs between the two runs.
        SkinMeshInfo job = MakeJob(*mesh, in, stackOut, count, true, true, bones31, RootMatrix());
        job.bounds = &stackBounds;
        DeformSkinnedMesh(job);
        // The job is built anew, so nothing from the first run is carried over.
        job = MakeJob(*mesh, in, heapOut, count, true, true, bones32, RootMatrix());
        job.bounds = &heapBounds;
        DeformSkinnedMesh(job);
        EXPECT_EQ(stackOut, heapOut);
        EXPECT_EQ(stackBounds, heapBounds);
    }
}

TEST_F(MeshSkinning, WeightsAreUsedAsStoredAndDirectionsStayNumbers)
{
    // Four bones at the root with weights summing to 0.5: no renormalisation pulls the vertex
    // halfway to the root's origin. A zero normal stays zero; a left-handed tangent stays so.
    Mesh* mesh = MeshTest::NewMesh("Halved");
    Keep(mesh);
    // Vertex 0 has the zero normal and vertex 1 a unit one, so a single run covers both outcomes
    // of renormalising.
    const Vector3f vertices[] = {Vector3f(2, -4, 6), Vector3f(1, 1, 1)};
    const Vector3f normals[] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0)};
    const float tangents[] = {1, 0, 0, -1, 0, 0, 1, -1};
    const Vector2f uv[] = {Vector2f(0.25f, 0.5f), Vector2f(1, 1)};
    BoneInfluence weights[2];
    for (BoneInfluence& w : weights)
    {
        for (int b = 0; b < 4; ++b)
        {
            // Four times 0.125 is exactly 0.5 in binary, as are the halved positions, so the
            // results can be compared without a tolerance.
            w.weight[b] = 0.125f;
            w.boneIndex[b] = b;
        }
    }
    Matrix4x4f poses[4];
    for (Matrix4x4f& pose : poses)
        pose.SetIdentity();
    mesh->SetVertices(vertices, 2);
    mesh->SetNormals(normals, 2);
    mesh->SetTangents(tangents, 2);
    mesh->SetUV(uv, 2);
    mesh->SetBoneWeights(weights, 2);
    mesh->SetBindposes(poses, 4);
    const std::vector<Matrix4x4f> bones(4, Matrix4x4f().SetIdentity());
    Matrix4x4f root;
    root.SetIdentity();
    const Stream in = Interleave(*mesh, kPositionBit | kNormalBit | kUVBit | kTangentBit);
    // Runs the positions-only kernel and the one with normals and tangents, as both must use the
    // weights in the same way.
    for (bool normalsToo : {false, true})
    {
        SCOPED_TRACE(normalsToo ? "with normals" : "positions only");
        std::vector<UInt8> out(in.bytes.size());
        DeformSkinnedMesh(MakeJob(*mesh, in, out, 4, normalsToo, normalsToo, bones, root));
        // Half of (2, -4, 6). Weights scaled up to a sum of 1 would have returned the vertex
        // itself.
        EXPECT_EQ(At(out, 0), Vector3f(1, -2, 3));
        if (!normalsToo)
            continue;
        // The halved matrix scales directions too; renormalising gives them back their length.
        EXPECT_EQ(At(out, size_t(in.normalOffset)), Vector3f(0, 0, 0));
        // The second vertex's normal, one stride further: it is halved to (0, 0.5, 0) and must
        // come back to length 1.
        EXPECT_EQ(At(out, size_t(in.stride + in.normalOffset)), Vector3f(0, 1, 0));
        EXPECT_EQ(FloatAt(out, size_t(in.tangentOffset) + 12), -1.0f);
        EXPECT_EQ(At(out, size_t(in.tangentOffset)), Vector3f(1, 0, 0));
    }
}

// A bone count with no kernel leaves each output byte alone, yet the bounds are still written. The
// empty box runs from plus to minus infinity, so its centre is infinity minus infinity, a NaN, and
// its extent is minus infinity.
TEST_F(MeshSkinning, ThreeBonesAVertexWritesNothingAndBoundsAreTheEmptyBox)
{
    Mesh* mesh = Keep(NewSkinnedCloud("Cloud", 20, 4, 5));
    const std::vector<Matrix4x4f> bones = PosedBones(4);
    const Stream in = Interleave(*mesh, kPositionBit | kNormalBit | kUVBit);
    for (bool normals : {false, true})
    {
        std::vector<UInt8> out(in.bytes.size(), 0xCD);
        AABB bounds(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
        SkinMeshInfo job = MakeJob(*mesh, in, out, 4, normals, false, bones, RootMatrix());
        // Changed after MakeJob, so the influences are valid four-bone data and only the count is
        // unsupported.
        job.bonesPerVertex = 3;
        job.bounds = &bounds;
        DeformSkinnedMesh(job);
        EXPECT_EQ(out, std::vector<UInt8>(in.bytes.size(), 0xCD));
        AABB empty;
        empty.FromMinMaxAABB(MinMaxAABB());
        // A NaN is not equal to itself, so the centres are tested for being NaN and not for
        // equality.
        EXPECT_TRUE(std::isnan(bounds.m_Center.x) && std::isnan(empty.m_Center.x));
        EXPECT_EQ(bounds.m_Extent, empty.m_Extent);
        EXPECT_EQ(bounds.m_Extent.x, -std::numeric_limits<float>::infinity());
    }
}

TEST_F(MeshSkinning, FourBonesAreSummedInTheKernelsOrder)
{
    // Bones moved along x by 1, 1e8, -1e8 and 1 (vertex bones 0 to 3, weights 1); near 1e8 a
    // float steps by 8, so a 1 added to it is lost. The position kernels sum bone 1, then 2, 3 and
    // 0: ((1e8 - 1e8) + 1) + 1 keeps both ones, where summing in bone order keeps one. The matrix
    // kernels sum bone 1 and 0 first: ((1e8 + 1) - 1e8) + 1 keeps only bone 3's.
    Mesh* mesh = MeshTest::NewMesh("Ordered");
    Keep(mesh);
    // With the vertex at the origin and all other matrices the identity, the resulting x is just
    // the weighted sum of the four shifts.
    const Vector3f vertices[] = {Vector3f(0, 0, 0)};
    const Vector3f normals[] = {Vector3f(0, 1, 0)};
    const Vector2f uv[] = {Vector2f(0, 0)};
    BoneInfluence weights[1];
    for (int b = 0; b < 4; ++b)
    {
        weights[0].weight[b] = 1.0f;
        weights[0].boneIndex[b] = b;
    }
    Matrix4x4f poses[4];
    for (Matrix4x4f& pose : poses)
        pose.SetIdentity();
    mesh->SetVertices(vertices, 1);
    mesh->SetNormals(normals, 1);
    mesh->SetUV(uv, 1);
    mesh->SetBoneWeights(weights, 1);
    mesh->SetBindposes(poses, 4);
    std::vector<Matrix4x4f> bones(4);
    const float shift[4] = {1.0f, 1e8f, -1e8f, 1.0f};
    for (int b = 0; b < 4; ++b)
        bones[size_t(b)].SetTranslate(Vector3f(shift[b], 0, 0));
    Matrix4x4f root;
    root.SetIdentity();
    const Stream in = Interleave(*mesh, kPositionBit | kNormalBit | kUVBit);
    std::vector<UInt8> out(in.bytes.size());
    // Without normals the position kernel runs and keeps both ones, giving 2. The next call asks
    // for normals, so a matrix kernel runs and gives 1.
    DeformSkinnedMesh(MakeJob(*mesh, in, out, 4, false, false, bones, root));
    EXPECT_EQ(At(out, 0).x, 2.0f);
    DeformSkinnedMesh(MakeJob(*mesh, in, out, 4, true, false, bones, root));
    EXPECT_EQ(At(out, 0).x, 1.0f);
    // With bone 3 at the origin: the matrix kernels lose bone 0's 1, the position kernels keep it.
    bones[3].SetTranslate(Vector3f(0, 0, 0));
    // Matrix kernel: ((1e8 + 1) - 1e8) + 0 is 0, as the 1 is lost next to 1e8. Position kernel:
    // ((1e8 - 1e8) + 0) + 1 is 1, because the large shifts cancel before bone 0 is added. A new
    // order of summing in either kernel would change these results.
    DeformSkinnedMesh(MakeJob(*mesh, in, out, 4, true, false, bones, root));
    EXPECT_EQ(At(out, 0).x, 0.0f);
    DeformSkinnedMesh(MakeJob(*mesh, in, out, 4, false, false, bones, root));
    EXPECT_EQ(At(out, 0).x, 1.0f);
}
