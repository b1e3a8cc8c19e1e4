// Scripts building meshes at run time through the mesh calls and reading them back, a mesh
// filter's shared and own mesh, and a skinned renderer's settings and bones; every call of the
// three classes is built and raises on an object that is gone.
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/MeshBindings.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <mono/metadata/object.h>

namespace
{
// Fixture bound to the script class MeshApi. A test builds a mesh in script, resolves the engine
// mesh behind it with Native, then compares what the script reports with what the engine object
// holds, so a value that is wrong on one side shows up as a difference.
class MeshBindings : public testing::Test, protected TestScriptCalls
{
protected:
    MeshBindings() : TestScriptCalls("MeshApi") {}

    // A fatal failure in SetUp makes googletest skip the test body, so no test here runs without
    // the managed runtime.
    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }
    void TearDown() override
    {
        // Instance IDs are kept instead of pointers because a test may destroy its own objects
        // first, as the last one does. The lookup then finds no object, where a stored pointer
        // would dangle.
        for (int id : m_Made)
            DestroyObject(dynamic_instanceID_cast<Object*>(id));
    }

    // The native mesh behind a script's mesh, destroyed after the test.
    Mesh* Native(MonoObject* script)
    {
        // The static_cast relies on the class ID handed to the resolver. A null result is passed
        // on unrecorded, so callers assert on it before they use the mesh.
        Mesh* mesh = static_cast<Mesh*>(ResolveScriptObject(script, ClassID(Mesh)));
        if (mesh != nullptr)
            m_Made.push_back(mesh->GetInstanceID());
        return mesh;
    }

    Halvo::GameObject& NewGameObject(const std::string& name, const char* component)
    {
        // The list of component names ends at the first null, so a null component gives a bare
        // Transform; the last nullptr ends the list when a component is named.
        Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", component, nullptr);
        m_Made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    std::vector<int> m_Made;
};
}

TEST_F(MeshBindings, ANewMeshGivesEmptyArraysAndFourVerticesWithoutUVsAnEmptyUV)
{
    MonoObject* empty = Call("NewMesh", {});
    ASSERT_NE(Native(empty), nullptr);
    // A new mesh has its one empty submesh.
    EXPECT_EQ(Text("Lengths", {empty}), "0|0|0|0|0|0|0|0|0|0|1");

    MonoObject* quad = Call("NewQuad", {});
    Mesh* mesh = Native(quad);
    ASSERT_NE(mesh, nullptr);
    // vertices, normals, tangents, uv, uv2, colours, weights, poses, triangles, vertex count,
    // submeshes: normals and tangents share their records, so normals bring default tangents.
    EXPECT_EQ(Text("Lengths", {quad}), "4|4|4|0|0|0|0|0|6|4|1");
    EXPECT_EQ(mesh->GetVertices()[3], Vector3f(1, 1, 0));
    EXPECT_EQ(mesh->GetTangentSpace()[2].normal, Vector3f(0, 0, -1));
    // The quad spans 0 to 1 in x and y and is flat in z, so its centre is 0.5 and its extents,
    // being half the size, are 0.5 too.
    EXPECT_EQ(Text("Bounds", {quad}), "Center: (0.5, 0.5, 0.0), Extents: (0.5, 0.5, 0.0)");
}

TEST_F(MeshBindings, NullVerticesAndTangentsRaiseWhileNullNormalsClearQuietly)
{
    MonoObject* quad = Call("NewQuad", {});
    Mesh* mesh = Native(quad);
    ASSERT_NE(mesh, nullptr);
    LogCapture log;
    // The three outcomes are followed by the same eleven lengths as above. Clearing the normals
    // turns 4|4|4 into 4|0|0, because the tangents live in the same records and go with them; the
    // 6 triangle indices stay.
    EXPECT_EQ(Text("SetNulls", {quad}), "System.NullReferenceException|System.NullReferenceException|quiet|4|0|0|0|0|0|0|0|6|4|1");
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    EXPECT_TRUE(mesh->GetTangentSpace().empty());

    // Sizes are the mesh's to refuse, with its own messages, the channel left as it was.
    int three = 3;
    // Value arguments go to the script by address, hence the named locals. Three normals against
    // four vertices is refused with a log message and raises nothing.
    Call("SetNormalsOfLength", {quad, &three});
    EXPECT_EQ(log.CountContaining("Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."), 1);
    int tooMany = 65536;
    Call("SetVertexCount", {quad, &tooMany});
    EXPECT_EQ(log.CountContaining("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."), 1);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
}

