/*
 * Checks that the mesh held by a MeshFilter reaches the MeshRenderer on the same game object,
 * whether it arrives through a setter, before the renderer is added, by a load from stored bytes,
 * or as the private copy made for scripts. The fixture gives its tests one game object and one
 * filled mesh; they compare what the filter stores with what the renderer refers to and caches.
 * The last suite stands apart from that fixture: it stores a filter in a file with a renamed mesh
 * field and reads it back in the formats it is given.
 */
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Graphics/Support/MeshTestSupport.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

using MeshTest::NewFilledMesh;

namespace
{
class MeshFilterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        m_GameObject = NewGameObject("Shown");
        m_Mesh = NewFilledMesh("Shared");
    }
    void TearDown() override
    {
        // The shared mesh goes last, after the game object and the extra objects that may still
        // refer to it.
        DestroyObject(m_GameObject);
        for (Object* object : m_Objects)
            DestroyObject(object);
        DestroyObject(m_Mesh);
    }

    template <class T>
    T* Add()
    {
        // Reset runs before the component is attached, the same order the load test keeps when it
        // builds its objects by hand.
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        m_GameObject->AddComponent(component);
        return component;
    }

    Halvo::GameObject* m_GameObject = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<Object*> m_Objects;
};
}

TEST_F(MeshFilterTest, SettingTheMeshTellsTheRenderer)
{
    MeshFilter* filter = Add<MeshFilter>();
    MeshRenderer* renderer = Add<MeshRenderer>();
    // Adding components may leave dirty bits behind. With them cleared here, the check on
    // GetDirtyBits can only be met by SetSharedMesh itself.
    filter->ClearDirty();
    filter->SetSharedMesh(PPtr<Mesh>(m_Mesh));
    EXPECT_EQ(filter->GetSharedMesh(), PPtr<Mesh>(m_Mesh));
    EXPECT_EQ(renderer->GetSharedMesh(), PPtr<Mesh>(m_Mesh));
    EXPECT_EQ(renderer->GetCachedMesh(), m_Mesh);
    EXPECT_NE(filter->GetDirtyBits(), 0);

    // An empty reference has to be passed on like any other, or the renderer would go on holding
    // the mesh that was taken away.
    filter->SetSharedMesh(PPtr<Mesh>());
    EXPECT_EQ(renderer->GetSharedMesh().GetInstanceID(), 0);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);

    // A filter without a game object only stores its mesh.
    MeshFilter* loose = static_cast<MeshFilter*>(Object::Produce(ClassID(MeshFilter)));
    m_Objects.push_back(loose);
    loose->SetSharedMesh(PPtr<Mesh>(m_Mesh));
    // With no game object there is no renderer to look up, so this call must return and leave the
    // stored mesh as it was.
    loose->AssignMeshToRenderer();
    EXPECT_EQ(loose->GetSharedMesh(), PPtr<Mesh>(m_Mesh));
}

TEST_F(MeshFilterTest, ARendererAddedLaterGetsTheFiltersMesh)
{
    MeshFilter* filter = Add<MeshFilter>();
    filter->SetSharedMesh(PPtr<Mesh>(m_Mesh));
    std::string error;
    // The filter is not touched after this point, so the renderer can only have got the mesh in
    // the course of being added.
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*m_GameObject, "MeshRenderer", &error));
    ASSERT_NE(renderer, nullptr) << error;
    EXPECT_EQ(renderer->GetSharedMesh(), PPtr<Mesh>(m_Mesh));
    EXPECT_EQ(renderer->GetCachedMesh(), m_Mesh);
}

