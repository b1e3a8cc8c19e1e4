/*
 * Checks the functions that turn an object into bytes and back, and those built on them: copying,
 * remapping references, collecting an island of objects and cloning it. Most checks compare stored
 * images, so a difference in any stored field shows. The test items record their awakening in a
 * shared log, which the fixture clears before each test and which several tests clear again after
 * their setup, so that it holds just what the tested call caused.
 */
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Serialize/Support/AssetTestClasses.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

namespace
{
// The classes must be registered before a test produces an object. The tests destroy the text
// assets they make themselves.
class TransferUtility : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        EnsureMessageHandlersBuilt();
        AssetTest::RegisterClasses();
        AssetTest::AwakeLog().clear();
        AssetTest::FollowLinksOnAwake() = true;
    }
    void TearDown() override { AssetTest::DestroyLiveObjects(); }

    // A game object with a transform, optionally below a parent's transform.
    static Transform* MakeNode(const std::string& name, Transform* parent = nullptr)
    {
        Halvo::GameObject* gameObject = NewGameObject(name);
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        gameObject->AddComponent(transform);
        if (parent != nullptr)
            transform->SetParent(parent);
        return transform;
    }

    // Serves as a comparable state: two objects with equal images agree in all the fields they
    // store.
    static std::vector<UInt8> Image(Object& object)
    {
        std::vector<UInt8> bytes;
        WriteObjectToVector(object, bytes);
        return bytes;
    }
};
}