TEST_F(MeshBindings, TrianglesLeaveOneSubmeshWhileSetTrianglesKeepsTheCount)
{
    // The true case assigns all triangles at once, which drops the quad's own and leaves one
    // submesh. The false case sets one submesh's triangles after the count has grown to 3, so the
    // full list is the quad's 0,2,1,1,2,3 followed by the new 1,2,3.
    struct Case
    {
        bool whole;
        const char* expected;
    };
    // Submesh count, the submesh's triangles, then every submesh's (the quad's own two triangles
    // stay in submesh 0 when the count grows).
    const Case cases[] = {{true, "1|0,1,2|0,1,2"}, {false, "3|1,2,3|0,2,1,1,2,3,1,2,3"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.whole ? "triangles" : "SetTriangles");
        MonoObject* quad = Call("NewQuad", {});
        ASSERT_NE(Native(quad), nullptr);
        // The argument list holds void pointers, so the const field is copied to a local whose
        // address can be passed.
        bool whole = c.whole;
        EXPECT_EQ(Text("Submeshes", {quad, &whole}), c.expected);
    }
}

TEST_F(MeshBindings, AStripOfAListSubmeshIsEmptyAndAStripSetReadsBack)
{
    MonoObject* quad = Call("NewQuad", {});
    Mesh* mesh = Native(quad);
    ASSERT_NE(mesh, nullptr);
    LogCapture log;
    // Before: no strip; after: the strip, and its triangles unrolled as a list.
    EXPECT_EQ(Text("Strip", {quad}), "[]|0,1,2,3|0,1,2,2,1,3");
    // Exactly one message is expected: the read before the strip is set logs it, and the read
    // after does not. In the unrolled list the second triangle of strip 0,1,2,3 comes out as 2,1,3
    // and not 1,2,3, since every other strip triangle has its winding flipped.
    EXPECT_EQ(log.CountContaining("Failed getting triangle strip, triangle indices are not stripified. use Optimize to stripify them."), 1);
    EXPECT_NE(mesh->GetSubMesh(0).isTriStrip, 0u);
}

TEST_F(MeshBindings, ColoursReadAsFloatsOfTheStoredBytes)
{
    MonoObject* quad = Call("NewQuad", {});
    Mesh* mesh = Native(quad);
    ASSERT_NE(mesh, nullptr);
    MonoArray* none = reinterpret_cast<MonoArray*>(Call("ColorsOf", {quad}));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(MonoArrayLengthOrZero(none), 0);

    // Channels are stored as bytes, so the test value must survive the round trip: 128/255 becomes
    // byte 128 and reads back the same, while 0.5 would fall between 127 and 128.
    const ColorRGBAf stored(1.0f, 0.0f, 128.0f / 255.0f, 1.0f);
    const ColorRGBAf colors[4] = {stored, stored, stored, stored};
    ASSERT_TRUE(mesh->SetColors(colors, 4));
    ASSERT_EQ(mesh->GetColors()[0].b, 128);
    MonoArray* read = reinterpret_cast<MonoArray*>(Call("ColorsOf", {quad}));
    ASSERT_EQ(MonoArrayLengthOrZero(read), 4);
    ColorRGBAf first;
    std::memcpy(&first, mono_array_addr_with_size(read, int(sizeof(ColorRGBAf)), 0), sizeof(first));
    EXPECT_EQ(first, ColorRGBAf(1.0f, 0.0f, 128.0f / 255.0f, 1.0f));
}

TEST_F(MeshBindings, WeightsPosesAndTangentsCrossByteForByte)
{
    MonoObject* quad = Call("NewQuad", {});
    Mesh* mesh = Native(quad);
    ASSERT_NE(mesh, nullptr);
    // The text holds four weights, one vertex's two weights and two bone indices, two poses and
    // one pose element. The native checks below look for the same 0.75/0.25 split, bone 1 and -1;
    // the element at (1, 3) is off the diagonal, so a transposed matrix would fail.
    EXPECT_EQ(Text("Skin", {quad}), "4|0.75,0.25,1,0|2|-1");
    ASSERT_EQ(mesh->GetBoneWeights().size(), 4u);
    EXPECT_EQ(mesh->GetBoneWeights()[1].boneIndex[0], 1);
    EXPECT_EQ(mesh->GetBoneWeights()[1].weight[1], 0.25f);
    EXPECT_EQ(mesh->GetBindposes()[1].Get(1, 3), -1.0f);
    // The tangent and its handedness come from the 16 bytes after each normal.
    EXPECT_EQ(Text("Tangents", {quad}), "1,0,0,-1|0,0,-1");
    EXPECT_EQ(mesh->GetTangentSpace()[2].handedness, -1.0f);
}

TEST_F(MeshBindings, AFilterGivesItsSharedMeshAndMakesItsOwnCopyOnce)
{
    MonoObject* quad = Call("NewQuad", {});
    Mesh* mesh = Native(quad);
    ASSERT_NE(mesh, nullptr);
    MeshFilter* filter = NewGameObject("Filtered", "MeshFilter").QueryComponent<MeshFilter>();
    // shared is the mesh | own is a copy | made once | the copy is now shared | its vertices
    EXPECT_EQ(Text("Filter", {Twin(filter), quad}), "True|True|True|True|4");
    // After the script asked for its own mesh the filter refers to the copy, so the filter is
    // where the test finds it. It has to be recorded here because Native never saw it.
    Mesh* copy = dynamic_instanceID_cast<Mesh*>(filter->GetSharedMesh().GetInstanceID());
    ASSERT_NE(copy, nullptr);
    m_Made.push_back(copy->GetInstanceID());
    EXPECT_NE(copy, mesh);
    EXPECT_EQ(copy->GetVertices()[3], Vector3f(1, 1, 0));
    EXPECT_TRUE(Bool("ClearFilter", {Twin(filter)}));
    EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), 0);
}

