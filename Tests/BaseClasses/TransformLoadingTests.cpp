#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
// Transforms read from hand-made images, then awoken as the loader awakes stored objects.
class LoadedTransforms : public testing::Test
{
protected:
    void SetUp() override { EnsureMessageHandlersBuilt(); }
    void TearDown() override
    {
        for (Transform* transform : m_Transforms)
            DestroyObject(transform);
    }

    std::vector<Transform*> Produce(int count)
    {
        std::vector<Transform*> made;
        for (int i = 0; i < count; ++i)
        {
            Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
            made.push_back(transform);
            m_Transforms.push_back(transform);
        }
        return made;
    }

    static int ID(Transform* transform) { return transform->GetInstanceID(); }

    static void Read(Transform& transform, const std::vector<int>& children, int father)
    {
        const std::vector<UInt8> bytes = TransformBytes(0, children, father);
        EXPECT_EQ(ReadObjectFromBytes(transform, bytes), int(bytes.size()));
    }

    static void AwakeAll(const std::vector<Transform*>& transforms)
    {
        for (Transform* transform : transforms)
            transform->AwakeFromLoad(kDidLoadFromDisk);
    }

    // Walks that would never end on a cycle must end now.
    static void ExpectWalkable(const std::vector<Transform*>& transforms)
    {
        for (Transform* transform : transforms)
        {
            EXPECT_LE(GetTransformDepth(*transform), int(transforms.size()));
            transform->GetPosition();
            transform->GetLocalToWorldMatrix();
            transform->SendTransformChanged(Transform::kAllChanged);
        }
    }

    std::vector<Transform*> m_Transforms;
};
}

TEST_F(LoadedTransforms, AConsistentHierarchyLoadsAsStored)
{
    std::vector<Transform*> t = Produce(3);
    Read(*t[0], {ID(t[1]), ID(t[2])}, 0);
    Read(*t[1], {}, ID(t[0]));
    Read(*t[2], {}, ID(t[0]));
    LogCapture log;
    AwakeAll(t);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(t[0]->GetChild(1), t[2]);
    EXPECT_EQ(t[2]->GetParent(), t[0]);
}

TEST_F(LoadedTransforms, AFatherCycleIsCutAndReported)
{
    std::vector<Transform*> t = Produce(2);
    Read(*t[0], {ID(t[1])}, ID(t[1]));
    Read(*t[1], {ID(t[0])}, ID(t[0]));
    LogCapture log;
    AwakeAll(t);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Reports()[0].message.find("form a cycle"), std::string::npos);
    // The first awoken became the root; the other stays its child.
    EXPECT_EQ(t[0]->GetParent(), nullptr);
    EXPECT_EQ(t[1]->GetParent(), t[0]);
    EXPECT_EQ(t[1]->GetChildrenCount(), 0);
    EXPECT_EQ(t[0]->GetChildrenCount(), 1);
    ExpectWalkable(t);
}

TEST_F(LoadedTransforms, ACycleAboveATransformIsCutToo)
{
    // t0 hangs below the cycle t1 -> t2 -> t3 -> t1.
    std::vector<Transform*> t = Produce(4);
    Read(*t[0], {}, ID(t[1]));
    Read(*t[1], {ID(t[0]), ID(t[3])}, ID(t[2]));
    Read(*t[2], {ID(t[1])}, ID(t[3]));
    Read(*t[3], {ID(t[2])}, ID(t[1]));
    LogCapture log;
    t[0]->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(log.CountContaining("form a cycle"), 1);
    ExpectWalkable(t);
    AwakeAll(t);
    EXPECT_EQ(log.CountContaining("form a cycle"), 1);
}

TEST_F(LoadedTransforms, ATransformThatIsItsOwnFatherBecomesARoot)
{
    std::vector<Transform*> t = Produce(1);
    Read(*t[0], {ID(t[0])}, ID(t[0]));
    LogCapture log;
    AwakeAll(t);
    EXPECT_EQ(log.CountContaining("form a cycle"), 1);
    EXPECT_EQ(t[0]->GetParent(), nullptr);
    EXPECT_EQ(t[0]->GetChildrenCount(), 0);
    ExpectWalkable(t);
}

TEST_F(LoadedTransforms, ChildrenListsThatDisagreeWithTheFathersAreCleaned)
{
    // Children lists that form a loop while the fathers say otherwise.
    std::vector<Transform*> t = Produce(3);
    Read(*t[0], {ID(t[1]), 123456, ID(t[2]), ID(t[2])}, 0);
    Read(*t[1], {ID(t[0])}, 0);
    Read(*t[2], {}, ID(t[0]));
    LogCapture log;
    AwakeAll(t);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "CheckConsistency: Transform child has another father",
                                  "CheckConsistency: Transform child cant be loaded",
                                  "CheckConsistency: Transform child is listed twice",
                                  "CheckConsistency: Transform child has another father",
                              }));
    ASSERT_EQ(t[0]->GetChildrenCount(), 1);
    EXPECT_EQ(t[0]->GetChild(0), t[2]);
    EXPECT_EQ(t[1]->GetChildrenCount(), 0);
    ExpectWalkable(t);
}

