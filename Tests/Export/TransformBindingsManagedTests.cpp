// The transform internal calls as scripts reach them: world and local pose, matrices, turning to
// look at a point, and the hierarchy with its errors.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/TransformBindings.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Drives engine transforms through script methods and holds the answers against the native
// Transform's own, or against poses worked out by hand. The fixture builds each game object
// natively, keeps its instance ID for clean-up and obtains the managed twin that stands for the
// transform in a script call. BindingCalls and INTERNAL_CALL methods take that twin as their first
// argument, while members such as get_parent take it as the receiver. Vectors and scalars travel
// as addresses of locals, objects as the twin pointer itself.
void ExpectNearVector(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

class TransformBindings : public testing::Test
{
protected:
    // A failed fatal assertion in SetUp makes gtest skip the test body, so no test here calls into
    // Mono without a runtime.
    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }

    // A parent takes its children with it: only what still lives is destroyed.
    void TearDown() override
    {
        // The loop resolves every ID afresh, because destroying one entry can already have removed
        // later ones. A test may also destroy an object itself, as the one for destroyed
        // transforms does.
        for (int id : m_GameObjects)
            if (Object* gameObject = Object::IDToPointer(id))
                DestroyObject(gameObject);
    }

    // Registers the new game object before handing out its transform, so a test that stops early
    // still gets it cleaned up. The latest object's ID is always at the back of m_GameObjects.
    Transform* NewTransform(const char* name)
    {
        Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject.GetInstanceID());
        return gameObject.QueryComponent<Transform>();
    }

    static MonoObject* Twin(Object* object) { return ObjectToMonoObjectImpl(object); }

    // A script call with the transform's twin first.
    static ManagedResult Call(const char* description, Transform* transform, std::vector<void*> arguments = {})
    {
        // The list is taken by value, so putting the twin in front leaves the caller's own list as
        // it was.
        arguments.insert(arguments.begin(), Twin(transform));
        return CallManaged(description, nullptr, arguments);
    }

    // The check for an exception is non-fatal because gtest's fatal assertions work only in
    // functions returning void. A call that raised is therefore reported here under its
    // description and the test goes on.
    static Vector3f GetVector(const char* description, Transform* transform, std::vector<void*> arguments = {})
    {
        ManagedResult result = Call(description, transform, arguments);
        EXPECT_EQ(result.exception, "") << description;
        return result.As<Vector3f>();
    }

    // Instance IDs rather than pointers: a pointer to a child that went with its parent would
    // dangle, while its ID simply no longer resolves.
    std::vector<int> m_GameObjects;
};

