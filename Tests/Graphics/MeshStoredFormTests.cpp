/*
 * Checks the type tree and bytes a Mesh is stored as, and what loading does with good, old and
 * damaged data. Tests fill a StoredMesh or an old layout, turn it into bytes and read them either
 * as a plain stream or through a stored tree that may differ from the current one. Reading only
 * fills the fields; AwakeFromLoad then validates them, narrows 32-bit indices and replaces bounds
 * that are not finite, so most checks follow it. Meshes given to the fixture's Keep need no
 * cleanup in the test.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Graphics/Support/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>

using MeshTest::LoadStored;
using MeshTest::NewFilledMesh;
using MeshTest::NewMesh;
using MeshTest::StoredMesh;

namespace
{
typedef MeshTest::MeshFixture MeshStoredForm;

// Reads the raw index bytes as 16-bit values in the machine's own order, so it only makes sense
// once the mesh uses 16-bit indices. A last odd byte would be dropped by the division. The copy is
// skipped for an empty buffer, whose data pointer may be null.
std::vector<UInt16> Indices16(const Mesh& mesh)
{
    std::vector<UInt16> indices(mesh.GetIndexBuffer().size() / 2);
    if (!indices.empty())
        std::memcpy(indices.data(), mesh.GetIndexBuffer().data(), indices.size() * 2);
    return indices;
}

// Looks at direct children only and returns null if none has the name. The pointer leads into the
// given tree and lasts no longer than it does.
const TypeTree* Child(const TypeTree& node, const std::string& name)
{
    for (const TypeTree& child : node.m_Children)
    {
        if (child.m_Name == name)
            return &child;
    }
    return nullptr;
}

// 257 vertices along x, so that index 256 exists.
StoredMesh LongStrip()
{
    StoredMesh stored;
    stored.m_Name = "Long";
    for (int i = 0; i < 257; ++i)
        stored.m_Vertices.push_back(Vector3f(float(i), 0, 0));
    // 1 and 256 are each other's byte swap. A missed swap would give {256, 1, 0}, which is still
    // within 257 vertices, so the mistake shows up as wrong values and not as a refused mesh.
    stored.SetIndices16({1, 256, 0});
    SubMesh range;
    range.indexCount = 3;
    range.triangleCount = 1;
    stored.m_SubMeshes.push_back(range);
    // Centre 128 and extent 128 cover x from 0 to 256, the exact span of the vertices.
    stored.m_LocalAABB = AABB(Vector3f(128, 0, 0), Vector3f(128, 0, 0));
    return stored;
}
}

TEST_F(MeshStoredForm, TheTreeListsTheFieldsInStoredOrder)
{
    Mesh* mesh = Keep(NewFilledMesh("Tree"));
    TypeTree tree;
    GenerateTypeTree(*mesh, tree);
    EXPECT_EQ(tree.m_Type, "Mesh");
    EXPECT_EQ(tree.m_Version, 2);
    // The order is part of the format: a plain stream carries no names, so a field that moved
    // would shift the meaning of the bytes after it.
    const std::vector<std::pair<std::string, std::string>> fields = {{"m_Name", "string"}, {"m_Use16BitIndices", "int"},
        {"m_IndexBuffer", "vector"}, {"m_SubMeshes", "vector"}, {"m_Vertices", "vector"}, {"m_Skin", "vector"},
        {"m_BindPose", "vector"}, {"m_UV", "vector"}, {"m_UV1", "vector"}, {"m_TangentSpace", "vector"}, {"m_LocalAABB", "AABB"},
        {"m_Colors", "vector"}, {"m_CollisionTriangles", "vector"}, {"m_CollisionVertexCount", "int"}, {"m_MeshUsageFlags", "int"}};
    ASSERT_EQ(tree.m_Children.size(), fields.size());
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, fields[i].first);
        EXPECT_EQ(child.m_Type, fields[i].second) << child.m_Name;
        // The name is left out of the flag check; the fields after it must have 1 in the low eight
        // bits.
        if (i > 0)
        {
            EXPECT_EQ(child.m_MetaFlag & 0xFF, 1) << child.m_Name;
        }
        ++i;
    }
    const std::vector<std::pair<std::string, std::string>> elements = {{"m_IndexBuffer", "UInt8"}, {"m_SubMeshes", "SubMesh"},
        {"m_Vertices", "Vector3f"}, {"m_Skin", "BoneInfluence"}, {"m_BindPose", "Matrix4x4f"}, {"m_UV", "Vector2f"},
        {"m_TangentSpace", "Tangent"}, {"m_Colors", "ColorRGBA"}, {"m_CollisionTriangles", "UInt32"}};
    for (const auto& element : elements)
    {
        const TypeTree* field = Child(tree, element.first);
        ASSERT_NE(field, nullptr);
        // A vector field is nested: its first child is the "Array" node, and the last child of
        // that, "data", describes one element.
        const TypeTree& array = field->m_Children.front();
        EXPECT_EQ(array.m_Name, "Array") << element.first;
        EXPECT_EQ(array.m_Children.back().m_Name, "data") << element.first;
        EXPECT_EQ(array.m_Children.back().m_Type, element.second) << element.first;
    }
    const TypeTree& subMesh = Child(tree, "m_SubMeshes")->m_Children.front().m_Children.back();
    ASSERT_EQ(subMesh.m_Children.size(), 4u);
    for (const TypeTree& field : subMesh.m_Children)
        EXPECT_EQ(field.m_Type, "UInt32");
    // The brackets are part of the field's name; the four bone indices are separate fields and not
    // an array node.
    EXPECT_EQ(Child(Child(tree, "m_Skin")->m_Children.front().m_Children.back(), "boneIndex[3]")->m_Type, "int");
    EXPECT_NE(Child(Child(tree, "m_TangentSpace")->m_Children.front().m_Children.back(), "handedness"), nullptr);
    const TypeTree* indexBuffer = Child(tree, "m_IndexBuffer");
    // The flag may sit on the vector node or on its array node, and either is accepted.
    EXPECT_NE((indexBuffer->m_MetaFlag | indexBuffer->m_Children.front().m_MetaFlag) & kAlignBytesFlag, 0);
}

TEST_F(MeshStoredForm, AMeshWritesTheHandLaidStream)
{
    Mesh* mesh = Keep(NewFilledMesh("Pinned"));
    StoredMesh stored = StoredMesh::Of(*mesh);
    const std::vector<UInt8> written = WriteObjectToBytes(*mesh);
    EXPECT_EQ(written, stored.Bytes());

    // The first bytes by hand: name, 16-bit flag, then the index buffer's count and bytes.
    const std::vector<UInt8> head = {6, 0, 0, 0, 'P', 'i', 'n', 'n', 'e', 'd', 0, 0, 1, 0, 0, 0, 20, 0, 0, 0, 0, 0, 2, 0};
    ASSERT_GT(written.size(), head.size());
    EXPECT_EQ(std::vector<UInt8>(written.begin(), written.begin() + long(head.size())), head);

    Mesh* read = Keep(NewMesh("Read"));
    ReadObjectFromBytes(*read, written);
    read->AwakeFromLoad(kDidLoadFromDisk);
    // Waking a sound mesh must not alter anything that is stored, or each load and save would
    // change the file.
    EXPECT_EQ(WriteObjectToBytes(*read), written);
}

TEST_F(MeshStoredForm, IndicesOfTheOtherByteOrderAreSwappedByTheirWidth)
{
    StoredMesh stored = LongStrip();
    // Either reader that handles the other byte order: the streamed one and the converting one.
    Mesh* streamed = Keep(LoadStored("Streamed", stored, true));
    EXPECT_EQ(Indices16(*streamed), (std::vector<UInt16>{1, 256, 0}));
    EXPECT_EQ(streamed->GetVertices()[256], Vector3f(256, 0, 0));

    Mesh* converted = Keep(NewMesh("Converted"));
    TypeTree tree;
    GenerateTypeTree(*converted, tree);
    // The tree is the mesh's own, so the fields match one to one and byte order is all that the
    // converting reader has to deal with.
    SafeReadObjectFromBytes(*converted, tree, stored.Bytes(true), kSwapEndianess);
    converted->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(Indices16(*converted), (std::vector<UInt16>{1, 256, 0}));
    EXPECT_EQ(converted->GetBounds(), stored.m_LocalAABB);

    // 32-bit indices are turned over whole, then narrowed when the mesh wakes.
    stored.m_Use16BitIndices = 0;
    // These are 1, 256 and 0 in four bytes each. If they were swapped two bytes at a time, the 1
    // would arrive as 65536, far past the vertices.
    stored.m_IndexBuffer = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    Mesh* wide = Keep(LoadStored("Wide", stored, true));
    EXPECT_TRUE(wide->GetUse16BitIndices());
    EXPECT_EQ(Indices16(*wide), (std::vector<UInt16>{1, 256, 0}));
}

TEST_F(MeshStoredForm, TheIndexBytesArePaddedToFourBytes)
{
    StoredMesh stored;
    stored.m_Name = "Odd";
    stored.m_IndexBuffer = {7, 8, 9};
    stored.m_MeshUsageFlags = 6;
    const std::vector<UInt8> bytes = stored.Bytes();
    // Name (4 + 3 + 1 padding), flag, count, 3 bytes and 1 byte of padding, then the submeshes.
    ASSERT_GE(bytes.size(), 24u);
    // Byte 12 is where the count begins: 8 bytes of name and 4 of flag come before it. The last
    // four zeros are the submesh count, which starts at byte 20 thanks to the padding byte.
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 12, bytes.begin() + 24), (std::vector<UInt8>{3, 0, 0, 0, 7, 8, 9, 0, 0, 0, 0, 0}));

    // Read without waking, the mesh writes the same bytes back.
    Mesh* mesh = Keep(NewMesh("Odd"));
    // The mesh must not be woken here: three bytes are not whole 2-byte indices, and validation
    // would empty it.
    ReadObjectFromBytes(*mesh, bytes);
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 3u);
    // The usage flags are the last field, so finding 6 there shows that the reader skipped the
    // padding and stayed in step to the end.
    EXPECT_EQ(mesh->GetMeshUsageFlags(), 6);
    EXPECT_EQ(WriteObjectToBytes(*mesh), bytes);
}

TEST_F(MeshStoredForm, VersionOneTakesTheFirstLevelOfDetail)
{
    std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    struct Case
    {
        const char* name;
        // The outer list holds levels of detail, the next one the entries of a level. An entry has
        // a list of face indices and a strip, and becomes one submesh.
        std::vector<std::vector<MeshTest::OldEntry>> levels;
        std::vector<SubMesh> subMeshes;
        std::vector<UInt16> indices;
        const char* message;
    };
    // Submeshes are given as first byte, index count, strip flag and triangle count. In the first
    // case six 2-byte indices fill bytes 0 to 12, so the strip starts at 12, and its 4 indices
    // make 4 - 2 = 2 triangles. In the last case index 9 is past the 4 vertices: that submesh
    // stays in place but empty, and the next one still starts at byte 0.
    const Case cases[] = {
        {"faces then a strip", {{{{0, 2, 1, 1, 2, 3}, {}}, {{}, {0, 1, 2, 3}}}}, {{0, 6, 0, 2}, {12, 4, 2, 2}},
            {0, 2, 1, 1, 2, 3, 0, 1, 2, 3}, nullptr},
        {"no levels of detail", {}, {}, {}, nullptr},
        {"two levels of detail", {{{{0, 1, 2}, {}}}, {{{1, 2, 3}, {}}, {{0, 1, 3}, {}}}}, {{0, 3, 0, 1}}, {0, 1, 2}, nullptr},
        {"an index past the vertices", {{{{0, 1, 9}, {}}, {{0, 1, 2}, {}}}}, {{0, 0, 0, 0}, {0, 3, 0, 1}}, {0, 1, 2},
            "Failed setting triangles. Some indices are referencing out of bounds vertices."},
    };
    for (const Case& c : cases)
    {
        MeshTest::OldLayout old = MeshTest::MakeOldLayout(c.name, square, c.levels);
        // Makes sure that the old layout is really what is read; a tree of version 2 would not
        // exercise the conversion.
        ASSERT_EQ(old.tree.m_Version, 1);
        Mesh* mesh = Keep(NewMesh("Old"));
        // Each case has its own capture, so the messages compared below belong to that case alone.
        LogCapture log;
        SafeReadObjectFromBytes(*mesh, old.tree, old.bytes);
        mesh->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(mesh->GetName(), c.name);
        EXPECT_EQ(mesh->GetVertexCount(), 4u) << c.name;
        // The count has to be right before the loop, which asks the mesh for each expected submesh
        // by number.
        ASSERT_EQ(mesh->GetSubMeshCount(), int(c.subMeshes.size())) << c.name;
        for (size_t i = 0; i < c.subMeshes.size(); ++i)
        {
            const SubMesh& range = mesh->GetSubMesh(int(i));
            EXPECT_EQ(range.firstByte, c.subMeshes[i].firstByte) << c.name << " " << i;
            EXPECT_EQ(range.indexCount, c.subMeshes[i].indexCount) << c.name << " " << i;
            EXPECT_EQ(range.isTriStrip, c.subMeshes[i].isTriStrip) << c.name << " " << i;
            EXPECT_EQ(range.triangleCount, c.subMeshes[i].triangleCount) << c.name << " " << i;
        }
        EXPECT_TRUE(mesh->GetUse16BitIndices());
        EXPECT_EQ(Indices16(*mesh), c.indices) << c.name;
        if (c.message != nullptr)
            EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message}) << c.name;
        else
            EXPECT_EQ(log.Count(), 0u) << c.name;
    }
    // A mesh without submeshes is valid and has nothing to draw.
    Mesh* none = Keep(NewMesh("None"));
    MeshTest::OldLayout old = MeshTest::MakeOldLayout("None", square, {});
    SafeReadObjectFromBytes(*none, old.tree, old.bytes);
    none->AwakeFromLoad(kDidLoadFromDisk);
    // Asking for submesh 0 of a mesh that has none gives null instead of reading past the list.
    EXPECT_EQ(none->GetSubMeshBuffer16(0), nullptr);
}

TEST_F(MeshStoredForm, FieldsTheStoredTreeLacksKeepTheirValue)
{
    Mesh* source = Keep(NewFilledMesh("Partial"));
    StoredMesh stored = StoredMesh::Of(*source);
    // The bytes hold 6 but the tree will not mention the field, so a 6 in the mesh would mean it
    // was read without being described.
    stored.m_MeshUsageFlags = 6;
    TypeTree tree = SerializeTest::BuildTree(stored);
    // The tree is built from the StoredMesh record, so the current version is set by hand to keep
    // the reader off the version one conversion.
    tree.m_Version = 2;
    ASSERT_EQ(tree.m_Children.back().m_Name, "m_MeshUsageFlags");
    // Only the last field can be dropped this way: the bytes before it still line up with the rest
    // of the tree.
    tree.m_Children.pop_back();
    Mesh* mesh = Keep(NewMesh("Partial"));
    SafeReadObjectFromBytes(*mesh, tree, stored.Bytes());
    mesh->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(mesh->GetMeshUsageFlags(), 0);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    // Collision indices stored as "unsigned int" convert to the "UInt32" elements.
    EXPECT_EQ(mesh->GetCollisionTriangles(), source->GetCollisionTriangles());
    EXPECT_EQ(Indices16(*mesh), Indices16(*source));
}

TEST_F(MeshStoredForm, InconsistentStoredMeshesAreRefusedEmpty)
{
    Mesh* source = Keep(NewFilledMesh("Damaged"));
    struct Case
    {
        const char* name;
        // Changes a fresh copy of the sound mesh, so that damage from one case does not carry over
        // to the next.
        std::function<void(StoredMesh&)> damage;
        // A part of the expected message, looked up anywhere in the logged line.
        const char* problem;
    };
    // The sound mesh has 4 vertices, 2 bind poses, 12 collision indices and ten 2-byte indices: a
    // list of 6 in bytes 0 to 12 and a strip of 4 in bytes 12 to 20. Five indices in the strip
    // would reach 12 + 5 * 2 = 22. The case with 65536 vertices also clears the per-vertex
    // channels, so that their lengths are not the first thing to be reported.
    const Case cases[] = {
        {"too many vertices", [](StoredMesh& m) { m.m_Vertices.resize(65536); m.m_UV.clear(); m.m_UV1.clear(); m.m_Colors.clear(); m.m_TangentSpace.clear(); m.m_Skin.clear(); },
            "it has 65536 vertices"},
        {"a short channel", [](StoredMesh& m) { m.m_UV.pop_back(); }, "m_UV holds 3 entries for 4 vertices"},
        {"a long channel", [](StoredMesh& m) { m.m_Skin.push_back(m.m_Skin[0]); }, "m_Skin holds 5 entries"},
        {"an odd index width flag", [](StoredMesh& m) { m.m_Use16BitIndices = 2; }, "m_Use16BitIndices is 2"},
        {"half an index", [](StoredMesh& m) { m.m_IndexBuffer.push_back(0); }, "does not hold whole 2-byte indices"},
        {"an index past the vertices", [](StoredMesh& m) { m.m_IndexBuffer[2] = 4; }, "an index refers beyond its 4 vertices"},
        {"a submesh past the buffer", [](StoredMesh& m) { m.m_SubMeshes[1].indexCount = 5; }, "submesh 1 covers bytes 12 to 22"},
        {"a submesh at an odd byte", [](StoredMesh& m) { m.m_SubMeshes[1].firstByte = 11; }, "submesh 1 covers bytes 11"},
        {"overlapping submeshes", [](StoredMesh& m) { m.m_SubMeshes[1].firstByte = 0; }, "submesh 1 starts at byte 0, not where submesh 0 ends at byte 12"},
        // The strip of 4 indices is fine; as a list it holds a triangle and a third of one.
        {"a triangle list cut short", [](StoredMesh& m) { m.m_SubMeshes[1].isTriStrip = 0; }, "submesh 1 is a triangle list of 4 indices, not of whole triangles"},
        {"a huge submesh", [](StoredMesh& m) { m.m_SubMeshes[0].indexCount = 0x80000000u; }, "submesh 0 covers"},
        {"a negative bone", [](StoredMesh& m) { m.m_Skin[2].boneIndex[3] = -1; }, "vertex 2 is weighted to bone -1"},
        {"a bone without a bind pose", [](StoredMesh& m) { m.m_Skin[1].boneIndex[0] = 2; }, "bone 2 of 2 bind poses"},
        {"a collision index past its vertices", [](StoredMesh& m) { m.m_CollisionVertexCount = 3; }, "refers to vertex 3 of 3"},
        {"more collision vertices than vertices", [](StoredMesh& m) { m.m_CollisionVertexCount = 5; }, "over 5 collision vertices"},
        {"a position of no number", [](StoredMesh& m) { m.m_Vertices[2].y = std::numeric_limits<float>::quiet_NaN(); }, "vertex 2 is not a finite position"},
        {"an infinite position", [](StoredMesh& m) { m.m_Vertices[3].x = -std::numeric_limits<float>::infinity(); }, "vertex 3 is not a finite position"},
        {"a collision triangle cut short", [](StoredMesh& m) { m.m_CollisionTriangles.pop_back(); }, "its 11 collision indices"},
    };
    for (const Case& c : cases)
    {
        StoredMesh stored = StoredMesh::Of(*source);
        // The huge submesh guards the arithmetic: 0x80000000 indices of 2 bytes are 2^32 bytes,
        // which wraps to 0 in 32 bits and would then look like a range that fits.
        c.damage(stored);
        // Both byte orders are tried because validation has to give the same answer whichever
        // reader filled the fields.
        for (bool swapped : {false, true})
        {
            LogCapture log;
            Mesh* mesh = Keep(LoadStored("Damaged", stored, swapped));
            // One line per mesh: checking ends at the first problem. The assertion also protects
            // the look at the first message below.
            ASSERT_EQ(log.Count(), 1u) << c.name;
            EXPECT_NE(log.Messages()[0].find("The mesh 'Damaged' is refused and left empty: "), std::string::npos) << c.name;
            EXPECT_NE(log.Messages()[0].find(c.problem), std::string::npos) << c.name << ": " << log.Messages()[0];
            // The report carries the mesh as its context, so the line can be traced to the object
            // as well as to the name.
            EXPECT_EQ(log.Reports()[0].context, mesh);
            EXPECT_EQ(mesh->GetVertexCount(), 0u) << c.name;
            EXPECT_TRUE(mesh->GetIndexBuffer().empty()) << c.name;
            EXPECT_TRUE(mesh->GetBoneWeights().empty()) << c.name;
            EXPECT_TRUE(mesh->GetCollisionTriangles().empty()) << c.name;
            // A refused mesh keeps one submesh without indices, not zero submeshes, and in that
            // state it passes its own validity check.
            EXPECT_EQ(mesh->GetSubMeshCount(), 1) << c.name;
            EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u) << c.name;
            std::string problem;
            EXPECT_TRUE(mesh->IsDataValid(problem)) << problem;
        }
    }

    // Without bind poses any bone index that is not negative is taken.
    StoredMesh loose = StoredMesh::Of(*source);
    loose.m_BindPose.clear();
    // With the two bind poses still there, bone 40 would be refused just as bone 2 is in the table
    // above.
    loose.m_Skin[0].boneIndex[0] = 40;
    LogCapture log;
    Mesh* mesh = Keep(LoadStored("Loose", loose));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
}

TEST_F(MeshStoredForm, AWideIndexBufferIsNarrowedOnceValid)
{
    Mesh* source = Keep(NewFilledMesh("Wide"));
    StoredMesh stored = StoredMesh::Of(*source);
    stored.m_Use16BitIndices = 0;
    std::vector<UInt8> wide;
    // Widens each little-endian index with two zero bytes, so {2, 0} becomes {2, 0, 0, 0} and the
    // 20 bytes become 40.
    for (size_t i = 0; i < stored.m_IndexBuffer.size(); i += 2)
        wide.insert(wide.end(), {stored.m_IndexBuffer[i], stored.m_IndexBuffer[i + 1], 0, 0});
    stored.m_IndexBuffer = wide;
    // Submeshes start at byte offsets, so these double along with the index width: 12 becomes 24.
    // Index and triangle counts stay as they are.
    for (SubMesh& range : stored.m_SubMeshes)
        range.firstByte *= 2;
    Mesh* mesh = Keep(LoadStored("Wide", stored));
    EXPECT_TRUE(mesh->GetUse16BitIndices());
    EXPECT_EQ(mesh->GetIndexBuffer(), source->GetIndexBuffer());
    // Narrowing has to halve the offsets again, from 24 back to 12, or the second submesh would
    // start in the wrong place.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    IndexList triangles;
    mesh->GetTriangles(triangles);
    IndexList expected;
    source->GetTriangles(expected);
    EXPECT_EQ(triangles, expected);
    // A re-save writes 16-bit indices.
    EXPECT_EQ(WriteObjectToBytes(*mesh), WriteObjectToBytes(*source));
}

// Culling places a renderer by its mesh's bounds: stored ones of no number or of infinite size
// are measured anew from the vertices, with a line naming the mesh.
TEST_F(MeshStoredForm, BoundsThatAreNotFiniteAreMeasuredFromTheVertices)
{
    Mesh* source = Keep(NewFilledMesh("Unbounded"));
    // Measures the source first, so that the expected bounds come from the same vertices and not
    // from whatever the mesh was set up with.
    source->RecalculateBounds();
    const AABB measured = source->GetBounds();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The three cases put the bad number in different places: NaN in the centre, infinity in the
    // extent, and infinity in the centre with an extent of zero.
    for (const AABB& bounds : {AABB(Vector3f(nan, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(0, 0, 0), Vector3f(1, inf, 1)),
             AABB(Vector3f(0, 0, -inf), Vector3f(0, 0, 0))})
    {
        StoredMesh stored = StoredMesh::Of(*source);
        stored.m_LocalAABB = bounds;
        for (bool swapped : {false, true})
        {
            LogCapture log;
            Mesh* mesh = Keep(LoadStored("Unbounded", stored, swapped));
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_NE(log.Messages()[0].find("The mesh 'Unbounded' stores bounds that are not finite"), std::string::npos) << log.Messages()[0];
            EXPECT_EQ(log.Reports()[0].context, mesh);
            EXPECT_EQ(mesh->GetBounds().GetCenter(), measured.GetCenter());
            EXPECT_EQ(mesh->GetBounds().GetExtent(), measured.GetExtent());
            // Bad bounds can be repaired, so unlike the damage in the refusal test they must not
            // cost the mesh its vertices.
            EXPECT_EQ(mesh->GetVertexCount(), source->GetVertexCount());
        }
    }
}

TEST_F(MeshStoredForm, AnAssetFileRoundTripKeepsEverythingInEitherByteOrder)
{
    for (bool bigEndian : {false, true})
    {
        // Each pass gets its own manager, so the second file is not mixed up with the first, which
        // is loaded under the same name.
        std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
        // Over 256 vertices, so that indices have two bytes that differ.
        Mesh* source = MeshTest::NewGridMesh("Saved", 20, 15);
        source->RecalculateNormals();
        source->SetSubMeshCount(2);
        // 300 is 0x012C, two bytes that differ, so a missed swap cannot go unnoticed. The second
        // pair lies 21 vertices after the first, which is one row of the grid.
        const UInt16 strip[] = {300, 301, 321, 322};
        ASSERT_TRUE(source->SetTriangles(strip, 4, 1, true));
        // Taken while the source still exists; it is destroyed before the load, so the mesh found
        // later must have come from the file.
        const std::vector<UInt8> expected = WriteObjectToBytes(*source);
        AssetFileWriter writer("meshes", SerializedFile::kCurrentFormatVersion, bigEndian);
        // The 5 is the object's ID within the file, and the lookup below has to use the same
        // number.
        writer.AddObject(*source, 5);
        const std::vector<UInt8> file = writer.Build();
        DestroyObject(source);

        ASSERT_TRUE(manager->LoadMemoryStream("meshes", file.data(), int(file.size()))) << bigEndian;
        // The capture starts before the lookup by ID, so that anything logged while the mesh is
        // being produced is counted.
        LogCapture log;
        Mesh* loaded = dynamic_instanceID_cast<Mesh*>(manager->GetInstanceIDFromPathAndFileID("meshes", 5));
        ASSERT_NE(loaded, nullptr) << bigEndian;
        EXPECT_EQ(log.Count(), 0u) << bigEndian;
        // Both meshes are written to memory in the same byte order whatever the file used, so one
        // expected stream serves both passes.
        EXPECT_EQ(WriteObjectToBytes(*loaded), expected) << bigEndian;
        EXPECT_EQ(loaded->GetSubMesh(1).isTriStrip, 2u) << bigEndian;
        EXPECT_TRUE(loaded->GetVerticesDirty());
        // This mesh was not given to Keep, so the test destroys it itself, and does so before its
        // manager goes.
        DestroyObject(loaded);
        manager.reset();
    }
}
