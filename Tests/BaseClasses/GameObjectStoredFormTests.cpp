/*
 * Checks the stored form of a game object in three ways: the type tree that describes it, the
 * bytes it writes, and what it becomes when bytes are read back. Expected images come from
 * GameObjectBytes, so writing and reading are each tested against an independent source. Reading
 * keeps components as unresolved instance IDs, and a faulty list stays as stored until
 * AwakeFromLoad repairs it. A component in an object's list is not always owned by that object, so
 * the order and number of DestroyObject calls at the end of each test matter.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
class GameObjectStoredForm : public testing::Test
{
protected:
    // Tests here send messages, which needs the handler tables to exist.
    void SetUp() override { EnsureMessageHandlersBuilt(); }

    // A game object as the loader makes one: produced, then read.
    static Halvo::GameObject* LoadGameObject(const std::vector<UInt8>& bytes)
    {
        // AwakeFromLoad is deliberately not part of this, so the component list stays exactly as
        // stored. The read must consume every byte of the image.
        Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(Object::Produce(ClassID(GameObject)));
        EXPECT_EQ(ReadObjectFromBytes(*gameObject, bytes), int(bytes.size()));
        return gameObject;
    }

    // Sets only the link from component to owner, which may be null. The owner's own list is not
    // changed; a test that needs the component there calls AddComponent or reads a list that names
    // it.
    template <class T>
    static T* NewComponent(Halvo::GameObject* owner)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        component->SetGameObject(owner);
        return component;
    }

    // The flags a class declares, without the ones the framework adds for padding.
    static int DeclaredFlags(const TypeTree& node) { return node.m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag); }
};
}

TEST_F(GameObjectStoredForm, TheTreeNamesEveryFieldWithItsStoredType)
{
    Halvo::GameObject* gameObject = NewGameObject("Tree");
    TypeTree tree;
    GenerateTypeTree(*gameObject, tree);
    EXPECT_EQ(tree.m_Type, "GameObject");
    EXPECT_EQ(tree.m_Version, 3);
    // Listed in stored order, since the loop compares by position as well as by name.
    const struct
    {
        const char* name;
        const char* type;
        int metaFlags;
    } fields[] = {
        {"m_Component", "vector", 0x10061},
        {"m_Layer", "UInt32", 0},
        {"m_Name", "string", 0},
        {"m_Tag", "UInt16", 0},
        {"m_IsActive", "UInt8", 1},
    };
    ASSERT_EQ(tree.m_Children.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        // The children are reached through an iterator advanced by position, not by index.
        const TypeTree& node = *std::next(tree.m_Children.begin(), std::ptrdiff_t(i));
        EXPECT_EQ(node.m_Name, fields[i].name);
        EXPECT_EQ(node.m_Type, fields[i].type);
        EXPECT_EQ(DeclaredFlags(node), fields[i].metaFlags) << fields[i].name;
    }
    // The path leads through the vector's array to its element: a pair of the stored class ID and
    // the reference to the component.
    const TypeTree* pair = FindAttributeInTypeTree(tree, "m_Component.Array.data");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_Type, "pair");
    EXPECT_EQ(FindAttributeInTypeTree(*pair, "first")->m_Type, "SInt32");
    EXPECT_EQ(FindAttributeInTypeTree(*pair, "second")->m_Type, "PPtr<Component>");

    // Linked to the game object but absent from its list, which is why both are destroyed
    // separately below.
    Halvo::Component* component = NewComponent<MeshFilter>(gameObject);
    TypeTree componentTree;
    GenerateTypeTree(*component, componentTree);
    const TypeTree* link = FindAttributeInTypeTree(componentTree, "m_GameObject");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->m_Type, "PPtr<GameObject>");
    // Compared without DeclaredFlags, so no alignment flag may be present on this link.
    EXPECT_EQ(link->m_MetaFlag, 0x10061);
    TypeTree sceneless;
    // With scene links skipped, the field vanishes from the tree altogether and is not merely left
    // empty.
    GenerateTypeTree(*component, sceneless, kSkipSceneLinks);
    EXPECT_EQ(FindAttributeInTypeTree(sceneless, "m_GameObject"), nullptr);
    DestroyObject(component);
    DestroyObject(gameObject);
}

TEST_F(GameObjectStoredForm, StreamedImageRoundTripsWithUnresolvedComponents)
{
    Halvo::GameObject* source = NewGameObject("Ball");
    // Made without an owner: AddComponent sets the link, as the camera's written bytes confirm
    // further down.
    Transform* transform = NewComponent<Transform>(nullptr);
    Camera* camera = NewComponent<Camera>(nullptr);
    source->AddComponent(transform);
    source->AddComponent(camera);
    source->SetLayer(9);
    source->SetTag(20001);
    source->Deactivate(Halvo::kNormalDeactivate);

    const std::vector<UInt8> bytes = WriteObjectToBytes(*source);
    // Built by hand from the same values: two pairs of class ID and instance ID, then layer, name,
    // tag and the inactive state.
    const std::vector<UInt8> expected = GameObjectBytes(
        {{ClassID(Transform), transform->GetInstanceID()}, {ClassID(Camera), camera->GetInstanceID()}}, 9, "Ball", 20001, false);
    EXPECT_EQ(bytes, expected);

    Halvo::GameObject* copy = LoadGameObject(bytes);
    EXPECT_EQ(copy->GetName(), "Ball");
    EXPECT_EQ(copy->GetLayer(), 9u);
    EXPECT_EQ(copy->GetTag(), 20001u);
    EXPECT_FALSE(copy->IsActive());
    const Halvo::GameObject::Container& list = copy->GetComponentContainer();
    ASSERT_EQ(list.size(), 2u);
    // The list is sized exactly to its stored count, with no spare room from growing.
    EXPECT_EQ(list.capacity(), 2u);
    // The list is held by reference, so it shows the entries changing state. These checks must
    // come before GetComponentAtIndex, whose first access resolves entry 1.
    EXPECT_FALSE(list[0].second.IsResolved());
    EXPECT_EQ(list[1].first, ClassID(Camera));
    EXPECT_EQ(list[1].second.GetInstanceID(), camera->GetInstanceID());
    EXPECT_FALSE(list[1].second.IsResolved());
    EXPECT_EQ(copy->GetComponentAtIndex(1), camera);
    EXPECT_TRUE(list[1].second.IsResolved());

    // A component's stored form is its game object link.
    const std::vector<UInt8> link = WriteObjectToBytes(*camera);
    StreamBuilder reference;
    // The reference takes up the first 8 bytes of the camera's image; what follows belongs to the
    // camera and is not compared.
    reference.Reference(source->GetInstanceID());
    EXPECT_EQ(std::vector<UInt8>(link.begin(), link.begin() + 8), reference.bytes);

    // The copy is not the components' game object: they outlive it.
    DestroyObject(copy);
    // The camera's link names the source, so destroying a copy that merely lists it must leave it
    // alive.
    EXPECT_EQ(Object::IDToPointer(camera->GetInstanceID()), camera);
    EXPECT_EQ(source->GetComponentCount(), 2);
    DestroyObject(source);
}

TEST_F(GameObjectStoredForm, DamagedComponentListsAreRepairedWhenAwoken)
{
    // Produced before its image is read, so that the components can already point to it as their
    // owner.
    Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(Object::Produce(ClassID(GameObject)));
    Transform* transform = NewComponent<Transform>(gameObject);
    MeshFilter* filter = NewComponent<MeshFilter>(gameObject);
    Object* notAComponent = Object::Produce(ClassID(EditorExtension));
    Halvo::GameObject* otherObject = NewGameObject("Other");
    Camera* foreign = NewComponent<Camera>(otherObject);
    otherObject->AddComponent(foreign);
    const int missing = -999998;

    // Six entries, one sound and five faulty: a valid transform, a filter under a wrong class ID,
    // an object that is no component, an ID that finds nothing, a camera owned by another game
    // object, and the transform again.
    const std::vector<UInt8> bytes = GameObjectBytes({
                                                         {ClassID(Transform), transform->GetInstanceID()},
                                                         {9999, filter->GetInstanceID()},
                                                         {ClassID(Component), notAComponent->GetInstanceID()},
                                                         {-3, missing},
                                                         {ClassID(Camera), foreign->GetInstanceID()},
                                                         {ClassID(Transform), transform->GetInstanceID()},
                                                     },
        40, "Damaged", 0, true);
    EXPECT_EQ(ReadObjectFromBytes(*gameObject, bytes), int(bytes.size()));

    LogCapture log;
    gameObject->AwakeFromLoad(kDidLoadFromDisk);
    // The camera stood at index 4 but is reported as entry 3: the missing component has already
    // been taken out, while the refused entry 2 still counts.
    const std::vector<std::string> expected = {
        "A game object can only be in one layer. The layer needs to be in the range [0...32]",
        "Component could not be loaded. Cleaning up!",
        "The component list of game object 'Damaged' stores the class ID 9999 for a component of class MeshFilter; using the component's own class",
        "Failed to load component (Component)! Removing it! The game object 'Damaged' goes on without entry 2 of its components.",
        "Failed to load component (Camera)! Removing it! The game object 'Damaged' goes on without entry 3 of its components.",
        "Component (Transform) is listed twice. Removing the second entry!",
    };
    // The layer is refused while reading, before this capture began.
    EXPECT_EQ(gameObject->GetLayer(), 0u);
    EXPECT_EQ(log.Messages(), std::vector<std::string>(expected.begin() + 1, expected.end()));
    // Hidden, but not kept past a level change.
    EXPECT_EQ(foreign->GetHideFlags(), 13 & ~kDontDestroyOnLevelLoad);
    // Removal from the damaged list does not disturb the owner's list, which still holds the
    // camera.
    EXPECT_EQ(otherObject->GetComponentAtIndex(0), foreign);

    // Of the six entries the transform and the filter remain. The filter is now listed under its
    // real class, so a query by type finds it.
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), transform);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(1), ClassID(MeshFilter));
    EXPECT_EQ(gameObject->QueryComponent<MeshFilter>(), filter);
    MessageData data;
    // Nothing is expected of the result; the call walks the repaired list and must get through it.
    gameObject->SendMessageAny(kTransformChanged, data);

    DestroyObject(gameObject);
    // Once removed from the list, the object is no longer tied to the game object and has to be
    // destroyed on its own.
    EXPECT_EQ(Object::IDToPointer(notAComponent->GetInstanceID()), notAComponent);
    DestroyObject(notAComponent);
    DestroyObject(otherObject);
}

TEST_F(GameObjectStoredForm, AnOutOfRangeLayerIsRefusedWhileReading)
{
    // Starts before loading, because the layer is refused during the read and not when the object
    // is awoken.
    LogCapture log;
    Halvo::GameObject* gameObject = LoadGameObject(GameObjectBytes({}, 0xFFFFFFFFu, "Layered", 0, true));
    // The refused value is dropped, not clamped to the end of the range, so the layer stays at 0.
    EXPECT_EQ(gameObject->GetLayer(), 0u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "A game object can only be in one layer. The layer needs to be in the range [0...32]");
    DestroyObject(gameObject);
}

TEST_F(GameObjectStoredForm, StoredClassIDsOutsideTheRegistryHandleNothing)
{
    // Before any repair, a stored class ID decides nothing beyond the class tables.
    Halvo::GameObject* owner = NewGameObject("Owner");
    Transform* transform = NewComponent<Transform>(owner);
    // One ID is negative and the other far too large, yet both entries refer to a real transform.
    // The object would therefore match the queries below if its own class were consulted.
    Halvo::GameObject* gameObject = LoadGameObject(GameObjectBytes({{-2, transform->GetInstanceID()}, {70000, transform->GetInstanceID()}}, 0, "Odd", 0, true));
    // Even the base class matches nothing, since the lookup goes by the stored class ID.
    EXPECT_EQ(gameObject->QueryComponentImplementation(ClassID(Component)), nullptr);
    EXPECT_EQ(gameObject->CountDerivedComponents(ClassID(Component)), 0);
    MessageData data;
    // This call and ClearPropertiesForCloning have no result to check. They must pass over both
    // entries without using the stored IDs as table indices.
    gameObject->SendMessageAny(kTransformChanged, data);
    EXPECT_FALSE(gameObject->WillHandleMessage(kTransformChanged));
    gameObject->ClearPropertiesForCloning();
    DestroyObject(gameObject);
    // The transform names the owner but was never added to its list, and the loaded object is not
    // its owner either, so it is destroyed by itself.
    DestroyObject(transform);
    DestroyObject(owner);
}