TEST_F(MeshBindings, ASkinnedRendererTakesItsSettingsAndBonesWithANullBoneKeptEmpty)
{
    MonoObject* quad = Call("NewQuad", {});
    Mesh* mesh = Native(quad);
    ASSERT_NE(mesh, nullptr);
    SkinnedMeshRenderer* renderer = NewGameObject("Skinned", "SkinnedMeshRenderer").QueryComponent<SkinnedMeshRenderer>();
    Transform* first = NewGameObject("Upper", nullptr).QueryComponent<Transform>();
    Transform* second = NewGameObject("Lower", nullptr).QueryComponent<Transform>();
    // In order: quality, same mesh, skin normals, update when offscreen, bone count, bone names,
    // and the count after a null array is assigned. The null entry keeps its slot, so Lower stays
    // at index 2 and the bone indices in the weights would not shift.
    EXPECT_EQ(Text("Skinned", {Twin(renderer), quad, Twin(first), Twin(second)}), "2|True|False|True|3|Upper,null,Lower|0");
    EXPECT_EQ(renderer->GetQuality(), 2);
    EXPECT_EQ(renderer->GetMesh(), mesh);
    EXPECT_FALSE(renderer->GetSkinNormals());
    EXPECT_TRUE(renderer->GetUpdateWhenOffscreen());
    EXPECT_TRUE(renderer->IsInSkinningList());
    EXPECT_TRUE(renderer->GetBones().empty()) << "a null array stores no bones";
}

TEST_F(MeshBindings, EveryCallOfTheThreeClassesIsBuiltAndRaisesOnAnObjectThatIsGone)
{
    std::map<std::string, std::vector<std::string>> members;
    std::ifstream catalogue(SourceTreePath("Runtime/Export/InternalCalls.tsv"));
    std::string line;
    while (std::getline(catalogue, line))
    {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 8 || fields[6] != "mesh")
            continue;
        EXPECT_NE(fields[7], "-") << fields[1] << " is not built";
        // For a row naming HalvoEngine.Mesh::X the prefix takes 12 characters and the colons stand
        // at 16, so the class is the 4 characters from 12 and the member starts at 18.
        const size_t colons = fields[1].find("::");
        members[fields[1].substr(std::strlen("HalvoEngine."), colons - std::strlen("HalvoEngine."))].push_back(fields[1].substr(colons + 2));
    }
    const std::map<std::string, size_t> counts = {{"Mesh", 32}, {"MeshFilter", 4}, {"SkinnedMeshRenderer", 10}};
    // An unreadable catalogue yields no rows and is caught here, before the loops below could pass
    // by doing nothing.
    ASSERT_EQ(members.size(), counts.size());
    for (const auto& c : counts)
        EXPECT_EQ(members[c.first].size(), c.second) << c.first;

    Mesh* mesh = Native(Call("NewMesh", {}));
    ASSERT_NE(mesh, nullptr);
    std::map<std::string, Object*> gone = {
        {"Mesh", mesh},
        {"MeshFilter", NewGameObject("Gone Filter", "MeshFilter").QueryComponent<MeshFilter>()},
        {"SkinnedMeshRenderer", NewGameObject("Gone Skinned", "SkinnedMeshRenderer").QueryComponent<SkinnedMeshRenderer>()},
    };
    // Twins are taken while the engine objects still live, since afterwards there is no object
    // left to look one up from.
    std::map<std::string, MonoObject*> twins;
    for (const auto& g : gone)
    {
        twins[g.first] = Twin(g.second);
        // The component leaves its game object before it is destroyed; the game object lives on
        // until TearDown and must not keep a pointer to it.
        if (Halvo::Component* component = dynamic_cast<Halvo::Component*>(g.second))
            component->GetGameObject().RemoveComponent(component);
        DestroyObject(g.second);
    }
    TestScriptCalls wheelApi("WheelApi");
    size_t raised = 0;
    for (const auto& c : members)
    {
        for (const std::string& member : c.second)
        {
            // The constructor's call makes what its script object stands for.
            if (member == "INTERNAL_CALL_Internal_Create")
                continue;
            SCOPED_TRACE(c.first + "::" + member);
            EXPECT_EQ(wheelApi.Text("CallOnGone", {twins[c.first], ManagedString(c.first), ManagedString(member)}), "System.NullReferenceException");
            ++raised;
        }
    }
    // The counts above add up to 32 + 4 + 10 = 46, less the one skipped constructor call.
    EXPECT_EQ(raised, 45u);
}
