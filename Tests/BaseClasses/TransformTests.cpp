/*
 * Tests the transform hierarchy: local and world values, parenting, change messages, path
 * searches, value repair and the stored form. The fixture builds nodes, each a game object with a
 * transform and, unless told otherwise, a recording component. A change to a transform sends a
 * mask to its own game object and then down the subtree; the component records it, and the tests
 * compare the recorded order. The record list is global and also fills while nodes are being built
 * and parented, so tests clear it just before the step they measure. Clean-up starts from the
 * nodes made without a father, because destroying a father destroys its subtree.
 */
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <typeinfo>

namespace
{
const float kPi = 3.14159265358979f;

void RegisterTransformListeners()
{
    // The type name tells the message system that the handler's data is an int, here the change
    // mask. The quit message carries no data and passes null.
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassC, kTransformChanged, &RecordMessage, typeid(int).name());
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassC, kPlayerQuit, &RecordMessage, nullptr);
}

// A game object with a transform and, when listening, a component that records the change
// masks it hears.
struct Node
{
    // The node owns nothing. Its pointers dangle once the game object is destroyed, and listener
    // stays null for a node made without one.
    Halvo::GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    RecordingComponent* listener = nullptr;
};

class Transforms : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        // The handlers are in place before a node exists, so that a game object finds them when
        // its components are added.
        m_Handlers.reset(new ScopedTestMessageHandlers(&RegisterTransformListeners));
        RecordedCalls().clear();
    }
    void TearDown() override
    {
        // Roots re-parented during a test went with their new father.
        for (int id : m_Roots)
            DestroyObject(Object::IDToPointer(id));
        // Released after the objects, so that they are destroyed under the same handlers they were
        // built with.
        m_Handlers.reset();
    }

    Node MakeNode(const std::string& name, Transform* father = nullptr, bool listening = true)
    {
        Node node;
        node.gameObject = NewGameObject(name);
        node.transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        node.transform->Reset();
        node.gameObject->AddComponent(node.transform);
        if (listening)
        {
            node.listener = new RecordingComponent(kRecordingClassC);
            node.gameObject->AddComponent(node.listener);
        }
        // Option 0 keeps the local values as they are. The listener is already attached by now, so
        // this parenting records a mask of 11, which tests have to clear. A node with a father is
        // not entered in the roots, since the father takes it along.
        if (father != nullptr)
            node.transform->SetParent(father, 0);
        else
            m_Roots.push_back(node.gameObject->GetInstanceID());
        return node;
    }

    // The change masks each listener heard, in order.
    static std::vector<std::pair<Object*, int>> Masks()
    {
        std::vector<std::pair<Object*, int>> masks;
        // Other calls, such as the recorded "Destroy", share the list and are left out here.
        for (const ComponentCall& call : RecordedCallsOf("OnTransformChanged"))
            masks.push_back(std::make_pair(call.component, call.value));
        return masks;
    }

    std::vector<int> m_Roots;
    std::unique_ptr<ScopedTestMessageHandlers> m_Handlers;
};

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Rotations q and -q are the same.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance = 1e-4f)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, and its
    // sign flips between q and -q. The default tolerance of 1e-4 therefore lets through about
    // 0.028 radians.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance);
}

struct TypeCase
{
    Vector3f scale;
    int type;
};
// The types are bits that add up: 2 for the same scale on all axes, 4 for differing axes and 8 for
// a mirroring. So (-2, -2, -2) gives 2 + 8 = 10 and (1, -2, 1) gives 4 + 8 = 12. A scale within
// rounding distance of 1 counts as none, and NaN ends up as 4.
const TypeCase kTypes[] = {
    {Vector3f(1, 1, 1), 0},
    {Vector3f(1.0000005f, 1, 1), 0},
    {Vector3f(2, 2, 2), 2},
    {Vector3f(-2, -2, -2), 10},
    {Vector3f(-1, -1, -1), 10},
    {Vector3f(1, 2, 1), 4},
    {Vector3f(1, -2, 1), 12},
    {Vector3f(std::numeric_limits<float>::quiet_NaN(), 1, 1), 4},
};
}

