/*
 * Clones small hand-built hierarchies and compares each copy with its source. Node builds the
 * sources, a cloning call makes the copy, and Keep registers that copy so that TearDown destroys
 * it together with the source roots. CloneObject and the plain InstantiateObject return clones
 * that are already active. The InstantiateObject overload that takes an InstanceIDRemap leaves
 * them inactive, and AwakeAndActivateClonedObjects must then be run on the same map.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
class Cloning : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        EnsureMessageHandlersBuilt();
        m_Behaviours.reset(new ScopedManager<BehaviourManager>(ManagerContext::kBehaviourManager));
    }
    void TearDown() override
    {
        // Roots are looked up by instance ID, so one that is already gone resolves to null and is
        // skipped.
        for (int id : m_Roots)
        {
            if (Object* root = Object::IDToPointer(id))
                DestroyObject(root);
        }
        // Released last, so the behaviour manager still exists while the objects above are
        // destroyed.
        m_Behaviours.reset();
    }

    // A game object with a transform below the parent, kept for destruction.
    Transform* Node(const std::string& name, Transform* parent = nullptr)
    {
        Halvo::GameObject* gameObject = NewGameObject(name);
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        gameObject->AddComponent(transform);
        // Only a node without a parent is recorded, so teardown reaches children through their
        // root alone.
        if (parent != nullptr)
            transform->SetParent(parent);
        else
            m_Roots.push_back(gameObject->GetInstanceID());
        return transform;
    }

    // Takes a game object or one of its components, since CloneObject returns the same kind it was
    // given. Any other kind of object would be cast wrongly here. The method returns void because
    // the ASSERT macros leave with a plain return.
    void Keep(Object* clone)
    {
        ASSERT_NE(clone, nullptr);
        Halvo::GameObject* gameObject = clone->IsDerivedFrom(ClassID(GameObject))
            ? static_cast<Halvo::GameObject*>(clone)
            : static_cast<Halvo::Component*>(clone)->GetGameObjectPtr();
        ASSERT_NE(gameObject, nullptr);
        m_Roots.push_back(gameObject->GetInstanceID());
    }

    // Searches the active and the tagged list by pointer, so a clone with the same name as another
    // object is not mistaken for it. Being in either list is enough.
    static bool InActiveLists(Halvo::GameObject* gameObject)
    {
        Halvo::GameObjectManager& manager = Halvo::GetGameObjectManager();
        for (List<Halvo::GameObject>* list : {&manager.m_ActiveNodes, &manager.m_TaggedNodes})
        {
            for (List<Halvo::GameObject>::iterator it = list->begin(); it != list->end(); ++it)
            {
                if (it->GetData() == gameObject)
                    return true;
            }
        }
        return false;
    }

    // Held by pointer so that the manager can be created after class registration and released at
    // a chosen point of TearDown.
    std::unique_ptr<ScopedManager<BehaviourManager>> m_Behaviours;
    std::vector<int> m_Roots;
};
}

TEST_F(Cloning, ClonesAreNamedAfterTheirSource)
{
    Transform* ball = Node("Ball");
    Object* clone = CloneObject(ball->GetGameObject());
    Keep(clone);
    EXPECT_EQ(clone->GetName(), "Ball(Clone)");
    // The suffix is appended to whatever name the source has, so a second generation carries it
    // twice.
    Object* cloneOfClone = CloneObject(*clone);
    Keep(cloneOfClone);
    EXPECT_EQ(cloneOfClone->GetName(), "Ball(Clone)(Clone)");
    EXPECT_EQ(ball->GetGameObject().GetName(), "Ball");

    // Cloning a component gives the component of a renamed game object.
    Object* transformClone = CloneObject(*ball);
    Keep(transformClone);
    ASSERT_EQ(transformClone->GetClassID(), ClassID(Transform));
    EXPECT_EQ(static_cast<Transform*>(transformClone)->GetGameObject().GetName(), "Ball(Clone)");
    EXPECT_NE(transformClone, ball);
}

TEST_F(Cloning, TheHierarchyIsCopiedWithReferencesToTheCopies)
{
    Transform* root = Node("root");
    Transform* child = Node("child", root);
    Node("grandchild", child);
    Camera* camera = static_cast<Camera*>(Object::Produce(ClassID(Camera)));
    child->GetGameObject().AddComponent(camera);
    root->SetLocalPosition(Vector3f(1, 2, 3));
    child->SetLocalPosition(Vector3f(0, 5, 0));

    Halvo::GameObject* clone = static_cast<Halvo::GameObject*>(CloneObject(root->GetGameObject()));
    Keep(clone);
    Transform* cloneRoot = clone->QueryComponent<Transform>();
    ASSERT_NE(cloneRoot, nullptr);
    EXPECT_NE(cloneRoot, root);
    EXPECT_LT(clone->GetInstanceID(), 0);
    EXPECT_EQ(cloneRoot->GetParent(), nullptr);
    EXPECT_EQ(cloneRoot->GetLocalPosition(), Vector3f(1, 2, 3));

    ASSERT_EQ(cloneRoot->GetChildrenCount(), 1);
    Transform* cloneChild = cloneRoot->GetChild(0);
    ASSERT_NE(cloneChild, nullptr);
    EXPECT_NE(cloneChild, child);
    EXPECT_EQ(cloneChild->GetParent(), cloneRoot);
    // The "(Clone)" suffix goes to the root of the operation only; objects below it keep their
    // names.
    EXPECT_EQ(cloneChild->GetGameObject().GetName(), "child");
    // World position through the cloned parent: (1, 2, 3) + (0, 5, 0) = (1, 7, 3), as nothing is
    // rotated or scaled. A child still linked to a wrong parent would show up here.
    EXPECT_EQ(cloneChild->GetPosition(), Vector3f(1, 7, 3));

    // The components keep their order, and every one belongs to its cloned game object.
    Halvo::GameObject& childObject = cloneChild->GetGameObject();
    ASSERT_EQ(childObject.GetComponentCount(), 2);
    EXPECT_EQ(childObject.GetComponentAtIndex(0), cloneChild);
    Halvo::Component* cameraClone = childObject.GetComponentAtIndex(1);
    ASSERT_NE(cameraClone, nullptr);
    EXPECT_EQ(cameraClone->GetClassID(), ClassID(Camera));
    EXPECT_NE(cameraClone, camera);
    EXPECT_EQ(cameraClone->GetGameObjectPtr(), &childObject);
    // CloneObject wakes and activates what it made, so the cloned camera is registered without a
    // further call.
    EXPECT_TRUE(static_cast<Camera*>(cameraClone)->IsAddedToManager());

    ASSERT_EQ(cloneChild->GetChildrenCount(), 1);
    EXPECT_EQ(cloneChild->GetChild(0)->GetGameObject().GetName(), "grandchild");

    // The sources are untouched.
    EXPECT_EQ(root->GetChildrenCount(), 1);
    EXPECT_EQ(root->GetChild(0), child);
    EXPECT_EQ(child->GetGameObject().GetComponentAtIndex(1), camera);
}

TEST_F(Cloning, AnInactiveSourceGivesAnActiveClone)
{
    Transform* source = Node("sleeper");
    Camera* camera = static_cast<Camera*>(Object::Produce(ClassID(Camera)));
    source->GetGameObject().AddComponent(camera);
    // Deactivating also takes the source camera out of its manager, which the last checks confirm
    // was not undone by cloning.
    source->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    // A non-zero value on the source, so that the zero expected on the clone proves the flags are
    // cleared and not copied.
    source->GetGameObject().SetHideFlags(5);

    Halvo::GameObject* clone = static_cast<Halvo::GameObject*>(CloneObject(source->GetGameObject()));
    Keep(clone);
    EXPECT_TRUE(clone->IsActive());
    EXPECT_TRUE(InActiveLists(clone));
    EXPECT_EQ(clone->GetHideFlags(), 0);
    Camera* cameraClone = clone->QueryComponent<Camera>();
    ASSERT_NE(cameraClone, nullptr);
    EXPECT_EQ(cameraClone->GetHideFlags(), 0);
    EXPECT_TRUE(cameraClone->IsAddedToManager());
    EXPECT_FALSE(camera->IsAddedToManager());
    EXPECT_FALSE(source->GetGameObject().IsActive());
}

TEST_F(Cloning, InstantiatePlacesTheRootInWorldSpaceWithoutAParent)
{
    Transform* parent = Node("parent");
    // The parent is moved and turned so that a pose wrongly taken relative to it would differ from
    // the requested world pose.
    parent->SetPosition(Vector3f(10, 0, 0));
    parent->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.0f));
    Transform* source = Node("piece", parent);
    Transform* child = Node("piece child", source);
    child->SetLocalPosition(Vector3f(0, 0, 2));

    const Vector3f position(3, 4, 5);
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.5f);
    Halvo::GameObject* clone = static_cast<Halvo::GameObject*>(InstantiateObject(source->GetGameObject(), position, rotation));
    Keep(clone);
    EXPECT_EQ(clone->GetName(), "piece(Clone)");
    Transform* placed = clone->QueryComponent<Transform>();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetParent(), nullptr);
    EXPECT_EQ(placed->GetPosition(), position);
    const Quaternionf actual = placed->GetRotation();
    // A turn about the x axis leaves y and z at zero, so x and w describe it: for 0.5 radians, x =
    // sin(0.25), about 0.247, and w = cos(0.25), about 0.969.
    EXPECT_NEAR(actual.x, rotation.x, 1e-6f);
    EXPECT_NEAR(actual.w, rotation.w, 1e-6f);
    // The child keeps its local pose below the placed root.
    ASSERT_EQ(placed->GetChildrenCount(), 1);
    EXPECT_EQ(placed->GetChild(0)->GetLocalPosition(), Vector3f(0, 0, 2));
    // Still one child: the clone was not attached beside its source.
    EXPECT_EQ(parent->GetChildrenCount(), 1);
}

TEST_F(Cloning, InstantiateWithAMapLeavesTheClonesToTheCaller)
{
    Transform* source = Node("deferred");
    Camera* camera = static_cast<Camera*>(Object::Produce(ClassID(Camera)));
    source->GetGameObject().AddComponent(camera);

    InstanceIDRemap remap;
    Halvo::GameObject* clone = static_cast<Halvo::GameObject*>(
        InstantiateObject(source->GetGameObject(), Vector3f(1, 1, 1), Quaternionf::identity(), remap));
    // Registered before activation, so the clone is destroyed even if a later assertion ends the
    // test early.
    Keep(clone);
    // One entry for each cloned object, from source ID to clone ID: the game object, its transform
    // and its camera.
    EXPECT_EQ(remap.size(), 3u);
    EXPECT_EQ(remap.at(source->GetGameObject().GetInstanceID()), clone->GetInstanceID());
    EXPECT_FALSE(clone->IsActive());
    EXPECT_FALSE(InActiveLists(clone));
    Camera* cameraClone = clone->QueryComponent<Camera>();
    ASSERT_NE(cameraClone, nullptr);
    EXPECT_FALSE(cameraClone->IsAddedToManager());

    // The map is all this call needs to find the clones. Until it runs, the camera is unknown to
    // its manager and the game object is in neither list.
    AwakeAndActivateClonedObjects(remap);
    EXPECT_TRUE(clone->IsActive());
    EXPECT_TRUE(InActiveLists(clone));
    EXPECT_TRUE(cameraClone->IsAddedToManager());
    EXPECT_EQ(clone->QueryComponent<Transform>()->GetPosition(), Vector3f(1, 1, 1));
}

TEST_F(Cloning, OneOperationSharesItsMapAndSkipsNullEntries)
{
    Transform* root = Node("root");
    Transform* child = Node("child", root);
    // The list mixes a game object, a null and a transform. Each source pointer is replaced in
    // place by its clone, so the indices must stay aligned even across the null.
    std::vector<Object*> objects = {&root->GetGameObject(), nullptr, child};
    InstanceIDRemap remap;
    // Two game objects and two transforms make the four map entries expected below. A fifth or
    // sixth would mean that the child had been cloned a second time for its own list entry.
    CloneObjectImpl(objects, remap);
    // The child lies in the root's island: it is cloned once, as part of it.
    EXPECT_EQ(remap.size(), 4u);
    ASSERT_NE(objects[0], nullptr);
    EXPECT_EQ(objects[1], nullptr);
    ASSERT_NE(objects[2], nullptr);
    EXPECT_EQ(objects[2]->GetInstanceID(), remap.at(child->GetInstanceID()));
    Halvo::GameObject* rootClone = static_cast<Halvo::GameObject*>(objects[0]);
    // The clone returned for the child's entry is the very transform that hangs below the cloned
    // root.
    EXPECT_EQ(rootClone->QueryComponent<Transform>()->GetChild(0), objects[2]);
    AwakeAndActivateClonedObjects(remap);
    Keep(rootClone);
}