TEST_F(TransformBindings, WorldAndLocalPose)
{
    Transform* parent = NewTransform("Parent");
    Transform* child = NewTransform("Child");
    // Attached before any pose is set, so the parent's later move, scale and turn all carry over
    // to the child.
    child->SetParent(parent);
    MonoObject* parentTwin = Twin(parent);
    MonoObject* childTwin = Twin(child);

    Vector3f parentPosition(1, 2, 3), scale(2, 2, 2), local(1, 0, 0);
    // The angle is in radians: 1.5707964 is a quarter turn, which takes the x axis onto negative
    // z.
    Quaternionf quarterTurn = AxisAngleToQuaternion(Vector3f::yAxis, 1.5707964f);
    CallManaged("BindingCalls:SetPosition", nullptr, {parentTwin, &parentPosition});
    CallManaged("BindingCalls:SetLocalScale", nullptr, {parentTwin, &scale});
    CallManaged("BindingCalls:SetRotation", nullptr, {parentTwin, &quarterTurn});
    CallManaged("BindingCalls:SetLocalPosition", nullptr, {childTwin, &local});

    // Exact comparison: these values were set directly and should come back unchanged. Values that
    // pass through a rotation are compared with a tolerance instead.
    EXPECT_EQ(parent->GetPosition(), parentPosition);
    EXPECT_EQ(child->GetLocalPosition(), local);
    ExpectNearVector(GetVector("BindingCalls:Position", child), child->GetPosition(), "child world");
    // Worked by hand: local (1, 0, 0) is scaled by 2 to (2, 0, 0), turned to (0, 0, -2) and moved
    // by (1, 2, 3), which gives (1, 2, 1). This catches a mistake that the script and native sides
    // would share.
    ExpectNearVector(GetVector("BindingCalls:Position", child), Vector3f(1, 2, 1), "turned and scaled");
    ExpectNearVector(GetVector("BindingCalls:LocalPosition", child), local, "local");
    ExpectNearVector(GetVector("BindingCalls:LocalScale", parent), scale, "scale");
    ExpectNearVector(GetVector("BindingCalls:LossyScale", child), child->GetWorldScaleLossy(), "lossy");

    const Quaternionf world = CallManaged("BindingCalls:Rotation", nullptr, {childTwin}).As<Quaternionf>();
    // The child has no turn of its own yet, so its world rotation is the parent's: y and w both
    // near 0.7071.
    EXPECT_NEAR(world.y, quarterTurn.y, 1e-6f);
    EXPECT_NEAR(world.w, quarterTurn.w, 1e-6f);
    Quaternionf localTurn = AxisAngleToQuaternion(Vector3f::xAxis, 0.5f);
    CallManaged("BindingCalls:SetLocalRotation", nullptr, {childTwin, &localTurn});
    const Quaternionf readBack = CallManaged("BindingCalls:LocalRotation", nullptr, {childTwin}).As<Quaternionf>();
    // Compared with what the engine now holds, not with localTurn, so the check is about the read
    // path alone.
    EXPECT_EQ(readBack.x, child->GetLocalRotation().x);
    EXPECT_EQ(readBack.w, child->GetLocalRotation().w);

    const Matrix4x4f toWorld = CallManaged("BindingCalls:LocalToWorld", nullptr, {childTwin}).As<Matrix4x4f>();
    const Matrix4x4f toLocal = CallManaged("BindingCalls:WorldToLocal", nullptr, {childTwin}).As<Matrix4x4f>();
    // Read after the child's local turn, so both matrices mix translation, scale and two
    // rotations. Both sides should deliver the same stored floats, hence the exact comparison of
    // all 16 elements.
    const Matrix4x4f expectedToWorld = child->GetLocalToWorldMatrix(), expectedToLocal = child->GetWorldToLocalMatrix();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(toWorld.m_Data[i], expectedToWorld.m_Data[i]) << i;
        EXPECT_EQ(toLocal.m_Data[i], expectedToLocal.m_Data[i]) << i;
    }

    Vector3f point(0.5f, -1, 2), direction(0, 0, 1);
    ExpectNearVector(GetVector("BindingCalls:TransformPoint", child, {&point}), child->TransformPoint(point), "point");
    ExpectNearVector(GetVector("BindingCalls:InverseTransformPoint", child, {&point}), child->InverseTransformPoint(point), "inverse point");
    ExpectNearVector(GetVector("BindingCalls:TransformDirection", child, {&direction}), child->TransformDirection(direction), "direction");
    ExpectNearVector(GetVector("BindingCalls:InverseTransformDirection", child, {&direction}), child->InverseTransformDirection(direction), "inverse direction");

    Vector3f up(0, 1, 0);
    float angle = 90;
    // The child sits 2 units off the parent's vertical axis, so turning the parent about that axis
    // must move the child while the parent's own position stays put.
    const Vector3f before = child->GetPosition();
    CallManaged("BindingCalls:RotateAround", nullptr, {parentTwin, &up, &angle});
    EXPECT_EQ(parent->GetPosition(), parentPosition);
    EXPECT_NE(child->GetPosition(), before);
    CallManaged("BindingCalls:RotateAroundLocal", nullptr, {childTwin, &up, &angle});

    // The component getter reaches the game object's transform from any of its components.
    EXPECT_EQ(CallManaged("HalvoEngine.Component:get_transform()", childTwin, {}).value, childTwin);
}