TEST_F(Transforms, ScaleDecidesTheTransformType)
{
    Node node = MakeNode("Scaled");
    for (const TypeCase& c : kTypes)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
        // One node runs through all the cases, so bits of the previous type must be dropped as
        // well: going from (-1, -1, -1) to (1, 2, 1) has to turn 10 into 4.
        node.transform->SetLocalScale(c.scale);
        EXPECT_EQ(int(node.transform->GetTransformType()), c.type);
    }
}

// The mirroring bit toggles along the chain while the scale bits accumulate. Child and father are
// both 4 + 8 = 12 on their own, and together the two 8s cancel and leave 4.
TEST_F(Transforms, TwoMirroringsAlongTheChainCancel)
{
    Node father = MakeNode("Father");
    Node child = MakeNode("Child", father.transform);
    child.transform->SetLocalScale(Vector3f(-1, 1, 1));
    Matrix4x4f matrix;
    EXPECT_EQ(int(child.transform->CalculateTransformMatrix(matrix)), 12);
    father.transform->SetLocalScale(Vector3f(-1, 1, 1));
    EXPECT_EQ(int(child.transform->CalculateTransformMatrix(matrix)), 4);
    EXPECT_EQ(int(father.transform->CalculateTransformMatrix(matrix)), 12);
    // The composed matrix flips x twice.
    ExpectNear(child.transform->GetLocalToWorldMatrix().MultiplyPoint3(Vector3f(1, 2, 3)), Vector3f(1, 2, 3));
}