TEST_F(MeshFilterTest, ALoadedFilterPushesItsMeshUnderTheOldFieldNameToo)
{
    MeshFilter* stored = Add<MeshFilter>();
    stored->SetSharedMesh(PPtr<Mesh>(m_Mesh));
    TypeTree tree;
    GenerateTypeTree(*stored, tree);
    ASSERT_EQ(tree.m_Children.back().m_Name, "m_Mesh");
    EXPECT_EQ(tree.m_Children.back().m_Type, "PPtr<Mesh>");
    // Only the low twelve bits of the flag are compared; whatever is set above them is left open.
    EXPECT_EQ(tree.m_Children.back().m_MetaFlag & 0xFFF, 0x802);
    TypeTree old = tree;
    // Only the name and type of the last child change. The byte layout stays the same, so one
    // stream can be read under both trees.
    old.m_Children.back().m_Name = "m_LodMesh";
    old.m_Children.back().m_Type = "PPtr<LodMesh>";

    for (const TypeTree* layout : {&tree, &old})
    {
        Halvo::GameObject* gameObject = NewGameObject("Loaded");
        m_Objects.push_back(gameObject);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(Object::Produce(ClassID(MeshRenderer)));
        renderer->Reset();
        gameObject->AddComponent(renderer);
        MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(ClassID(MeshFilter)));
        filter->Reset();
        gameObject->AddComponent(filter);
        // Both components start without a mesh, which proves that the reference found on the
        // renderer later came from the load.
        ASSERT_EQ(renderer->GetSharedMesh().GetInstanceID(), 0);

        // The two references follow the order of the tree: the game object first, then the mesh.
        // The first must name the object the filter already sits on, since the read overwrites it.
        const std::vector<UInt8> bytes = StreamBuilder().Reference(gameObject->GetInstanceID()).Reference(m_Mesh->GetInstanceID()).bytes;
        SafeReadObjectFromBytes(*filter, *layout, bytes);
        EXPECT_EQ(filter->GetSharedMesh(), PPtr<Mesh>(m_Mesh)) << layout->m_Children.back().m_Name;
        // The read is checked on the filter alone; the renderer is expected to have the mesh once
        // the filter has been woken.
        filter->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(renderer->GetSharedMesh(), PPtr<Mesh>(m_Mesh)) << layout->m_Children.back().m_Name;
    }
}

TEST_F(MeshFilterTest, TheScriptMeshIsOnePrivateCopyThatBecomesTheSharedMesh)
{
    MeshFilter* filter = Add<MeshFilter>();
    MeshRenderer* renderer = Add<MeshRenderer>();
    filter->SetSharedMesh(PPtr<Mesh>(m_Mesh));
    Mesh* copy = filter->GetInstantiatedMesh();
    // The copy is a separate object from the fixture's mesh, so it is listed for TearDown.
    m_Objects.push_back(copy);
    ASSERT_NE(copy, m_Mesh);
    EXPECT_EQ(copy->GetName(), "Shared Instance");
    // A second call hands back the same copy. If it copied again, the name would grow and earlier
    // edits would be lost.
    EXPECT_EQ(filter->GetInstantiatedMesh(), copy);
    EXPECT_EQ(filter->GetSharedMesh(), PPtr<Mesh>(copy));
    EXPECT_EQ(renderer->GetCachedMesh(), copy);
    EXPECT_EQ(m_Mesh->GetInstanceOwner(), 0);

    // With the mesh taken away there is nothing to copy, so the next call makes an empty mesh
    // named after the game object, "Shown", instead of adding " Instance" to a source name.
    filter->SetInstantiatedMesh(nullptr);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    Mesh* fresh = filter->GetInstantiatedMesh();
    m_Objects.push_back(fresh);
    EXPECT_EQ(fresh->GetName(), "Shown");
    EXPECT_EQ(fresh->GetVertexCount(), 0u);
    EXPECT_EQ(renderer->GetCachedMesh(), fresh);
}

namespace
{
class MeshFilterOldFieldNames : public AssetFileFixture, public testing::WithParamInterface<std::pair<SInt32, bool>>
{
};
}

// Files older builds wrote keep the filter's mesh as "m_LodMesh" of type "PPtr<LodMesh>".
TEST_P(MeshFilterOldFieldNames, TheMeshIsReadUnderItsOldNameAndType)
{
    EnsureMessageHandlersBuilt();
    Mesh* mesh = NewFilledMesh("Lod");
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(ClassID(MeshFilter)));
    filter->Reset();
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshFilter* read = static_cast<MeshFilter*>(ReadBackWithStoredTree(
        *filter,
        [](TypeTree& tree) {
            TypeTree* stored = FindAttributeInTypeTree(tree, "m_Mesh");
            // A failed assertion here leaves only the lambda, not the test, so the result is
            // checked again after the read.
            ASSERT_NE(stored, nullptr);
            stored->m_Name = "m_LodMesh";
            stored->m_Type = "PPtr<LodMesh>";
        },
        GetParam().first, GetParam().second, {mesh}));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetSharedMesh().GetInstanceID(), 0);
    // The test asks that the ID is set and leads to a Mesh, not that it is the very object that
    // was written.
    EXPECT_NE(dynamic_instanceID_cast<Mesh*>(read->GetSharedMesh().GetInstanceID()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, MeshFilterOldFieldNames, testing::ValuesIn(StoredFormats()), &StoredFormatName);