TEST_F(TransformBindings, LookAt)
{
    Transform* looker = NewTransform("Looker");
    MonoObject* twin = Twin(looker);
    Vector3f position(1, 1, 1), up(0, 1, 0);
    looker->SetPosition(position);
    // A tilt other than identity, so that a call which wrongly reset the rotation would show up in
    // the comparison below.
    const Quaternionf start = AxisAngleToQuaternion(Vector3f::xAxis, 0.3f);
    looker->SetRotation(start);

    // At its own position there is no direction: nothing changes.
    CallManaged("BindingCalls:LookAt", nullptr, {twin, &position, &up});
    EXPECT_EQ(looker->GetRotation().x, start.x);
    EXPECT_EQ(looker->GetRotation().w, start.w);

    // From (1, 1, 1) the direction is (0, 0, 4), so the call has to undo the starting tilt to
    // bring z back to (0, 0, 1).
    Vector3f ahead(1, 1, 5);
    CallManaged("BindingCalls:LookAt", nullptr, {twin, &ahead, &up});
    ExpectNearVector(looker->TransformDirection(Vector3f::zAxis), Vector3f(0, 0, 1), "ahead");

    // Along the up vector the z axis is turned onto the direction instead of failing.
    Vector3f above(1, 4, 1);
    // The direction here is (0, 3, 0), parallel to up, so the two span no plane from which a
    // sideways axis could be derived.
    CallManaged("BindingCalls:LookAt", nullptr, {twin, &above, &up});
    ExpectNearVector(looker->TransformDirection(Vector3f::zAxis), Vector3f(0, 1, 0), "above");
}

TEST_F(TransformBindings, Hierarchy)
{
    Transform* root = NewTransform("Root");
    Transform* first = NewTransform("First");
    Transform* second = NewTransform("Second");
    Transform* leaf = NewTransform("Leaf");
    MonoObject* rootTwin = Twin(root);
    MonoObject* firstTwin = Twin(first);
    MonoObject* secondTwin = Twin(second);
    MonoObject* leafTwin = Twin(leaf);
    // The two positions differ on purpose and are set before parenting. Had the local position
    // been kept instead of the world one, first would end up at (6, 2, 3).
    first->SetPosition(Vector3f(5, 0, 0));
    root->SetPosition(Vector3f(1, 2, 3));

    // Parenting keeps the world position.
    CallManaged("HalvoEngine.Transform:set_parent(HalvoEngine.Transform)", firstTwin, {rootTwin});
    // The order of attachment fixes the child indices used below: first is 0 and second is 1.
    CallManaged("HalvoEngine.Transform:set_parent(HalvoEngine.Transform)", secondTwin, {rootTwin});
    CallManaged("HalvoEngine.Transform:set_parent(HalvoEngine.Transform)", leafTwin, {firstTwin});
    EXPECT_EQ(first->GetParent(), root);
    EXPECT_EQ(first->GetPosition(), Vector3f(5, 0, 0));
    EXPECT_EQ(CallManaged("HalvoEngine.Transform:get_parent()", leafTwin, {}).value, firstTwin);
    // A top-level transform has no parent, yet its root is itself rather than null.
    EXPECT_EQ(CallManaged("HalvoEngine.Transform:get_parent()", rootTwin, {}).value, nullptr);
    EXPECT_EQ(CallManaged("HalvoEngine.Transform:get_root()", leafTwin, {}).value, rootTwin);
    EXPECT_EQ(CallManaged("HalvoEngine.Transform:get_root()", rootTwin, {}).value, rootTwin);
    // Only direct children count: leaf hangs under first, so the answer is 2 and not 3.
    EXPECT_EQ(CallManaged("HalvoEngine.Transform:get_childCount()", rootTwin, {}).As<int>(), 2);
    EXPECT_EQ(CallManaged("HalvoEngine.Transform:INTERNAL_CALL_GetChildCount", nullptr, {rootTwin}).As<int>(), 2);

    struct ChildCase
    {
        MonoObject* parent;
        int index;
        MonoObject* child;
    };
    const std::string kOutOfBounds = "HalvoEngine.HalvoException: Transform child out of bounds";
    // Covers both valid indices and the edges: one below zero, one equal to the count, and index 0
    // of a transform without children.
    const ChildCase children[] = {{rootTwin, 0, firstTwin}, {rootTwin, 1, secondTwin}, {rootTwin, -1, nullptr}, {rootTwin, 2, nullptr}, {leafTwin, 0, nullptr}};
    // Copied by value because the arguments are void pointers, and the address of a field in the
    // const table would not convert.
    for (ChildCase c : children)
    {
        ManagedResult result = CallManaged("HalvoEngine.Transform:GetChild(int)", c.parent, {&c.index});
        EXPECT_EQ(result.value, c.child) << c.index;
        EXPECT_EQ(result.exception, c.child != nullptr ? "" : kOutOfBounds) << c.index;
    }

    // Find follows a slash-separated path from the transform's direct children. A bare "Leaf"
    // gives null because deeper levels are not searched.
    EXPECT_EQ(CallManaged("HalvoEngine.Transform:INTERNAL_CALL_Find", nullptr, {rootTwin, ManagedString("First/Leaf")}).value, leafTwin);
    EXPECT_EQ(CallManaged("HalvoEngine.Transform:INTERNAL_CALL_Find", nullptr, {rootTwin, ManagedString("Leaf")}).value, nullptr);

    struct ChildOfCase
    {
        MonoObject* transform;
        MonoObject* parent;
        bool childOf;
    };
    // A transform counts as a child of itself, and any depth of ancestry qualifies. The relation
    // runs one way only and does not hold between siblings.
    const ChildOfCase childOf[] = {{leafTwin, rootTwin, true}, {leafTwin, leafTwin, true}, {rootTwin, leafTwin, false}, {secondTwin, firstTwin, false}};
    for (ChildOfCase c : childOf)
        EXPECT_EQ(CallManaged("HalvoEngine.Transform:INTERNAL_CALL_IsChildOf", nullptr, {c.transform, c.parent}).As<bool>(), c.childOf);
    // A null parent argument raises here, whereas set_parent accepts null as a request to have no
    // parent.
    EXPECT_EQ(CallManaged("HalvoEngine.Transform:INTERNAL_CALL_IsChildOf", nullptr, {leafTwin, nullptr}).exception, "System.NullReferenceException: ");

    // A parent that would make a cycle is refused by the transform itself, without an exception.
    ManagedResult cycle = CallManaged("HalvoEngine.Transform:set_parent(HalvoEngine.Transform)", rootTwin, {leafTwin});
    EXPECT_EQ(cycle.exception, "");
    EXPECT_EQ(root->GetParent(), nullptr);

    // Taken before the change, since the check is that unparenting leaves the world position where
    // it was.
    const Vector3f leafWorld = leaf->GetPosition();
    CallManaged("HalvoEngine.Transform:set_parent(HalvoEngine.Transform)", leafTwin, {nullptr});
    EXPECT_EQ(leaf->GetParent(), nullptr);
    ExpectNearVector(leaf->GetPosition(), leafWorld, "unparented");

    const Vector3f firstWorld = first->GetPosition(), secondWorld = second->GetPosition();
    // Leaf is already free at this point, so root's children are first and second, and both must
    // keep their world positions.
    CallManaged("HalvoEngine.Transform:INTERNAL_CALL_DetachChildren", nullptr, {rootTwin});
    EXPECT_EQ(root->GetChildrenCount(), 0);
    EXPECT_EQ(first->GetParent(), nullptr);
    ExpectNearVector(first->GetPosition(), firstWorld, "first detached");
    ExpectNearVector(second->GetPosition(), secondWorld, "second detached");
}

