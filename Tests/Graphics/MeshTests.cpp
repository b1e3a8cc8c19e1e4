/*
 * Checks a mesh's contents from the outside: its vertex channels, triangle buffer, submeshes,
 * bounds, copies and bone weights. Most tests start from a small filled mesh or an empty one made
 * by the fixture, change it through the setters, and then read back the stored records, the log
 * messages, or both. A refused call is expected to log its exact message, and several tests also
 * check that the old data is still there. Many numbers depend on the filled mesh's shape, so
 * changing that mesh means recalculating them.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Graphics/Support/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>

using MeshTest::NewFilledMesh;
using MeshTest::NewMesh;
using MeshTest::RegisterMeshRecorders;

namespace
{
// The tests count on the filled mesh having four vertices, a six-index triangle list 0 2 1 1 2 3
// in submesh 0, the four-index strip 0 2 1 3 in submesh 1, and two bind poses.
class MeshTests : public MeshTest::MeshFixture
{
protected:
    Mesh* Filled() { return Keep(NewFilledMesh("Filled")); }
    Mesh* Empty() { return Keep(NewMesh("Empty")); }
};

// The coordinates repeat at different rates so that each axis gets its own range. Five points span
// 0 to 4 in x, 0 to 4 in y and -2 to 0 in z, which the bounds test relies on.
std::vector<Vector3f> Points(int count)
{
    std::vector<Vector3f> points;
    for (int i = 0; i < count; ++i)
        points.push_back(Vector3f(float(i), float(i % 7), -float(i % 3)));
    return points;
}

// Compares with a tolerance because normals go through a normalisation and rarely come out
// bit-exact.
void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// The mesh keeps its indices as raw bytes, two per index, so they are copied out instead of
// casting the byte pointer. The empty check keeps memcpy from being given a null pointer.
std::vector<UInt16> StoredIndices(const Mesh& mesh)
{
    const MeshArray<UInt8>& bytes = mesh.GetIndexBuffer();
    std::vector<UInt16> indices(bytes.size() / 2);
    if (!indices.empty())
        std::memcpy(indices.data(), bytes.data(), indices.size() * 2);
    return indices;
}

}

// Both dirty flags start out set, before anything has been stored. The single submesh is there
// from the beginning, so triangles can be set without first changing the submesh count.
TEST_F(MeshTests, ANewMeshHasOneEmptySubmeshAndEmptyBoundsAtTheOrigin)
{
    Mesh* mesh = Empty();
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
    EXPECT_TRUE(mesh->GetUse16BitIndices());
    EXPECT_EQ(mesh->GetBounds(), AABB());
    EXPECT_TRUE(mesh->GetVerticesDirty());
    EXPECT_TRUE(mesh->GetIndicesDirty());
    EXPECT_EQ(mesh->GetInstanceOwner(), 0);
}

TEST_F(MeshTests, VertexCountLimitAndTriangleReferences)
{
    Mesh* mesh = Empty();
    LogCapture log;
    // One vertex more than the highest count accepted below. 65536 is refused and leaves the count
    // at 0, while 65535 from the same array goes through.
    std::vector<Vector3f> many = Points(65536);
    EXPECT_FALSE(mesh->SetVertices(many.data(), 65536));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Mesh.vertices is too large. A mesh may not have more than 65000 vertices."});
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_TRUE(mesh->SetVertices(many.data(), 65535));
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);

    Mesh* filled = Filled();
    log.Clear();
    // The filled mesh's triangles use index 3, so it needs at least four vertices. Three are
    // refused and the old four remain.
    std::vector<Vector3f> three = Points(3);
    EXPECT_FALSE(filled->SetVertices(three.data(), 3));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{
        "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array."});
    EXPECT_EQ(filled->GetVertexCount(), 4u);
    EXPECT_EQ(log.Reports()[0].mode, 1);
}

TEST_F(MeshTests, OnlyTheFirstPositionsSetTheBounds)
{
    Mesh* mesh = Empty();
    // The bounds are stored as centre and half size: x runs from -1 to 3, giving centre 1 and half
    // size 2, and y from 0 to 2, giving 1 and 1.
    const std::vector<Vector3f> first = {Vector3f(-1, 0, 0), Vector3f(3, 2, 0)};
    ASSERT_TRUE(mesh->SetVertices(first.data(), 2));
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(1, 1, 0), Vector3f(2, 1, 0)));

    // Same count: copied in place, bounds untouched, never refused.
    const std::vector<Vector3f> moved = {Vector3f(10, 10, 10), Vector3f(20, 20, 20)};
    EXPECT_TRUE(mesh->SetVertices(moved.data(), 2));
    EXPECT_EQ(mesh->GetVertices()[1], Vector3f(20, 20, 20));
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(1, 1, 0), Vector3f(2, 1, 0)));

    // Another count on a mesh that had vertices keeps the old bounds too.
    const std::vector<Vector3f> more = Points(5);
    EXPECT_TRUE(mesh->SetVertices(more.data(), 5));
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(1, 1, 0), Vector3f(2, 1, 0)));

    // Only an explicit recalculation picks up the five points: z runs from -2 to 0, hence centre
    // -1 and half size 1.
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(2, 2, -1), Vector3f(2, 2, 1)));
    mesh->Clear();
    // With no vertices left, recalculating falls back to the default bounds instead of keeping the
    // last ones.
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetBounds(), AABB());
}

// Growing from four vertices to six must leave every channel in use with six entries, since the
// channels are read by vertex index. Each kind of channel has its own filler: zero for UVs, white
// for colours, and a copy of the last entry for tangent records and bone weights.
TEST_F(MeshTests, GrowingExtendsTheChannelsThatExistAndLeavesEmptyOnesEmpty)
{
    Mesh* mesh = Filled();
    const std::vector<Vector3f> six = Points(6);
    ASSERT_TRUE(mesh->SetVertices(six.data(), 6));
    EXPECT_EQ(mesh->GetUV()[5], Vector2f(0, 0));
    EXPECT_EQ(mesh->GetUV1()[4], Vector2f(0, 0));
    EXPECT_EQ(mesh->GetColors()[5], ColorRGBA32(255, 255, 255, 255));
    // Records that are not plain values repeat the last one.
    EXPECT_EQ(mesh->GetTangentSpace()[5].handedness, -1.0f);
    EXPECT_EQ(mesh->GetTangentSpace()[4].normal, Vector3f(0, 0, -1));
    EXPECT_EQ(mesh->GetBoneWeights()[5].weight[0], 1.0f);
    EXPECT_EQ(mesh->GetBoneWeights()[5].boneIndex[0], 1);

    // Vertices are set twice because the second call is the one that grows an already populated
    // mesh. Channels that were never set must not be created by it.
    Mesh* bare = Empty();
    const std::vector<Vector3f> three = Points(3);
    bare->SetVertices(three.data(), 3);
    bare->SetVertices(six.data(), 6);
    EXPECT_TRUE(bare->GetUV().empty());
    EXPECT_TRUE(bare->GetColors().empty());
    EXPECT_TRUE(bare->GetTangentSpace().empty());
    EXPECT_TRUE(bare->GetBoneWeights().empty());
}

// Each setter accepts either exactly the vertex count or zero, where zero means dropping the
// channel. The table runs the same checks over all six setters.
TEST_F(MeshTests, ChannelSettersRefuseAnotherCountAndClearOnEmptyInput)
{
    Mesh* mesh = Filled();
    const Vector3f normals[3] = {};
    // Tangents are passed as four floats each, so twelve floats make three tangents, one short of
    // the vertex count.
    const float tangents[12] = {};
    const Vector2f uv[3] = {};
    const ColorRGBAf colors[3] = {};
    const BoneInfluence weights[3] = {};
    struct Case
    {
        const char* channel;
        std::function<bool(int)> set;
        std::function<size_t()> size;
    };
    // Normals and tangents both measure the tangent space array, because the two are stored
    // together in one record per vertex.
    const Case cases[] = {
        {"normals", [&](int n) { return mesh->SetNormals(normals, n); }, [&] { return mesh->GetTangentSpace().size(); }},
        {"tangents", [&](int n) { return mesh->SetTangents(tangents, n); }, [&] { return mesh->GetTangentSpace().size(); }},
        {"uv", [&](int n) { return mesh->SetUV(uv, n); }, [&] { return mesh->GetUV().size(); }},
        {"uv1", [&](int n) { return mesh->SetUV1(uv, n); }, [&] { return mesh->GetUV1().size(); }},
        {"colors", [&](int n) { return mesh->SetColors(colors, n); }, [&] { return mesh->GetColors().size(); }},
        {"boneWeights", [&](int n) { return mesh->SetBoneWeights(weights, n); }, [&] { return mesh->GetBoneWeights().size(); }},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the comparison sees only that setter's message.
        LogCapture log;
        EXPECT_FALSE(c.set(3)) << c.channel;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{std::string("Mesh.") + c.channel
            + " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."});
        EXPECT_EQ(c.size(), 4u) << c.channel;
    }

    // Clearing marks nothing dirty and tells nobody.
    ScopedTestMessageHandlers handlers(&RegisterMeshRecorders);
    // The renderer uses the mesh, so it gives any change notice somewhere to arrive. It is
    // attached before the dirty bits and recorded calls are reset, so whatever attaching causes is
    // not counted against the clears.
    MeshRenderer* renderer = Keep(new MeshRenderer(kCreateObjectDefault));
    renderer->SetSharedMesh(PPtr<Mesh>(mesh));
    mesh->ClearDirty();
    RecordedCalls().clear();
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.set(0)) << c.channel;
        EXPECT_EQ(c.size(), 0u) << c.channel;
    }
    EXPECT_EQ(mesh->GetDirtyBits(), 0);
    EXPECT_TRUE(RecordedCalls().empty());

    // Normals and tangents share their records: clearing either clears both.
    Mesh* other = Filled();
    other->SetNormals(nullptr, 0);
    EXPECT_TRUE(other->GetTangentSpace().empty());
    Mesh* third = Filled();
    third->SetTangents(nullptr, 0);
    EXPECT_TRUE(third->GetTangentSpace().empty());
    // Setting one on a mesh without either starts from the default record.
    const Vector3f up[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    ASSERT_TRUE(third->SetNormals(up, 4));
    EXPECT_EQ(third->GetTangentSpace()[2].tangent, Vector3f(1, 0, 0));
    EXPECT_EQ(third->GetTangentSpace()[2].handedness, 1.0f);
}

TEST_F(MeshTests, ColoursAreStoredAsRoundedBytes)
{
    Mesh* mesh = Filled();
    const ColorRGBAf colors[4] = {ColorRGBAf(0.5f, 2.0f, -1.0f, 1.0f), ColorRGBAf(0, 0, 0, 0), ColorRGBAf(1, 1, 1, 1),
        ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f)};
    ASSERT_TRUE(mesh->SetColors(colors, 4));
    EXPECT_EQ(mesh->GetColors()[0], ColorRGBA32(128, 255, 0, 255));
    EXPECT_EQ(mesh->GetColors()[3], ColorRGBA32(26, 51, 77, 102));
}

TEST_F(MeshTests, TriangleSettersCheckTheirInput)
{
    Mesh* mesh = Filled();
    // All of these indices fit four vertices, so used as a list only the length is at fault. Used
    // as a strip they form five windows, two of which, 1 2 1 and 2 1 2, repeat a corner and are
    // not counted, leaving three triangles.
    const UInt16 seven[7] = {0, 1, 2, 1, 2, 3, 0};
    // With four vertices the highest valid index is 3, so 4 is the first one out of range.
    const UInt16 beyond[3] = {0, 1, 4};
    struct Case
    {
        const char* name;
        const UInt16* indices;
        unsigned count;
        unsigned submesh;
        bool strip;
        const char* message;
    };
    // Each row breaks one rule only, so the expected message does not depend on the order in which
    // the checks run.
    const Case cases[] = {
        {"seven list indices", seven, 7, 0, false, "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"an index past the vertices", beyond, 3, 0, false, "Failed setting triangles. Some indices are referencing out of bounds vertices."},
        {"a submesh that does not exist", seven, 3, 2, false, "Failed setting triangles. Submesh index is out of bounds."},
        {"a strip past the vertices", beyond, 3, 1, true, "Failed setting triangles. Some indices are referencing out of bounds vertices."},
    };
    // Taken before the loop and compared after each refusal: a setter that wrote first and checked
    // afterwards would fail here.
    const std::vector<UInt16> before = StoredIndices(*mesh);
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(mesh->SetTriangles(c.indices, c.count, c.submesh, c.strip)) << c.name;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(StoredIndices(*mesh), before) << c.name;
    }
    // A strip of any length is taken, and counts its real triangles.
    EXPECT_TRUE(mesh->SetTriangles(seven, 7, 1, true));
    // The flag holds 2 for a strip, so code comparing it with 1 would not match.
    EXPECT_EQ(mesh->GetSubMesh(1).isTriStrip, 2u);
    EXPECT_EQ(mesh->GetSubMesh(1).triangleCount, 3u);
    // The 32-bit overload stores its indices in the same 16-bit buffer, which is why they can be
    // read back with the 16-bit helper.
    const UInt32 wide[3] = {3, 2, 1};
    EXPECT_TRUE(mesh->SetTriangles(wide, 3, 0, false));
    EXPECT_EQ(StoredIndices(*mesh)[2], 1);
}

// Submeshes lie one after the other without gaps, so resizing one has to move the start of those
// behind it. Shrinking submesh 0 from six indices to three moves submesh 1 from byte 12 to byte 6,
// and the total falls from ten indices to seven.
TEST_F(MeshTests, SubmeshesStayPackedInOneBuffer)
{
    Mesh* mesh = Filled();
    const UInt16 three[3] = {3, 2, 1};
    ASSERT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    ASSERT_TRUE(mesh->SetTriangles(three, 3, 0, false));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(StoredIndices(*mesh), (std::vector<UInt16>{3, 2, 1, 0, 2, 1, 3}));
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 1u);
    EXPECT_EQ(mesh->GetTotalndexCount(), 7u);

    // Growing adds empty submeshes at the buffer's end; shrinking cuts the buffer where the
    // first dropped one began; zero leaves none.
    mesh->SetSubMeshCount(3);
    ASSERT_EQ(mesh->GetSubMeshCount(), 3);
    // Seven indices of two bytes put the end of the buffer, and so the new submesh's start, at
    // byte 14.
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 14u);
    EXPECT_EQ(mesh->GetSubMesh(2).indexCount, 0u);
    const UInt16 last[3] = {0, 1, 3};
    // Filling the third submesh first makes the next step meaningful: the buffer grows to 20
    // bytes, and dropping the submesh must bring it back to 14.
    ASSERT_TRUE(mesh->SetTriangles(last, 3, 2, false));
    mesh->SetSubMeshCount(2);
    EXPECT_EQ(mesh->GetSubMeshCount(), 2);
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 14u);
    mesh->SetSubMeshCount(1);
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 6u);
    // The count is 1 before and after, so this shows only that a negative count does not remove
    // the remaining submesh.
    mesh->SetSubMeshCount(-4);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0);
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    EXPECT_EQ(mesh->GetSubMeshBuffer16(0), nullptr);
}

TEST_F(MeshTests, TriangleReadersUnrollStripsAndReportBadSubmeshes)
{
    Mesh* mesh = Filled();
    // The leftover value shows that the getter replaces the list's contents instead of adding to
    // them.
    IndexList triangles = {77};
    mesh->GetTriangles(triangles);
    // Every second triangle of a strip has its first two corners swapped to keep the winding. The
    // strip 0 2 1 3 has the windows 0 2 1 and 2 1 3, and the second is read out as 1 2 3.
    EXPECT_EQ(triangles, (IndexList{0, 2, 1, 1, 2, 3, 0, 2, 1, 1, 2, 3}));
    mesh->GetTriangles(triangles, 1);
    EXPECT_EQ(triangles, (IndexList{0, 2, 1, 1, 2, 3}));
    mesh->GetStrips(triangles, 1);
    EXPECT_EQ(triangles, (IndexList{0, 2, 1, 3}));
    EXPECT_EQ(mesh->GetSubMeshBuffer16(1)[3], 3);

    // Triangles are numbered across all submeshes: two from the list and two from the strip, so 0
    // to 3 are valid. For 4 the call returns false and leaves the corners from triangle 3 as they
    // were.
    UInt32 corners[3] = {9, 9, 9};
    for (UInt32 t = 0; t < 4; ++t)
        EXPECT_TRUE(mesh->ExtractTriangle(t, corners)) << t;
    EXPECT_EQ(corners[2], 3u);
    EXPECT_FALSE(mesh->ExtractTriangle(4, corners));
    EXPECT_EQ(corners[2], 3u);

    LogCapture log;
    mesh->GetTriangles(triangles, 2);
    EXPECT_TRUE(triangles.empty());
    mesh->GetStrips(triangles, 0);
    EXPECT_TRUE(triangles.empty());
    // A failed getter empties the list, but a failed append must keep what the caller had already
    // gathered.
    triangles = {5};
    mesh->AppendTriangles(triangles, 7);
    EXPECT_EQ(triangles, IndexList{5});
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Failed getting triangles. Submesh index is out of bounds.",
        "Failed getting triangle strip, triangle indices are not stripified. use Optimize to stripify them.",
        "Failed getting triangles. Submesh index is out of bounds."}));
}

// Collision triangles are a separate unrolled list, so the strip counts as six indices and the
// total is twelve, not ten.
TEST_F(MeshTests, CollisionTrianglesFollowTheTriangleSetters)
{
    Mesh* mesh = Filled();
    EXPECT_EQ(mesh->GetCollisionTriangles().size(), 12u);
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 4);
    const UInt16 one[3] = {0, 2, 1};
    // This setter replaces the strip with a single triangle but does not refresh the collision
    // list, which stays at twelve. The plain setter below does refresh it, giving six plus three.
    mesh->SetTrianglesComplex(one, 3, 1, Mesh::kIndices16Bit);
    EXPECT_EQ(mesh->GetCollisionTriangles().size(), 12u);
    mesh->SetTriangles(one, 3, 1, false);
    EXPECT_EQ(mesh->GetCollisionTriangles().size(), 9u);
    mesh->SetSubMeshCount(0);
    // Without submeshes the rebuilt data reports no vertices either, although the mesh still has
    // its own.
    mesh->RebuildCollisionTriangles();
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 0);
    EXPECT_TRUE(mesh->GetCollisionTriangles().empty());
}

// Clearing goes back to one empty submesh, not to none. The bounds are kept, so they no longer
// describe the contents until they are recalculated.
TEST_F(MeshTests, ClearKeepsBindPosesBoundsAndName)
{
    Mesh* mesh = Filled();
    const AABB bounds = mesh->GetBounds();
    mesh->Clear();
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    EXPECT_TRUE(mesh->GetUV().empty());
    EXPECT_TRUE(mesh->GetBoneWeights().empty());
    EXPECT_TRUE(mesh->GetCollisionTriangles().empty());
    EXPECT_EQ(mesh->GetBindposes().size(), 2u);
    EXPECT_EQ(mesh->GetBounds(), bounds);
    EXPECT_EQ(mesh->GetName(), "Filled");
}

TEST_F(MeshTests, OptimizeStripsListsAndKeepsTheirTriangles)
{
    // A grid of 4 by 3 cells with two triangles each gives 24 triangles, or 72 list indices,
    // enough for a strip to come out shorter.
    Mesh* mesh = Keep(MeshTest::NewGridMesh("Grid", 4, 3));
    IndexList before;
    mesh->GetTriangles(before);
    mesh->Optimize();
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 2u);
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 24u);
    EXPECT_LT(mesh->GetSubMesh(0).indexCount, before.size());
    IndexList after;
    mesh->GetTriangles(after);
    // Stripping may reorder triangles and change which corner comes first, but must not flip them.
    // Rotating the smallest index to the front removes only the harmless difference: 2 0 1 becomes
    // 0 1 2, while the flipped 2 1 0 becomes 0 2 1 and still differs. The multiset also notices a
    // triangle that was lost or doubled.
    auto canonical = [](const IndexList& list) {
        std::multiset<std::vector<UInt32>> set;
        for (size_t i = 0; i < list.size(); i += 3)
        {
            std::vector<UInt32> t = {list[i], list[i + 1], list[i + 2]};
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
            set.insert(t);
        }
        return set;
    };
    EXPECT_EQ(canonical(after), canonical(before));
    EXPECT_EQ(mesh->GetCollisionTriangles().size(), before.size());
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(2, 0, 1.5f), Vector3f(2, 0, 1.5f)));
}

// Normals and tangents share a record, and the recalculation resets the tangent half to zero,
// handedness included. A caller that needs tangents has to set them again afterwards.
TEST_F(MeshTests, RecalculateNormalsFillsNormalsAndZeroesTangents)
{
    Mesh* mesh = Filled();
    mesh->RecalculateNormals();
    for (const Tangent& record : mesh->GetTangentSpace())
    {
        ExpectNear(record.normal, Vector3f(0, 0, -1));
        EXPECT_EQ(record.tangent, Vector3f(0, 0, 0));
        EXPECT_EQ(record.handedness, 0.0f);
    }
}

// Normals need the inverse transpose so that they stay at right angles to a stretched surface.
// With x doubled, the direction (1, 1, 0) becomes (0.5, 1, 0) before normalising; the plain matrix
// would give (2, 1, 0).
TEST_F(MeshTests, CopyMeshTurnsNormalsByTheInverseTranspose)
{
    Mesh* source = Filled();
    const Vector3f slanted[4] = {NormalizeSafe(Vector3f(1, 1, 0)), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    source->SetNormals(slanted, 4);
    struct Case
    {
        const char* name;
        Vector3f scale;
        Vector3f normals[4];
    };
    const Case cases[] = {
        {"stretched along x", Vector3f(2, 1, 1),
            {NormalizeSafe(Vector3f(0.5f, 1, 0)), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}},
        // Flattened onto the plane x = 0: every surface left faces along x.
        {"zero scale on x", Vector3f(0, 1, 1), {Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)}},
    };
    for (const Case& c : cases)
    {
        Mesh* copy = Empty();
        Matrix4x4f matrix;
        matrix.SetScale(c.scale);
        // The translation must show up in the positions but not in the normals.
        matrix.SetPosition(Vector3f(0, 0, 5));
        CopyMesh(*source, matrix, *copy);
        ASSERT_EQ(copy->GetTangentSpace().size(), 4u) << c.name;
        for (int i = 0; i < 4; ++i)
            ExpectNear(copy->GetTangentSpace()[size_t(i)].normal, c.normals[i]);
        EXPECT_EQ(copy->GetVertices()[3], Vector3f(c.scale.x, c.scale.y, 5)) << c.name;
        // The bounds are copied as they are, not transformed, so they do not fit the scaled
        // vertices. Bind poses are not copied, and the target keeps its own name.
        EXPECT_EQ(copy->GetBounds(), source->GetBounds()) << c.name;
        EXPECT_EQ(copy->GetIndexBuffer(), source->GetIndexBuffer()) << c.name;
        EXPECT_EQ(copy->GetTangentSpace()[3].handedness, -1.0f) << c.name;
        EXPECT_TRUE(copy->GetBindposes().empty()) << c.name;
        EXPECT_EQ(copy->GetName(), "Empty") << c.name;
    }
}

// An instance remembers the object it was made for. Asking again with that owner returns the same
// mesh, while another owner gets a further copy, so a change made through one cannot reach the
// other. Each copy adds " Instance" to the name it was made from.
TEST_F(MeshTests, InstantiatedMeshesAreOnePrivateCopyPerOwner)
{
    Mesh* shared = Filled();
    MeshRenderer* owner = Keep(new MeshRenderer(kCreateObjectDefault));
    MeshRenderer* other = Keep(new MeshRenderer(kCreateObjectDefault));
    Mesh* copy = Keep(Mesh::GetInstantiatedMesh(shared, *owner));
    ASSERT_NE(copy, shared);
    EXPECT_EQ(copy->GetName(), "Filled Instance");
    EXPECT_EQ(copy->GetInstanceOwner(), owner->GetInstanceID());
    EXPECT_EQ(copy->GetIndexBuffer(), shared->GetIndexBuffer());
    EXPECT_EQ(copy->GetBindposes().size(), 2u);
    EXPECT_EQ(Mesh::GetInstantiatedMesh(copy, *owner), copy);
    Mesh* second = Keep(Mesh::GetInstantiatedMesh(copy, *other));
    EXPECT_NE(second, copy);
    EXPECT_EQ(second->GetName(), "Filled Instance Instance");
    EXPECT_EQ(shared->GetInstanceOwner(), 0);

    // Without a source mesh the owner still gets a mesh of its own, empty and named after the
    // owner.
    Mesh* fresh = Keep(Mesh::GetInstantiatedMesh(nullptr, *owner));
    EXPECT_EQ(fresh->GetName(), owner->GetName());
    EXPECT_EQ(fresh->GetVertexCount(), 0u);
    EXPECT_EQ(fresh->GetInstanceOwner(), owner->GetInstanceID());
}

// Weights for two bones are the first two of the four, scaled to add up to 1: 0.6 and 0.2 become
// 0.75 and 0.25. For one bone only the first bone's index is kept. For four, the stored array
// itself is returned.
TEST_F(MeshTests, SkinInfluenceIsReducedForTwoBonesAndOne)
{
    Mesh* mesh = Filled();
    BoneInfluence weights[4];
    weights[0].weight[0] = 0.6f;
    weights[0].weight[1] = 0.2f;
    weights[0].weight[2] = 0.2f;
    weights[0].boneIndex[0] = 1;
    weights[0].boneIndex[1] = 0;
    weights[1].weight[2] = 1.0f;
    weights[1].boneIndex[0] = 1;
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 4));
    EXPECT_EQ(mesh->GetSkinInfluence(4), mesh->GetBoneWeights().data());
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    EXPECT_EQ(two[0].boneIndex[0], 1);
    // Nothing on the first two bones: the first bone takes the vertex whole.
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    const SInt32* one = static_cast<const SInt32*>(mesh->GetSkinInfluence(1));
    EXPECT_EQ(one[0], 1);
    EXPECT_EQ(one[2], 0);
    // Asking for one bone in between does not disturb the two-bone array; the same pointer comes
    // back.
    EXPECT_EQ(mesh->GetSkinInfluence(2), two);

    // New weights drop the reduced ones.
    weights[0].weight[1] = 0.6f;
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 4));
    // The array is fetched again because the earlier pointer belongs to the old weights. 0.6 and
    // 0.6 now scale to 0.5 each.
    EXPECT_FLOAT_EQ(static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2))[0].weight[0], 0.5f);
    mesh->SetBoneWeights(nullptr, 0);
    EXPECT_EQ(mesh->GetSkinInfluence(4), nullptr);
    EXPECT_EQ(mesh->GetSkinInfluence(2), nullptr);
}