TEST_F(Transforms, ChangesReachTheGameObjectThenTheSubtree)
{
    Node father = MakeNode("Father");
    Node first = MakeNode("First", father.transform);
    Node second = MakeNode("Second", father.transform);
    const struct
    {
        // A plain function pointer is enough, because lambdas that capture nothing convert to it.
        void (*change)(Transform&);
        // In the masks 1 stands for position and 2 for rotation, and 8 is added when the scale may
        // have changed, so 11 is all three. Turning the father gives it 2 but its children 3,
        // since they swing around it and their world position changes too.
        int own;
        int children;
    } cases[] = {
        {[](Transform& t) { t.SetLocalPosition(Vector3f(1, 2, 3)); }, 1, 1},
        {[](Transform& t) { t.SetLocalRotationSafe(AxisAngleToQuaternion(Vector3f::yAxis, 0.5f)); }, 2, 3},
        {[](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, 11, 11},
        {[](Transform& t) { t.SetPosition(Vector3f(0, 1, 0)); }, 1, 1},
        {[](Transform& t) { t.SetPositionAndRotationSafe(Vector3f(0, 1, 0), Quaternionf::identity()); }, 3, 3},
        {[](Transform& t) { t.RotateAroundLocalSafe(Vector3f::xAxis, 1.0f); }, 2, 3},
        {[](Transform& t) { t.Activate(); }, 11, 11},
        {[](Transform& t) { t.AwakeFromLoad(kDefaultAwakeFromLoad); }, 11, 11},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        RecordedCalls().clear();
        cases[i].change(*father.transform);
        // The order matters as much as the masks: the father's own component hears the change
        // first, then the children in the order they were attached.
        const std::vector<std::pair<Object*, int>> expected = {
            {father.listener, cases[i].own}, {first.listener, cases[i].children}, {second.listener, cases[i].children}};
        EXPECT_EQ(Masks(), expected);
    }

    // Without a message, or without a dirty mark.
    RecordedCalls().clear();
    // The cases above left dirty bits behind. They are cleared so that the final check sees just
    // what the quiet calls do.
    father.transform->ClearDirty();
    father.transform->SetPositionWithoutNotification(Vector3f(5, 5, 5));
    father.transform->SetPositionAndRotationSafeWithoutNotification(Vector3f(5, 5, 5), Quaternionf::identity());
    father.transform->Reset();
    // An axis that is zero or just 0.001 long counts as no rotation, so neither call may send a
    // message or mark the transform dirty.
    father.transform->RotateAroundLocalSafe(Vector3f(0.001f, 0, 0), 1.0f);
    father.transform->RotateAroundSafe(Vector3f::zero, 1.0f);
    EXPECT_TRUE(Masks().empty());
    EXPECT_EQ(father.transform->GetDirtyBits(), 0);
}

// A game object keeps a mask of the messages its components handle, and the transform's own answer
// follows it. Without a listener the bit is missing and there is nobody to send to.
TEST_F(Transforms, TheMessageIsSentOnlyWhereSomeComponentHandlesIt)
{
    Node quiet = MakeNode("Quiet", nullptr, false);
    EXPECT_EQ(quiet.gameObject->GetSupportedMessages() & Halvo::kTransformChangedSupported, 0u);
    Node loud = MakeNode("Loud");
    EXPECT_NE(loud.gameObject->GetSupportedMessages() & Halvo::kTransformChangedSupported, 0u);
    EXPECT_EQ(quiet.transform->CalculateSupportedMessages(), 0);
    EXPECT_EQ(loud.transform->CalculateSupportedMessages(), int(Halvo::kTransformChangedSupported));
}

TEST_F(Transforms, WorldQueriesComposeTheFatherChain)
{
    Node root = MakeNode("Root");
    Node middle = MakeNode("Middle", root.transform);
    Node leaf = MakeNode("Leaf", middle.transform);
    root.transform->SetLocalPosition(Vector3f(10, 0, 0));
    root.transform->SetLocalRotationSafe(AxisAngleToQuaternion(Vector3f::zAxis, kPi / 2));
    root.transform->SetLocalScale(Vector3f(2, 2, 2));
    middle.transform->SetLocalPosition(Vector3f(1, 0, 0));
    leaf.transform->SetLocalPosition(Vector3f(0, 1, 0));
    leaf.transform->SetLocalScale(Vector3f(1, 3, 1));

    // (0,1,0) + (1,0,0) = (1,1,0); scaled by 2 and turned a quarter about z: (-2,2,0); moved.
    ExpectNear(leaf.transform->GetPosition(), Vector3f(8, 2, 0));
    ExpectSameRotation(leaf.transform->GetRotation(), AxisAngleToQuaternion(Vector3f::zAxis, kPi / 2));
    Vector3f position;
    Quaternionf rotation;
    leaf.transform->GetPositionAndRotation(position, rotation);
    ExpectNear(position, Vector3f(8, 2, 0));
    ExpectNear(leaf.transform->TransformPoint(Vector3f::zero), Vector3f(8, 2, 0));
    // Directions follow the rotation but ignore position and scale: the quarter turn takes x to y,
    // and the length stays 1 although the root scales by 2.
    ExpectNear(leaf.transform->TransformDirection(Vector3f::xAxis), Vector3f(0, 1, 0));
    ExpectNear(leaf.transform->InverseTransformDirection(Vector3f(0, 1, 0)), Vector3f::xAxis);
    ExpectNear(leaf.transform->GetLocalToWorldMatrix().MultiplyPoint3(Vector3f(1, 1, 1)), leaf.transform->TransformPoint(Vector3f(1, 1, 1)));
    // The scales multiply along the chain: (1, 3, 1) times the root's 2 gives (2, 6, 2).
    ExpectNear(leaf.transform->GetWorldScaleLossy(), Vector3f(2, 6, 2));

    const Matrix4x4f roundTrip = leaf.transform->GetWorldToLocalMatrix() * leaf.transform->GetLocalToWorldMatrix();
    // The product must be the identity. In a 4x4 matrix stored as 16 values the diagonal sits at
    // 0, 5, 10 and 15, the indices divisible by 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(roundTrip[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-4f) << i;
    const Matrix4x4f noScale = leaf.transform->GetWorldToLocalMatrixNoScale() * leaf.transform->GetLocalToWorldMatrixNoScale();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(noScale[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-4f) << i;

    Matrix4x4f scaleOnly;
    // The leaf's uneven scale gives 4 and the root's even one gives 2, so the chain gives 6. The
    // root alone gives 2.
    EXPECT_EQ(int(CalculateScaleOnlyTransform(*leaf.transform, scaleOnly)), 6);
    ExpectNear(scaleOnly.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(2, 6, 2));
    EXPECT_EQ(int(CalculateScaleOnlyTransform(*root.transform, scaleOnly)), 2);
    root.transform->SetLocalScale(Vector3f::one);
    leaf.transform->SetLocalScale(Vector3f::one);
    EXPECT_EQ(int(CalculateScaleOnlyTransform(*leaf.transform, scaleOnly)), 0);
    // With no scale left in the chain the matrix is an exact identity, so this comparison needs no
    // tolerance.
    EXPECT_EQ(scaleOnly.MultiplyPoint3(Vector3f(4, 5, 6)), Vector3f(4, 5, 6));
}

TEST_F(Transforms, InverseTransformPointUndoesTransformPoint)
{
    const struct
    {
        Vector3f scale;
        Vector3f axis;
        float angle;
    } chains[] = {
        {Vector3f(1, 1, 1), Vector3f::yAxis, 0.3f},
        {Vector3f(2, 0.5f, 3), Vector3f(1, 1, 0), 1.2f},
        {Vector3f(-1, 2, 1), Vector3f::zAxis, -2.0f},
        {Vector3f(0.5f, 1, -0.25f), Vector3f::xAxis, 0.7f},
    };
    for (const auto& c : chains)
    {
        Node root = MakeNode("Root");
        Node child = MakeNode("Child", root.transform);
        root.transform->SetLocalScale(c.scale);
        root.transform->SetLocalRotationSafe(AxisAngleToQuaternion(Normalize(c.axis), c.angle));
        root.transform->SetLocalPosition(Vector3f(3, -4, 5));
        // The father's factors are reused in another order, so that mixing up two axes or applying
        // the scales in the wrong order does not go unnoticed.
        child.transform->SetLocalScale(Vector3f(c.scale.z, c.scale.x, c.scale.y));
        child.transform->SetLocalPosition(Vector3f(-1, 2, 0.5f));
        const Vector3f p(0.25f, -7, 11);
        // Going back divides by scales as small as 0.25 at both levels, which magnifies rounding
        // errors, hence the wider tolerance.
        ExpectNear(child.transform->InverseTransformPoint(child.transform->TransformPoint(p)), p, 2e-3f);
    }
    // A zero scale inverts to zero instead of dividing by it.
    EXPECT_EQ(InverseSafe(0.0f), 0.0f);
    // Values close to zero are treated as zero too; plain division would give about 100000 here.
    EXPECT_EQ(InverseSafe(0.00001f), 0.0f);
    EXPECT_EQ(InverseSafe(4.0f), 0.25f);
}

TEST_F(Transforms, WorldSettersSolveForTheLocalValues)
{
    Node father = MakeNode("Father");
    Node child = MakeNode("Child", father.transform);
    father.transform->SetLocalPosition(Vector3f(1, 2, 3));
    father.transform->SetLocalRotationSafe(AxisAngleToQuaternion(Vector3f::yAxis, kPi / 2));
    father.transform->SetLocalScale(Vector3f(2, 2, 2));

    // Solved by undoing the father step by step: (5, 5, 5) minus (1, 2, 3) is (4, 3, 2), turned
    // back about y it is (-2, 3, 4), and halved it gives the local position (-1, 1.5, 2).
    child.transform->SetPosition(Vector3f(5, 5, 5));
    ExpectNear(child.transform->GetPosition(), Vector3f(5, 5, 5));
    const Quaternionf target = AxisAngleToQuaternion(Vector3f::xAxis, 0.4f);
    child.transform->SetRotation(target);
    ExpectSameRotation(child.transform->GetRotation(), target);
    // This quaternion has length 2. The safe setter normalizes it, so the result is the identity
    // and the stored local rotation has length 1.
    child.transform->SetRotationSafe(Quaternionf(0, 0, 0, 2));
    ExpectSameRotation(child.transform->GetRotation(), Quaternionf::identity());
    EXPECT_NEAR(Magnitude(child.transform->GetLocalRotation()), 1.0f, 1e-5f);

    // A world axis is taken in the child's own frame.
    child.transform->SetRotation(Quaternionf::identity());
    child.transform->RotateAroundSafe(Vector3f::zAxis, kPi / 2);
    // This tells the frames apart: under the turned father its z axis points along world x, so a
    // turn about that axis would have left the child's x axis where it was.
    ExpectNear(child.transform->TransformDirection(Vector3f::xAxis), Vector3f::yAxis);

    Matrix3x3f wanted;
    wanted.SetScale(Vector3f(4, 6, 8));
    child.transform->SetRotation(Quaternionf::identity());
    child.transform->SetWorldRotationAndScale(wanted);
    // The father's scale of 2 is divided out of (4, 6, 8). As it is equal on all axes, the
    // father's quarter turn does not mix them.
    ExpectNear(child.transform->GetLocalScale(), Vector3f(2, 3, 4));

    // Under a father scaled to nothing there is no local scale that fits: the unit scale stays.
    father.transform->SetLocalScale(Vector3f::zero);
    child.transform->SetWorldRotationAndScale(wanted);
    EXPECT_EQ(child.transform->GetLocalScale(), Vector3f::one);
}

TEST_F(Transforms, SetParentKeepsTheWorldPoseWhenAsked)
{
    Node father = MakeNode("Father");
    father.transform->SetLocalRotationSafe(AxisAngleToQuaternion(Vector3f::yAxis, kPi / 2));
    father.transform->SetLocalScale(Vector3f(2, 2, 2));
    father.transform->SetLocalPosition(Vector3f(0, 1, 0));
    Node mover = MakeNode("Mover");
    Node below = MakeNode("Below", mover.transform);
    mover.transform->SetLocalPosition(Vector3f(3, 4, 5));
    mover.transform->SetLocalRotationSafe(AxisAngleToQuaternion(Vector3f::xAxis, 0.3f));
    // The pose is copied before the move, as it is what the world values must still match
    // afterwards.
    const Vector3f position = mover.transform->GetPosition();
    const Quaternionf rotation = mover.transform->GetRotation();

    RecordedCalls().clear();
    ASSERT_TRUE(mover.transform->SetParent(father.transform));
    ExpectNear(mover.transform->GetPosition(), position);
    ExpectSameRotation(mover.transform->GetRotation(), rotation);
    // To keep a world scale of 1 under a father scaled by 2, the local scale has to become 0.5.
    ExpectNear(mover.transform->GetWorldScaleLossy(), Vector3f::one);
    // Keeping the pose takes three steps with a message each: rotation, position, then a full
    // change. Each step reaches the whole subtree before the next begins, so a listener can hear
    // of states in between.
    const std::vector<std::pair<Object*, int>> expected = {
        {mover.listener, 2}, {below.listener, 3}, {mover.listener, 1}, {below.listener, 1}, {mover.listener, 11}, {below.listener, 11}};
    EXPECT_EQ(Masks(), expected);
    EXPECT_EQ(mover.transform->GetParent(), father.transform);
    EXPECT_EQ(father.transform->GetChildrenCount(), 1);
    EXPECT_EQ(father.transform->GetChild(0), mover.transform);
    // Depth counts the steps up to the root: Below to Mover to Father makes 2, and a root has 0.
    EXPECT_EQ(GetTransformDepth(*below.transform), 2);
    EXPECT_EQ(&below.transform->GetRoot(), father.transform);

    // Back to the root, still in place.
    RecordedCalls().clear();
    ASSERT_TRUE(mover.transform->SetParent(nullptr));
    ExpectNear(mover.transform->GetPosition(), position);
    EXPECT_EQ(father.transform->GetChildrenCount(), 0);
    EXPECT_EQ(GetTransformDepth(*mover.transform), 0);

    // Without the option the local values stay and one full change is announced.
    RecordedCalls().clear();
    const Vector3f local = mover.transform->GetLocalPosition();
    ASSERT_TRUE(mover.transform->SetParent(father.transform, 0));
    EXPECT_EQ(mover.transform->GetLocalPosition(), local);
    EXPECT_EQ(Masks(), (std::vector<std::pair<Object*, int>>{{mover.listener, 11}, {below.listener, 11}}));
}

TEST_F(Transforms, SetParentRefusesCycles)
{
    Node root = MakeNode("Root");
    Node child = MakeNode("Child", root.transform);
    Node grandchild = MakeNode("Grandchild", child.transform);
    RecordedCalls().clear();
    LogCapture log;
    // The new father may be neither the transform itself nor one of its descendants at whatever
    // depth. A refusal returns false without a log entry or a message and leaves the links
    // untouched, both with and without keeping the world pose.
    EXPECT_FALSE(root.transform->SetParent(root.transform));
    EXPECT_FALSE(root.transform->SetParent(child.transform));
    EXPECT_FALSE(root.transform->SetParent(grandchild.transform));
    EXPECT_FALSE(child.transform->SetParent(grandchild.transform, 0));
    EXPECT_EQ(root.transform->GetParent(), nullptr);
    EXPECT_EQ(child.transform->GetParent(), root.transform);
    EXPECT_TRUE(Masks().empty());
    EXPECT_EQ(log.Count(), 0u);
    // The first argument is looked for at or below the second, so swapping them changes the
    // answer.
    EXPECT_TRUE(IsChildOrSameTransform(*grandchild.transform, *root.transform));
    EXPECT_TRUE(IsChildOrSameTransform(*root.transform, *root.transform));
    EXPECT_FALSE(IsChildOrSameTransform(*root.transform, *child.transform));
}

TEST_F(Transforms, BroadcastVisitsTheHierarchyDepthFirst)
{
    Node root = MakeNode("Root");
    Node a = MakeNode("A", root.transform);
    Node a1 = MakeNode("A1", a.transform);
    Node b = MakeNode("B", root.transform);
    RecordedCalls().clear();
    MessageData none;
    root.transform->BroadcastMessageAny(kPlayerQuit, none);
    std::vector<Object*> order;
    for (const ComponentCall& call : RecordedCallsOf("OnApplicationQuit"))
        order.push_back(call.component);
    // A's whole branch is finished before B gets its turn, so A1 comes before B.
    EXPECT_EQ(order, (std::vector<Object*>{root.listener, a.listener, a1.listener, b.listener}));
}

TEST_F(Transforms, DestroyingAFatherDestroysTheChildrensGameObjects)
{
    Node root = MakeNode("Root");
    Node a = MakeNode("A", root.transform);
    Node a1 = MakeNode("A1", a.transform);
    Node b = MakeNode("B", root.transform);
    // The test destroys the root itself, so the fixture must not keep it for clean-up.
    m_Roots.clear();
    // Taken beforehand, because none of these pointers may be used once the root is destroyed. The
    // last ID shows that a transform goes along with its game object.
    const int ids[] = {a.gameObject->GetInstanceID(), a1.gameObject->GetInstanceID(), b.gameObject->GetInstanceID(), a1.transform->GetInstanceID()};
    RecordedCalls().clear();
    DestroyObject(root.gameObject);
    for (int id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr) << id;
    // Components and children go last first.
    std::vector<Object*> destroyed;
    for (const ComponentCall& call : RecordedCallsOf("Destroy"))
        destroyed.push_back(call.component);
    // The root's listener was added after its transform and so goes first. The transform then
    // destroys its children from the back, B before A, and within A the listener again goes before
    // the transform that takes A1 along.
    EXPECT_EQ(destroyed, (std::vector<Object*>{root.listener, b.listener, a.listener, a1.listener}));
}

TEST_F(Transforms, DestroyingAChildTransformUnlinksIt)
{
    Node root = MakeNode("Root");
    Node child = MakeNode("Child", root.transform);
    Node other = MakeNode("Other", root.transform);
    // The transform is detached first, so that it can be destroyed on its own while its game
    // object still exists.
    child.gameObject->RemoveComponent(child.transform);
    DestroyObject(child.transform);
    DestroyObject(child.gameObject);
    ASSERT_EQ(root.transform->GetChildrenCount(), 1);
    // The list closes the gap: Other moves from index 1 to 0. An index outside the list, negative
    // ones included, gives null.
    EXPECT_EQ(root.transform->GetChild(0), other.transform);
    EXPECT_EQ(root.transform->GetChild(1), nullptr);
    EXPECT_EQ(root.transform->GetChild(-1), nullptr);
}

TEST_F(Transforms, PathsNameGameObjectsFromATransform)
{
    Node root = MakeNode("Root");
    Node arm = MakeNode("Arm", root.transform);
    Node hand = MakeNode("Hand", arm.transform);
    Node twinA = MakeNode("Twin", root.transform);
    Node twinB = MakeNode("Twin", root.transform);
    MakeNode("Finger", twinB.transform);
    Node dots = MakeNode("..x", root.transform);

    // A path is walked one element at a time, looking just at direct children and comparing whole
    // names, so "Hand" and "Ar" find nothing from the root. ".." steps to the father and fails at
    // a root, while "..x" is an ordinary name. From Arm, "../Twin" goes up to Root and takes its
    // first child called "Twin". An empty element, as after the slash in "Arm/", matches nothing.
    const struct
    {
        Transform* from;
        const char* path;
        Transform* expected;
    } cases[] = {
        {root.transform, "Arm", arm.transform},
        {root.transform, "Arm/Hand", hand.transform},
        {root.transform, "Hand", nullptr},
        {root.transform, "Ar", nullptr},
        {hand.transform, "..", arm.transform},
        {hand.transform, "../..", root.transform},
        {arm.transform, "../Twin", twinA.transform},
        {root.transform, "..", nullptr},
        {root.transform, "../Arm", nullptr},
        {root.transform, "..x", dots.transform},
        // The first "Twin" has no "Finger" and there is no backtracking to the second.
        {root.transform, "Twin/Finger", nullptr},
        {root.transform, "", nullptr},
        {root.transform, "Arm/", nullptr},
        {root.transform, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
        EXPECT_EQ(FindRelativeTransformWithPath(*c.from, c.path), c.expected);
    }
}

TEST_F(Transforms, PathsFromTheRootsSearchTheActiveGameObjects)
{
    Node root = MakeNode("PathRoot");
    Node inner = MakeNode("PathInner", root.transform);
    Node leaf = MakeNode("PathLeaf", inner.transform);
    // Shares its name with an object lower in the hierarchy and is made later, so the results show
    // whether the order or being a root decided.
    Node lone = MakeNode("PathInner");
    Node main = MakeNode("Main");
    Node mainChild = MakeNode("Camera", main.transform);
    Node mainCamera = MakeNode("MainCamera");

    EXPECT_EQ(FindActiveTransformWithPath("PathRoot/PathInner/PathLeaf"), leaf.transform);
    EXPECT_EQ(FindActiveTransformWithPath("/PathRoot/PathInner"), inner.transform);
    // A leading "/" only matches roots; without it the first active object of the name wins.
    EXPECT_EQ(FindActiveTransformWithPath("/PathInner"), lone.transform);
    EXPECT_EQ(FindActiveTransformWithPath("PathInner"), inner.transform);
    EXPECT_EQ(FindActiveTransformWithPath("PathInner/PathLeaf"), leaf.transform);
    // A name is a whole path element.
    EXPECT_EQ(FindActiveTransformWithPath("MainCamera"), mainCamera.transform);
    EXPECT_EQ(FindActiveTransformWithPath("Main/Camera"), mainChild.transform);
    // Searches from a transform hand a leading "/" over.
    EXPECT_EQ(FindRelativeTransformWithPath(*leaf.transform, "/PathRoot"), root.transform);
    EXPECT_EQ(FindActiveTransformWithPath(""), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("/"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath(nullptr), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("Nowhere"), nullptr);

    // Inactive objects are not found.
    inner.gameObject->Deactivate(Halvo::kNormalDeactivate);
    // Deactivating the middle object blocks the path through it, and the bare name now falls to
    // the later object.
    EXPECT_EQ(FindActiveTransformWithPath("PathRoot/PathInner"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("PathInner"), lone.transform);
}

TEST_F(Transforms, ConsistencyCheckRepairsValuesAndLinks)
{
    Node father = MakeNode("Father");
    Node child = MakeNode("Child", father.transform);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The setters store NaN and infinity as given, which leaves the repair to the check below.
    child.transform->SetLocalScale(Vector3f(nan, 2, 3));
    child.transform->SetLocalPosition(Vector3f(infinity, 1, 1));
    child.transform->SetRotationSafe(Quaternionf::identity());

    RecordedCalls().clear();
    LogCapture log;
    // The setters marked the transform dirty. Without clearing that, the last line could not tell
    // whether the repair leaves a mark.
    child.transform->ClearDirty();
    child.transform->CheckConsistency();
    // Just the bad component becomes 0, while its neighbours keep their values.
    EXPECT_EQ(child.transform->GetLocalScale(), Vector3f(0, 2, 3));
    EXPECT_EQ(child.transform->GetLocalPosition(), Vector3f(0, 1, 1));
    EXPECT_EQ(child.transform->GetLocalRotation(), Quaternionf::identity());
    // The links between father and child agree here, so nothing is reported, and repairing values
    // is itself silent.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(Masks().empty());
    EXPECT_EQ(child.transform->GetDirtyBits(), 0);
}

TEST_F(Transforms, TheStoredFormListsItsFieldsAndTheSceneLinks)
{
    Node father = MakeNode("Father");
    MakeNode("Child", father.transform);
    TypeTree tree;
    GenerateTypeTree(*father.transform, tree);
    EXPECT_EQ(tree.m_Type, "Transform");
    const struct
    {
        const char* name;
        const char* type;
        int metaFlags;
    } fields[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x10061},
        {"m_LocalRotation", "Quaternionf", 0x800},
        {"m_LocalPosition", "Vector3f", 0x800},
        {"m_LocalScale", "Vector3f", 0x800},
        {"m_Children", "vector", 0x10061},
        {"m_Father", "PPtr<Transform>", 0x10081},
    };
    // Stops the test on a differing count, since the loop uses the same index for both lists.
    ASSERT_EQ(tree.m_Children.size(), sizeof(fields) / sizeof(fields[0]));
    for (size_t i = 0; i < tree.m_Children.size(); ++i)
    {
        // Stepping from the beginning works even if the container of children offers no access by
        // index.
        const TypeTree& node = *std::next(tree.m_Children.begin(), std::ptrdiff_t(i));
        EXPECT_EQ(node.m_Name, fields[i].name);
        EXPECT_EQ(node.m_Type, fields[i].type);
        EXPECT_EQ(node.m_MetaFlag, fields[i].metaFlags) << fields[i].name;
    }
    // The path passes through the array level inside the vector to the type of a single element.
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Children.Array.data")->m_Type, "PPtr<Transform>");

    // Leaving out the scene links drops the game object, the children and the father.
    TypeTree sceneless;
    GenerateTypeTree(*father.transform, sceneless, kSkipSceneLinks);
    // The local rotation, position and scale remain.
    EXPECT_EQ(sceneless.m_Children.size(), 3u);
}

TEST_F(Transforms, ItsStreamedFormKeepsValuesAndLinksUnresolved)
{
    Node father = MakeNode("Father");
    Node child = MakeNode("Child", father.transform);
    child.transform->SetLocalPosition(Vector3f(1, 2, 3));
    child.transform->SetLocalScale(Vector3f(2, 2, 2));
    const std::vector<UInt8> bytes = WriteObjectToBytes(*child.transform);

    Transform* copy = static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kCreateObjectFromNonMainThread));
    EXPECT_EQ(ReadObjectFromBytes(*copy, bytes), int(bytes.size()));
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1, 2, 3));
    // The type is not among the stored fields, so it has to be worked out from the scale that was
    // read: (2, 2, 2) gives 2.
    EXPECT_EQ(int(copy->GetTransformType()), 2);
    EXPECT_EQ(copy->GetGameObjectInstanceID(), child.gameObject->GetInstanceID());
    EXPECT_EQ(copy->GetParent(), father.transform);

    // Without the scene links only the values travel.
    const std::vector<UInt8> values = WriteObjectToBytes(*child.transform, kSkipSceneLinks);
    // Four floats for the rotation and three each for position and scale make 10 * 4 = 40 bytes.
    EXPECT_EQ(values.size(), 40u);
    DestroyObject(copy);
}