TEST_F(TransformBindings, NullOrDestroyedTransformsRaise)
{
    Transform* gone = NewTransform("Gone");
    // The twin has to be fetched while the transform lives. It stays behind as a managed object
    // whose native side is gone.
    MonoObject* goneTwin = Twin(gone);
    DestroyObject(Object::IDToPointer(m_GameObjects.back()));
    Vector3f value(1, 2, 3);
    // Here the dead transform's twin is an argument; in the next loop it is the receiver. A
    // non-null reference must still raise in both shapes.
    for (const char* call : {"BindingCalls:Position", "BindingCalls:LocalScale", "BindingCalls:Rotation"})
        EXPECT_EQ(CallManaged(call, nullptr, {goneTwin}).exception, "System.NullReferenceException: ") << call;
    for (const char* call : {"HalvoEngine.Transform:get_childCount()", "HalvoEngine.Transform:get_parent()"})
        EXPECT_EQ(CallManaged(call, goneTwin, {}).exception, "System.NullReferenceException: ") << call;
    // A plain null and a twin without its native object must be indistinguishable to a script:
    // same exception, same text.
    for (MonoObject* refused : {static_cast<MonoObject*>(nullptr), goneTwin})
    {
        EXPECT_EQ(CallManaged("BindingCalls:TransformPoint", nullptr, {refused, &value}).exception, "System.NullReferenceException: ");
        EXPECT_EQ(CallManaged("BindingCalls:LookAt", nullptr, {refused, &value, &value}).exception, "System.NullReferenceException: ");
    }
}
}