TEST_F(TransferUtility, WritingReplacesTheVectorAndPadsWithZeros)
{
    AssetTest::Item* item = AssetTest::MakeItem(7, "x");
    item->m_Flag = true;
    // The filler is longer than the image and not zero, so bytes left over from an append, or
    // padding that was skipped instead of written, would show.
    std::vector<UInt8> bytes(1000, 0xAB);
    LogCapture log;
    WriteObjectToVector(*item, bytes);
    EXPECT_EQ(log.Count(), 0u);
    // The name and its padding; the value, the small value and the flag, then padding again.
    ASSERT_GE(bytes.size(), 16u);
    // The length 1 takes four bytes, 'x' one, and three zeros pad the string to 8.
    const std::vector<UInt8> name = {1, 0, 0, 0, 'x', 0, 0, 0};
    EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.begin() + 8), name) << SerializeTest::HexDump(bytes);
    // The value 7 takes four bytes, the small value two and the flag one; a single zero then
    // brings the offset to 16.
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 8, bytes.begin() + 16), (std::vector<UInt8>{7, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(bytes, SerializeTest::WriteToBytes(*item));
}

TEST_F(TransferUtility, ReadingTheSameImageGivesEqualStatesWithoutAwaking)
{
    AssetTest::Item* source = AssetTest::MakeItem(42, "source");
    source->m_Floats = {1.5f, -2.0f};
    source->m_Owned = {PPtr<Object>(AssetTest::MakeItem(1, "owned"))};
    const std::vector<UInt8> bytes = Image(*source);

    // Both targets start with a value and a label unlike the source's, so equal images can only
    // come from the read.
    AssetTest::Item* first = AssetTest::MakeItem(0, "first");
    AssetTest::Item* second = AssetTest::MakeItem(0, "second");
    AssetTest::AwakeLog().clear();
    LogCapture log;
    ReadObjectFromVector(*first, bytes);
    ReadObjectFromVector(*second, bytes);
    EXPECT_EQ(log.Count(), 0u);
    // Reading only fills the fields; awaking the object is left to the caller, unlike
    // CopySerialized below.
    EXPECT_TRUE(AssetTest::AwakeLog().empty());
    EXPECT_EQ(first->m_Value, 42);
    EXPECT_EQ(first->m_Label, "source");
    EXPECT_EQ(Image(*first), bytes);
    EXPECT_EQ(Image(*second), bytes);
}

TEST_F(TransferUtility, ShortOrForeignImagesAreReportedAndReadAsZeros)
{
    AssetTest::Item* source = AssetTest::MakeItem(42, "source");
    std::vector<UInt8> bytes = Image(*source);
    // Ten bytes hold the leading string and no more: four for its length and six for "source". The
    // value and all that follows have no bytes left.
    bytes.resize(10);
    AssetTest::Item* target = AssetTest::MakeItem(5, "target");
    {
        LogCapture log;
        ReadObjectFromVector(*target, bytes);
        EXPECT_GE(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("MemoryStream")) << testing::PrintToString(log.Messages());
        EXPECT_EQ(target->m_Label, "");
    }
    // An image of another class: too short for the item's fields.
    TextAsset* text = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
    text->SetScript("abc");
    {
        LogCapture log;
        ReadObjectFromVector(*target, Image(*text));
        EXPECT_GE(log.Count(), 1u);
    }
    DestroyObject(text);
}

TEST_F(TransferUtility, CopySerializedReplacesEveryFieldAndAwakesOnce)
{
    AssetTest::Item* source = AssetTest::MakeItem(3, "source");
    source->m_Position = Vector3f(1, 2, 3);
    AssetTest::Item* destination = AssetTest::MakeItem(9, "destination");
    // These are set on the destination alone, so anything the copy fails to replace makes the
    // images differ.
    destination->m_Floats = {4.0f, 5.0f, 6.0f};
    destination->m_Precise = 2.5;
    destination->SetHideFlags(5);
    AssetTest::AwakeLog().clear();

    CopySerialized(*source, *destination);
    EXPECT_EQ(Image(*destination), Image(*source));
    // One entry, the destination's: the source is not awoken and the destination not twice.
    EXPECT_EQ(AssetTest::AwakeLog(), std::vector<int>{destination->GetInstanceID()});
    EXPECT_EQ(destination->m_AwakeMode, int(kDefaultAwakeFromLoad));
    // The flags of 5 given above do not survive the copy.
    EXPECT_EQ(destination->GetHideFlags(), 0);
}

TEST_F(TransferUtility, CopySerializedRefusesAnotherClass)
{
    AssetTest::Item* item = AssetTest::MakeItem(3, "item");
    TextAsset* text = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
    text->SetScript("kept");
    AssetTest::AwakeLog().clear();
    LogCapture log;
    CopySerialized(*item, *text);
    EXPECT_EQ(log.Count(), 1u);
    // The refusal comes before anything is written: one message, and the script is as it was.
    EXPECT_EQ(text->GetScript(), "kept");
    DestroyObject(text);
}

TEST_F(TransferUtility, RemappingRewritesMappedReferencesOnly)
{
    AssetTest::Item* item = AssetTest::MakeItem(1, "item");
    AssetTest::Item* a = AssetTest::MakeItem(2, "a");
    AssetTest::Item* b = AssetTest::MakeItem(3, "b");
    item->m_Link = a;
    item->m_Owned = {PPtr<Object>(a), PPtr<Object>(b)};
    // Only a is in the map. The link and the first owned reference change from a to b; the second
    // already names b, which has no entry, and stays.
    RemapPPtrs(*item, {{a->GetInstanceID(), b->GetInstanceID()}}, 6);
    EXPECT_EQ(item->m_Link.GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(item->m_Owned[0].GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(item->m_Owned[1].GetInstanceID(), b->GetInstanceID());
}

TEST_F(TransferUtility, CollectingAGameObjectTakesItsHierarchyButNotItsParent)
{
    Transform* parent = MakeNode("parent");
    Transform* node = MakeNode("node", parent);
    Transform* child = MakeNode("child", node);
    Transform* grandchild = MakeNode("grandchild", child);

    InstanceIDSet collected;
    CollectPPtrs(node->GetGameObject(), collected);
    // Three nodes with a game object and a transform each make six IDs. The parent's two are
    // missing although the node's transform hangs below it.
    const InstanceIDSet expected = {node->GetGameObject().GetInstanceID(), node->GetInstanceID(),
        child->GetGameObject().GetInstanceID(), child->GetInstanceID(), grandchild->GetGameObject().GetInstanceID(),
        grandchild->GetInstanceID()};
    EXPECT_EQ(collected, expected);

    // From a component the island is the same.
    InstanceIDSet fromComponent;
    // Here node is the parent and must stay out. The child and the grandchild give two IDs each,
    // four in all.
    CollectPPtrs(*child, fromComponent);
    EXPECT_EQ(fromComponent.count(node->GetInstanceID()), 0u);
    EXPECT_EQ(fromComponent.size(), 4u);
    DestroyObject(&parent->GetGameObject());
}

TEST_F(TransferUtility, IslandsGetEmptyTwinsOnlyOnce)
{
    AssetTest::Item* root = AssetTest::MakeItem(1, "root");
    AssetTest::Item* owned = AssetTest::MakeItem(2, "owned");
    AssetTest::Item* shared = AssetTest::MakeItem(3, "shared");
    root->m_Owned = {PPtr<Object>(owned)};
    // Closes a cycle between the two items, so collecting has to stop at objects it has already
    // met.
    owned->m_Owned = {PPtr<Object>(root)};
    root->m_Link = shared;

    InstanceIDRemap remap;
    CollectAndProduceIsland(*root, remap);
    // The root and the owned item. The shared item hangs on m_Link, which does not draw an object
    // into the island.
    ASSERT_EQ(remap.size(), 2u);
    for (const auto& pair : remap)
    {
        Object* twin = Object::IDToPointer(pair.second);
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->GetClassID(), AssetTest::kItemClassID);
        // The twins are objects made at run time and get negative instance IDs.
        EXPECT_LT(pair.second, 0);
        EXPECT_NE(pair.first, pair.second);
        // Empty: nothing was copied yet.
        EXPECT_EQ(static_cast<AssetTest::Item*>(twin)->m_Label, "");
    }
    EXPECT_EQ(remap.count(shared->GetInstanceID()), 0u);

    // The second call gets the filled map: objects that have a twin in it must not get another, so
    // neither the map nor the number of live objects may change.
    const size_t live = Object::GetLiveObjectCount();
    const InstanceIDRemap before = remap;
    CollectAndProduceIsland(*root, remap);
    EXPECT_EQ(remap, before);
    EXPECT_EQ(Object::GetLiveObjectCount(), live);
}

// Cloning is built from the utilities above; assets with references of both kinds show what
// becomes of internal and shared references.
TEST_F(TransferUtility, ClonesReferToEachOtherAndKeepSharedAssets)
{
    AssetTest::Item* root = AssetTest::MakeItem(1, "root");
    AssetTest::Item* child = AssetTest::MakeItem(2, "child");
    AssetTest::Item* shared = AssetTest::MakeItem(3, "shared");
    root->m_Owned = {PPtr<Object>(child)};
    root->m_Link = shared;
    // The child refers back to the root through both kinds of reference; in its clone both must
    // lead to the root's clone, not to the source.
    child->m_Link = root;
    child->m_Immediate = root;
    AssetTest::AwakeLog().clear();

    Object* clone = InstantiateObject(*root, Vector3f(1, 2, 3), Quaternionf::identity());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClassID(), AssetTest::kItemClassID);
    AssetTest::Item* rootClone = static_cast<AssetTest::Item*>(clone);
    // Only the root's clone gets the suffix; the child's clone keeps the plain name.
    EXPECT_EQ(rootClone->GetName(), "root(Clone)");
    EXPECT_EQ(rootClone->m_Value, 1);
    // The shared item is outside the island, so the clone holds the very same instance ID.
    EXPECT_EQ(rootClone->m_Link.GetInstanceID(), shared->GetInstanceID());
    ASSERT_EQ(rootClone->m_Owned.size(), 1u);
    // The inner cast gets the object out of the PPtr; only then can the pointer be cast down to
    // the item.
    AssetTest::Item* childClone = static_cast<AssetTest::Item*>(static_cast<Object*>(rootClone->m_Owned[0]));
    ASSERT_NE(childClone, nullptr);
    EXPECT_NE(childClone, child);
    EXPECT_EQ(childClone->GetName(), "child");
    EXPECT_EQ(childClone->m_Link.GetInstanceID(), rootClone->GetInstanceID());
    EXPECT_EQ(childClone->m_Immediate.GetInstanceID(), rootClone->GetInstanceID());
    // Both clones were awoken as new objects, and saw their references already rewritten.
    EXPECT_EQ(AssetTest::AwakeLog().size(), 2u);
    EXPECT_EQ(childClone->m_AwakeMode, int(kDefaultAwakeFromLoad));
    EXPECT_EQ(childClone->m_LinkSeenOnAwake, "root");
    EXPECT_EQ(rootClone->m_LinkSeenOnAwake, "shared");
    // The sources are untouched.
    EXPECT_EQ(child->m_Link.GetInstanceID(), root->GetInstanceID());
    EXPECT_EQ(root->GetName(), "root");
}