// A stored father that does not list its child takes it in, so that the link is undone from
// both ends when either goes.
TEST_F(LoadedTransforms, AFatherThatDoesNotListItsChildTakesItIn)
{
    std::vector<Transform*> t = Produce(2);
    Read(*t[0], {}, 0);
    Read(*t[1], {}, ID(t[0]));
    LogCapture log;
    AwakeAll(t);
    ASSERT_EQ(t[0]->GetChildrenCount(), 1);
    EXPECT_EQ(t[0]->GetChild(0), t[1]);
    EXPECT_EQ(t[1]->GetParent(), t[0]);

    // The father goes first; the child, kept alive here, no longer reaches it.
    DestroyObject(t[0]);
    m_Transforms.erase(m_Transforms.begin());
    EXPECT_EQ(t[1]->GetParent(), nullptr);
}

TEST_F(LoadedTransforms, LinksToObjectsOfAnotherClassCountAsNone)
{
    std::vector<Transform*> t = Produce(1);
    Halvo::GameObject* notATransform = NewGameObject("NotATransform");
    // A game object link that names a transform.
    const std::vector<UInt8> bytes = TransformBytes(t[0]->GetInstanceID(), {}, 0);
    ReadObjectFromBytes(*t[0], bytes);
    EXPECT_EQ(t[0]->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(t[0]->GetName(), "Transform");
    Read(*t[0], {notATransform->GetInstanceID()}, notATransform->GetInstanceID());
    EXPECT_EQ(t[0]->GetParent(), nullptr);
    EXPECT_EQ(t[0]->GetChild(0), nullptr);
    DestroyObject(notATransform);
}

TEST_F(LoadedTransforms, AHierarchyTooDeepToWalkIsCut)
{
    const int depth = 1002;
    std::vector<Transform*> t = Produce(depth + 1);
    Read(*t[0], {ID(t[1])}, 0);
    for (int i = 1; i < depth; ++i)
        Read(*t[size_t(i)], {ID(t[size_t(i) + 1])}, ID(t[size_t(i) - 1]));
    Read(*t[size_t(depth)], {}, ID(t[size_t(depth) - 1]));
    LogCapture log;
    t.back()->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(log.CountContaining("is deeper than 1000 levels"), 1);
    EXPECT_EQ(t.back()->GetParent(), nullptr);
    EXPECT_EQ(t[size_t(depth) - 1]->GetChildrenCount(), 0);
    AwakeAll(t);
    for (Transform* transform : t)
        EXPECT_LE(GetTransformDepth(*transform), 1000);
}

// In a file, a transform is loaded on demand while another is being awoken, and its own
// awakening repairs the first one's children list under it.
TEST_F(LoadedTransforms, AChildLoadedOnDemandMayRepairTheListItWasReachedFrom)
{
    std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
    TemporaryFolder folder("transforms");
    ASSERT_FALSE(folder.GetPath().empty());
    const std::string path = folder.Join("level0");
    {
        // Each is the other's father and child; the first in the file lists the second.
        std::vector<Transform*> t = Produce(2);
        Read(*t[0], {ID(t[1])}, ID(t[1]));
        Read(*t[1], {ID(t[0])}, ID(t[0]));
        AssetFileWriter writer(path);
        writer.AddObject(*t[0], 1);
        writer.AddObject(*t[1], 2);
        ASSERT_TRUE(writer.WriteFile(path));
        for (Transform* transform : t)
            DestroyObject(transform);
        m_Transforms.clear();
    }
    manager.reset(new PathNamePersistentManager(0, 2));
    LogCapture log;
    ASSERT_EQ(manager->LoadFileCompletely(path, nullptr, -1), 0);
    std::vector<Transform*> loaded;
    for (SInt32 fileID : {1, 2})
    {
        Object* object = Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID(path, fileID));
        ASSERT_NE(object, nullptr);
        loaded.push_back(static_cast<Transform*>(object));
    }
    // The second, awoken inside the first's awakening, cut the cycle by becoming the root.
    EXPECT_EQ(log.CountContaining("form a cycle"), 1);
    EXPECT_EQ(loaded[1]->GetParent(), nullptr);
    ASSERT_EQ(loaded[1]->GetChildrenCount(), 1);
    EXPECT_EQ(loaded[1]->GetChild(0), loaded[0]);
    EXPECT_EQ(loaded[0]->GetParent(), loaded[1]);
    EXPECT_EQ(loaded[0]->GetChildrenCount(), 0);
    ExpectWalkable(loaded);
    for (Transform* transform : loaded)
        DestroyObject(transform);
    manager.reset();
}
