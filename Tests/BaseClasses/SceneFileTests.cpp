/*
 * Writes a small scene to an asset file, loads it again and compares the result with what was
 * built, including how bad entries in a component list are dropped. The fixture supplies a
 * temporary folder, the file path and a first persistent manager, under which the objects are made
 * and written. They are then destroyed and a second manager loads the file, after which objects
 * are found by path and file ID. The whole sequence runs once for each parameter case.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
// The options go to the loading manager and the byte order to the writer. The loading call is not
// told the byte order, so it has to come from the file.
struct FileCase
{
    int options;
    bool bigEndian;
};

// Game objects written by the asset-file writer and read back by the persistent manager, with
// a fresh manager for the reading as a new run of the player would have.
class SceneFile : public testing::TestWithParam<FileCase>
{
protected:
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        m_Folder = MakeTestFolder("scene");
        // A failure here skips the test body, but TearDown still runs, with an empty path and no
        // manager; resetting an empty pointer is harmless.
        ASSERT_FALSE(m_Folder.empty());
        m_Path = m_Folder + "/level1";
        m_Manager.reset(new PathNamePersistentManager(0, 2));
    }
    void TearDown() override
    {
        // The manager goes before the file it may be using, and the file before the folder, since
        // rmdir removes only empty folders.
        m_Manager.reset();
        std::remove(m_Path.c_str());
        rmdir(m_Folder.c_str());
    }

    // Gives the component its default values before attaching it. Afterwards the owner destroys
    // it, so callers keep the pointer for access only.
    template <class T>
    static T* NewComponent(Halvo::GameObject& owner)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        owner.AddComponent(component);
        return component;
    }

    // Turns the file ID into an instance ID and looks only in memory; it loads nothing. Null means
    // either that no such object is alive or that it has another class, which makes the static
    // cast valid.
    template <class T>
    T* Loaded(SInt32 fileID)
    {
        Object* object = Object::IDToPointer(m_Manager->GetInstanceIDFromPathAndFileID(m_Path, fileID));
        return object != nullptr && object->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(object) : nullptr;
    }

    std::string m_Folder;
    std::string m_Path;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

// File IDs run from 1 to 8 for the objects written. The value 99 is given to a component that is
// registered with the file but left out of it.
enum FileIDs
{
    kRoot = 1,
    kRootTransform,
    kCamera,
    kChild,
    kChildTransform,
    kMeshFilter,
    kHolder,
    kHolderTransform,
    kMissing = 99,
};
}

TEST_P(SceneFile, GameObjectsAndComponentsRoundTrip)
{
    // A root with a camera, an inactive child with a mesh filter, and a holder that lists a
    // component the file lacks and the child's mesh filter.
    Halvo::GameObject* root = NewGameObject("Root");
    Transform* rootTransform = NewComponent<Transform>(*root);
    Camera* camera = NewComponent<Camera>(*root);
    root->SetTag(5);
    root->SetLayer(4);
    rootTransform->SetLocalPosition(Vector3f(1, 2, 3));
    rootTransform->SetLocalScale(Vector3f(2, 2, 2));

    Halvo::GameObject* child = NewGameObject("Child");
    Transform* childTransform = NewComponent<Transform>(*child);
    MeshFilter* filter = NewComponent<MeshFilter>(*child);
    childTransform->SetParent(rootTransform, 0);
    childTransform->SetLocalPosition(Vector3f(0, 1, 0));
    // The same tag as the root, so that a search by tag can tell the two apart only by their
    // active state.
    child->SetTag(5);
    child->Deactivate(Halvo::kNormalDeactivate);

    Halvo::GameObject* holder = NewGameObject("Holder");
    Transform* holderTransform = NewComponent<Transform>(*holder);
    MeshRenderer* ghost = NewComponent<MeshRenderer>(*holder);
    holder->AddComponent(filter);
    // Adding the filter to the holder puts it in two component lists. Pointing it back at the
    // child settles which game object it names when written.
    filter->SetGameObject(child);
    // Gives the ghost a place in the file, so the holder's list can refer to it although the ghost
    // itself is not added to the writer.
    m_Manager->MakeObjectPersistentAtFileID(ghost->GetInstanceID(), kMissing, m_Path);

    {
        AssetFileWriter writer(m_Path, SerializedFile::kCurrentFormatVersion, GetParam().bigEndian);
        writer.AddObject(*root, kRoot);
        writer.AddObject(*rootTransform, kRootTransform);
        writer.AddObject(*camera, kCamera);
        writer.AddObject(*child, kChild);
        writer.AddObject(*childTransform, kChildTransform);
        writer.AddObject(*filter, kMeshFilter);
        writer.AddObject(*holder, kHolder);
        writer.AddObject(*holderTransform, kHolderTransform);
        ASSERT_TRUE(writer.WriteFile(m_Path));
    }
    // The holder does not own the mesh filter, so it goes first; the root takes its child along.
    DestroyObject(holder);
    DestroyObject(root);

    // Emptied first on purpose: a single reset would construct the new manager while the old one
    // was still alive.
    m_Manager.reset();
    m_Manager.reset(new PathNamePersistentManager(GetParam().options, 2));
    LogCapture log;
    // Zero means success. The log capture is already in place, since the reports checked below are
    // made while loading.
    ASSERT_EQ(m_Manager->LoadFileCompletely(m_Path, nullptr, -1), 0);

    Halvo::GameObject* loadedRoot = Loaded<Halvo::GameObject>(kRoot);
    Transform* loadedRootTransform = Loaded<Transform>(kRootTransform);
    Halvo::GameObject* loadedChild = Loaded<Halvo::GameObject>(kChild);
    Transform* loadedChildTransform = Loaded<Transform>(kChildTransform);
    MeshFilter* loadedFilter = Loaded<MeshFilter>(kMeshFilter);
    Halvo::GameObject* loadedHolder = Loaded<Halvo::GameObject>(kHolder);
    // Everything below dereferences these, so a missing object or wrong class has to stop the test
    // here.
    ASSERT_TRUE(loadedRoot && loadedRootTransform && loadedChild && loadedChildTransform && loadedFilter && loadedHolder);

    EXPECT_EQ(loadedRoot->GetName(), "Root");
    EXPECT_EQ(loadedRoot->GetTag(), 5u);
    EXPECT_EQ(loadedRoot->GetLayer(), 4u);
    EXPECT_TRUE(loadedRoot->IsActive());
    ASSERT_EQ(loadedRoot->GetComponentCount(), 2);
    EXPECT_EQ(loadedRoot->GetComponentAtIndex(0), loadedRootTransform);
    EXPECT_EQ(loadedRoot->GetComponentAtIndex(1), Loaded<Camera>(kCamera));
    EXPECT_EQ(loadedRoot->QueryComponent<Camera>()->GetGameObjectPtr(), loadedRoot);
    EXPECT_EQ(loadedRootTransform->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(int(loadedRootTransform->GetTransformType()), 2);
    ASSERT_EQ(loadedRootTransform->GetChildrenCount(), 1);
    EXPECT_EQ(loadedRootTransform->GetChild(0), loadedChildTransform);
    EXPECT_EQ(loadedChildTransform->GetParent(), loadedRootTransform);
    // The parent's scale applies before its position: (1, 2, 3) plus 2 times (0, 1, 0) gives (1,
    // 4, 3).
    EXPECT_EQ(loadedChildTransform->GetPosition(), Vector3f(1, 4, 3));

    EXPECT_FALSE(loadedChild->IsActive());
    // Loading puts each game object in the active list its stored tag and flag call for.
    EXPECT_EQ(loadedChild->GetTag(), 5u);
    std::vector<Halvo::GameObject*> tagged;
    FindGameObjectsWithTag(5, tagged);
    // The child carries tag 5 as well but is inactive, so only the root is found.
    EXPECT_EQ(tagged, std::vector<Halvo::GameObject*>{loadedRoot});
    Halvo::GameObjectManager& lists = Halvo::GetGameObjectManager();
    for (List<Halvo::GameObject>* list : {&lists.m_TaggedNodes, &lists.m_ActiveNodes})
    {
        for (List<Halvo::GameObject>::iterator it = list->begin(); it != list->end(); ++it)
            EXPECT_NE(it->GetData(), loadedChild);
    }
    EXPECT_EQ(loadedChild->QueryComponent<MeshFilter>(), loadedFilter);
    EXPECT_EQ(loadedFilter->GetGameObjectPtr(), loadedChild);

    // The missing component and the child's mesh filter leave the holder's list, each reported
    // once, whether or not the loader asks for consistency checks.
    ASSERT_EQ(loadedHolder->GetComponentCount(), 1);
    EXPECT_EQ(loadedHolder->GetComponentAtIndex(0), Loaded<Transform>(kHolderTransform));
    // The holder was written with three entries and keeps only its transform. The first message
    // belongs to the ghost, the second to the filter, which names the child as its game object.
    EXPECT_EQ(log.CountContaining("Component could not be loaded. Cleaning up!"), 1);
    EXPECT_EQ(log.CountContaining("Failed to load component (MeshFilter)! Removing it!"), 1);
    // Hidden, but not kept past a level change.
    EXPECT_EQ(loadedFilter->GetHideFlags(), 13 & ~kDontDestroyOnLevelLoad);
    for (const LoggedReport& report : log.Reports())
    {
        // The mode is a set of bits, so the error bit is masked out. Reports without it may have
        // another context.
        if ((report.mode & kLogError) != 0)
        {
            EXPECT_EQ(report.context, loadedHolder) << report.message;
        }
    }

    // Loaded objects leave their file when destroyed, and own their components as before.
    const int filterID = loadedFilter->GetInstanceID();
    // The holder goes first and must leave the filter alone. Destroying the root then takes the
    // child, and with it the filter, whose identifier was saved beforehand because the pointer
    // dangles.
    DestroyObject(loadedHolder);
    DestroyObject(loadedRoot);
    EXPECT_EQ(Object::IDToPointer(filterID), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PlayerAndCheckedLoading, SceneFile,
    testing::Values(FileCase{0, false}, FileCase{kPersistentManagerCheckConsistency, false}, FileCase{0, true}),
    [](const testing::TestParamInfo<FileCase>& info) {
        // Gives PlayerLittleEndian, CheckedLittleEndian and PlayerBigEndian. GoogleTest requires
        // these names to be unique and free of spaces and punctuation.
        return std::string(info.param.options != 0 ? "Checked" : "Player") + (info.param.bigEndian ? "BigEndian" : "LittleEndian");
    });
