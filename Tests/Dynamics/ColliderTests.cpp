// Colliders on the recording back end: which body a shape joins and at what pose, static shapes,
// triggers, layers, materials, bounds, rebuilding, and ignoring a pair of colliders.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const Quaternionf kQuarterTurnY = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f);
const Quaternionf kEighthTurnX = AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.7853982f);
// The whole line expected for a refused pose. The tests compare the full message list with it, so
// a second line or a repeated one fails them too.
const char* const kNotFinite = "Invalid parameter because it was infinity or nan.";

// Compares component by component, so a failure names the axis that is off. The default tolerance
// leaves room for rounding in the rotations.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectPoseNear(const KitPose& actual, const KitPose& expected, float tolerance = 1e-5f)
{
    ExpectNear(actual.position, expected.position, tolerance);
    // A quaternion and its negative are the same turn, hence the absolute value. For unit
    // quaternions the dot product is the cosine of half the angle between them, so 1e-5 lets
    // through a difference of roughly 0.009 radians.
    EXPECT_NEAR(std::fabs(Dot(actual.rotation, expected.rotation)), 1.0f, tolerance);
}

class ColliderTest : public testing::Test
{
protected:
    // The recording back end stands behind every test here: tests read the kit's own actors and
    // shapes, and some also its list of calls.
    ColliderTest() : physics(&RecordingKit::Create) {}

    // The position is a world position even with a parent, and the Transform is in place before
    // the collider is added, so the shape is built at its final pose.
    template <class T>
    T* NewCollider(const std::string& name, const Vector3f& position, Transform* parent = nullptr)
    {
        return AddComponentTo<T>(*physics.NewTransform(name, position, parent));
    }

    ScopedPhysics physics;
};
}

TEST_F(ColliderTest, AShapeJoinsTheActiveBodyOfItsOwnGameObjectElseOfTheNearestAncestor)
{
    const struct
    {
        const char* name;
        bool bodyOnTop, bodyInMiddle, bodyOnOwn;
        // The value doubles as an index into the bodies array below, which is why its order is
        // top, middle, own.
        int expected; // 0 top, 1 middle, 2 own, -1 static
    } cases[] = {
        {"own body first", true, true, true, 2},
        {"the parent's before the grandparent's", true, true, false, 1},
        {"the grandparent's", true, false, false, 0},
        {"none: static", false, false, false, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform* top = physics.NewTransform("Top", Vector3f(0, 0, 0));
        Transform* middle = physics.NewTransform("Middle", Vector3f(0, 1, 0), top);
        Transform* own = physics.NewTransform("Own", Vector3f(0, 2, 0), middle);
        // All bodies of a case exist before the collider does, so the choice between them is made
        // when the shape is created and not corrected by a body arriving later.
        Rigidbody* bodies[3] = {c.bodyOnTop ? ScopedPhysics::AddBody(*top) : nullptr, c.bodyInMiddle ? ScopedPhysics::AddBody(*middle) : nullptr,
            c.bodyOnOwn ? ScopedPhysics::AddBody(*own) : nullptr};
        BoxCollider* box = AddComponentTo<BoxCollider>(*own);
        ASSERT_NE(box->GetShape(), nullptr);
        // The shape points back at its collider, and its actor at the Rigidbody. Both links are
        // checked here because they are how a kit object leads back to its component.
        EXPECT_EQ(box->GetShape()->GetUserData(), box);
        Rigidbody* expected = c.expected >= 0 ? bodies[c.expected] : nullptr;
        EXPECT_EQ(box->GetRigidbody(), expected);
        // A static actor is expected to carry null here, so one comparison covers both outcomes:
        // the chosen body, or nothing when no GameObject up the chain has one.
        EXPECT_EQ(box->GetShape()->GetActor().GetUserData(), expected);
        EXPECT_EQ(box->GetShape()->GetActor().IsDynamic(), expected != nullptr);
        // Wherever it lives, the shape is where the Transform is.
        ExpectPoseNear(box->GetShape()->GetGlobalPose(), KitPose(Vector3f(0, 2, 0), Quaternionf::identity()));
        DestroyObject(&top->GetGameObject());
    }
}

TEST_F(ColliderTest, AChildShapeSitsAtItsPoseRelativeToTheBodyAndStaysThereWhenTheBodyGoes)
{
    // A scaled, turned body: the shape's pose on it carries no scale, its position does.
    Transform* top = physics.NewTransform("Body", Vector3f(1, 0, 0));
    top->SetRotation(kQuarterTurnY);
    top->SetLocalScale(Vector3f(2, 2, 2));
    Rigidbody* body = ScopedPhysics::AddBody(*top);
    Transform* child = physics.NewTransform("Arm", Vector3f(0, 0, 0), top);
    // NewTransform takes a world position, so the pose relative to the scaled and turned body has
    // to be set afterwards, through the local setters.
    child->SetLocalPosition(Vector3f(0, 1, 2));
    child->SetLocalRotationSafe(kEighthTurnX);
    SphereCollider* sphere = AddComponentTo<SphereCollider>(*child);
    sphere->SetCenter(Vector3f(0, 0.5f, 0));
    ASSERT_EQ(sphere->GetRigidbody(), body);

    // The centre is a point in the child's space and goes through the full Transform, scale
    // included, while the rotation is taken over as it is.
    const KitPose world(child->TransformPoint(Vector3f(0, 0.5f, 0)), child->GetRotation());
    ExpectPoseNear(sphere->GetShape()->GetGlobalPose(), world);
    // Worked through: the centre turned by the child is about (0, 0.354, 0.354), plus (0, 1, 2)
    // and doubled by the body's scale gives a local position near (0, 2.71, 4.71). The body's
    // quarter turn and its place at x = 1 then put it near (5.71, 2.71, 0) in the world.
    ExpectPoseNear(sphere->GetShape()->GetLocalPose(), KitPose(Conjugate(kQuarterTurnY) * (world.position - Vector3f(1, 0, 0)),
                                                          Conjugate(kQuarterTurnY) * world.rotation));
    // A Transform change re-poses the shape on the body.
    child->SetLocalPosition(Vector3f(0, 0, 1));
    ExpectPoseNear(sphere->GetShape()->GetGlobalPose(), KitPose(child->TransformPoint(Vector3f(0, 0.5f, 0)), child->GetRotation()));

    // Taken by value, because the shape is asked for anew once the body has gone and may by then
    // be another kit object.
    const KitPose before = sphere->GetShape()->GetGlobalPose();
    // Removing the component leaves the Rigidbody object itself alive, so it still has to be
    // destroyed. The collider is expected to have a static shape by the end of both steps, without
    // being told to rebuild.
    top->GetGameObject().RemoveComponent(body);
    DestroyObject(body);
    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetRigidbody(), nullptr);
    EXPECT_FALSE(sphere->GetShape()->GetActor().IsDynamic());
    ExpectPoseNear(sphere->GetShape()->GetGlobalPose(), before);
}

TEST_F(ColliderTest, ATriggerLeavesTheBodysInertiaAloneASolidShapeSharesTheMassOutAnew)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    AddComponentTo<BoxCollider>(*body->QueryComponent<Transform>());
    body->SetMass(2);
    KitActor* actor = body->GetActor();
    // Set by hand, so that recomputing from the shapes would show.
    body->SetInertiaTensor(Vector3f(3, 4, 5));
    body->SetCenterOfMass(Vector3f(0, 0.25f, 0));
    // Read back from the actor and later compared with exact equality: the trigger must leave
    // these values untouched, and a recomputed value that merely came close would be a failure.
    const Vector3f inertia = actor->GetMassSpaceInertiaTensor();
    const Vector3f centre = actor->GetCMassLocalPose().position;

    Transform* far = physics.NewTransform("Far", Vector3f(0, 0, 0), body->QueryComponent<Transform>());
    far->SetLocalPosition(Vector3f(4, 0, 0));
    // Built by hand so that it is already a trigger when its shape is made. Added as a solid box
    // first, it would share the mass out anew and overwrite the tensor and centre set above.
    BoxCollider* sensor = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
    sensor->Reset();
    sensor->SetIsTrigger(true);
    far->GetGameObject().AddComponent(sensor);
    ASSERT_EQ(sensor->GetRigidbody(), body);
    // The flag is masked out because the shape's flags may hold other bits, which are of no
    // concern here.
    EXPECT_EQ(sensor->GetShape()->GetFlags() & uint32_t(kKitTriggerEnable), uint32_t(kKitTriggerEnable));
    EXPECT_EQ(actor->GetMassSpaceInertiaTensor(), inertia);
    EXPECT_EQ(actor->GetCMassLocalPose().position, centre);
    EXPECT_EQ(actor->GetMass(), 2.0f);

    Transform* other = physics.NewTransform("Other", Vector3f(0, 0, 0), body->QueryComponent<Transform>());
    other->SetLocalPosition(Vector3f(-4, 0, 0));
    // Each unit box weighs 1 and has 1/6 about each of its axes, 2/6 for both. Each lies 2 from
    // the common centre along x, which adds 2 * 1 * 2² = 8 about y and z and nothing about x.
    AddComponentTo<BoxCollider>(*other);
    EXPECT_EQ(actor->GetMass(), 2.0f);
    // Whatever was set by hand: two unit boxes 4 apart, the inertia about y and z grown by the
    // parallel axes.
    ExpectNear(actor->GetMassSpaceInertiaTensor(), Vector3f(2 / 6.0f, 2 / 6.0f + 8, 2 / 6.0f + 8), 1e-3f);
    // Halfway between the solid boxes at 0 and -4. The sensor at +4 has no part in it: counted as
    // a third box, it would pull the centre back to 0.
    ExpectNear(actor->GetCMassLocalPose().position, Vector3f(-2, 0, 0));

    // The trigger flags follow the setter on a live shape.
    sensor->SetIsTrigger(false);
    EXPECT_EQ(sensor->GetShape()->GetFlags() & uint32_t(kKitTriggerEnable), 0u);
    sensor->SetIsTrigger(true);
    EXPECT_EQ(sensor->GetShape()->GetFlags() & uint32_t(kKitTriggerEnable), uint32_t(kKitTriggerEnable));
    EXPECT_TRUE(sensor->GetIsTrigger());
}

TEST_F(ColliderTest, TheShapesGroupIsItsLayerAndMovesWithIt)
{
    Transform* transform = physics.NewTransform("Wall", Vector3f(0, 0, 0));
    // Set before the collider exists, so the first check covers the group given at creation. The
    // later change to 9 covers a shape that is already live.
    transform->GetGameObject().SetLayer(4);
    BoxCollider* wall = AddComponentTo<BoxCollider>(*transform);
    EXPECT_EQ(wall->GetShape()->GetGroup(), 4);
    transform->GetGameObject().SetLayer(9);
    EXPECT_EQ(wall->GetShape()->GetGroup(), 9);

    Rigidbody* body = physics.NewBody("Crate", Vector3f(0, 0, 0));
    BoxCollider* crate = AddComponentTo<BoxCollider>(*body->QueryComponent<Transform>());
    // Here the layer changes after the shape was put on a body's actor, so the group must follow
    // for dynamic shapes as well as static ones.
    body->GetGameObject().SetLayer(3);
    EXPECT_EQ(crate->GetShape()->GetGroup(), 3);
}

TEST_F(ColliderTest, AShapeTakesItsMaterialsIndexOrMaterial0)
{
    PhysicMaterial* rubber = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    rubber->Reset();
    // Makes sure the material's own index cannot be mistaken for 0, the index that stands for
    // having no material in the checks below.
    ASSERT_GE(rubber->GetMaterialIndex(), 3);
    BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
    box->Reset();
    // Assigned while the box has no shape yet, so the index must be picked up when the shape is
    // created.
    box->SetMaterial(rubber);
    physics.NewTransform("Box", Vector3f(0, 0, 0))->GetGameObject().AddComponent(box);
    EXPECT_EQ(box->GetShape()->GetMaterial(), rubber->GetMaterialIndex());

    // A reference that leads nowhere, or to something else, means material 0.
    Transform* notAMaterial = physics.NewTransform("Not a material", Vector3f(0, 0, 0));
    // Three references that give no material: an empty one, an ID that is meant to belong to no
    // object, and the ID of a live object of another type, a Transform.
    for (PPtr<PhysicMaterial> nothing : {PPtr<PhysicMaterial>(), PPtr<PhysicMaterial>::FromInstanceID(123456),
             PPtr<PhysicMaterial>::FromInstanceID(notAMaterial->GetInstanceID())})
    {
        // Puts the real index back first, so that the 0 expected below comes from this round's
        // reference and is not left over from the round before.
        box->SetMaterial(rubber);
        box->SetMaterial(nothing);
        EXPECT_EQ(box->GetShape()->GetMaterial(), 0);
        // The collider keeps the reference it was given, even one it cannot resolve. The fallback
        // to 0 concerns the kit shape alone.
        EXPECT_EQ(box->GetMaterial(), nothing);
    }
    DestroyObject(rubber);
}

TEST_F(ColliderTest, ANonFiniteRelativePoseIsReportedAndLeavesTheShapeWhereItWas)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Transform* child = physics.NewTransform("Far away", Vector3f(0, 0, 0), body->QueryComponent<Transform>());
    // Stretched far, though within the kit's reach; its centre then lies beyond every float.
    child->SetLocalScale(Vector3f(1, 1e5f, 1));
    BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
    box->Reset();
    // Finite on its own, but the child's scale of 1e5 along y makes it 1e40, past the largest
    // float of about 3.4e38, so the pose works out as infinite. It is set before the box has a
    // GameObject, so the first shape creation meets it.
    box->SetCenter(Vector3f(0, 1e35f, 0));
    LogCapture log;
    child->GetGameObject().AddComponent(box);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kNotFinite});
    EXPECT_EQ(log.Reports()[0].mode, kLogError);

    // A live shape keeps its last pose.
    box->SetCenter(Vector3f(0, 0, 0));
    box->Create();
    ASSERT_NE(box->GetShape(), nullptr);
    const KitPose before = box->GetShape()->GetLocalPose();
    log.Clear();
    box->SetCenter(Vector3f(0, 1e35f, 0));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kNotFinite});
    // Compared exactly, since a refused pose must not be written even in part.
    EXPECT_TRUE(box->GetShape()->GetLocalPose() == before);

    // So does a capsule, whose pose includes its direction.
    CapsuleCollider* capsule = static_cast<CapsuleCollider*>(Object::Produce(ClassID(CapsuleCollider)));
    capsule->Reset();
    // The capsule works out its pose with a direction added, so it gets its own check that the
    // result is tested for being finite before a shape is made.
    capsule->SetCenter(Vector3f(0, 1e35f, 0));
    log.Clear();
    child->GetGameObject().AddComponent(capsule);
    EXPECT_EQ(capsule->GetShape(), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kNotFinite});
}

TEST_F(ColliderTest, ForceRecreateColliderRebuildsEveryActiveShapeBelow)
{
    Transform* top = physics.NewTransform("Top", Vector3f(0, 0, 0));
    BoxCollider* upper = AddComponentTo<BoxCollider>(*top);
    BoxCollider* lower = NewCollider<BoxCollider>("Lower", Vector3f(0, 1, 0), top);
    BoxCollider* asleep = NewCollider<BoxCollider>("Asleep", Vector3f(0, 2, 0), top);
    // Deactivating takes the shape away, so this collider has nothing to rebuild and the broadcast
    // must not give it a shape.
    asleep->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    ASSERT_EQ(asleep->GetShape(), nullptr);
    // Forgets the calls made while setting up, so the counts below belong to the broadcast alone.
    RecordingKit::Calls().clear();
    MessageData none;
    top->BroadcastMessageAny(kForceRecreateCollider, none);
    // One static actor for the upper box and one for the lower. Both have to be released as well,
    // or the scene would end up with more than the two static shapes checked last.
    EXPECT_EQ(RecordingKit::CallsStartingWith("createActor static").size(), 2u);
    EXPECT_EQ(RecordingKit::CallsStartingWith("releaseActor").size(), 2u);
    EXPECT_NE(upper->GetShape(), nullptr);
    EXPECT_NE(lower->GetShape(), nullptr);
    EXPECT_EQ(asleep->GetShape(), nullptr);
    EXPECT_EQ(physics.Scene().GetNbStaticShapes(), 2);
}

TEST_F(ColliderTest, BoundsAreTheShapesWorldBoxOrTheTransformsPositionWithoutOne)
{
    Transform* transform = physics.NewTransform("Box", Vector3f(1, 2, 3));
    transform->SetRotation(kQuarterTurnY);
    BoxCollider* box = AddComponentTo<BoxCollider>(*transform);
    box->SetSize(Vector3f(2, 4, 6));
    AABB bounds = box->GetBounds();
    ExpectNear(bounds.GetCenter(), Vector3f(1, 2, 3));
    // Half of the size (2, 4, 6) is (1, 2, 3), and the quarter turn about y swaps x and z, giving
    // (3, 2, 1).
    ExpectNear(bounds.GetExtent(), Vector3f(3, 2, 1));
    Vector3f closest;
    float sqrDistance;
    box->ClosestPointOnBounds(Vector3f(1, 10, 3), closest, sqrDistance);
    ExpectNear(closest, Vector3f(1, 4, 3));
    // The top of the box is at y = 2 + 2 = 4 and the point at y = 10, so the distance is 6 and its
    // square 36.
    EXPECT_NEAR(sqrDistance, 36.0f, 1e-4f);

    transform->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    ASSERT_EQ(box->GetShape(), nullptr);
    bounds = box->GetBounds();
    // Without a shape the box shrinks to the Transform's own position, taken over without
    // arithmetic, so exact equality holds.
    EXPECT_EQ(bounds.GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(bounds.GetExtent(), Vector3f(0, 0, 0));
    box->ClosestPointOnBounds(Vector3f(1, 10, 3), closest, sqrDistance);
    EXPECT_EQ(closest, Vector3f(1, 2, 3));
    // The closest point is now the position itself: 10 - 2 = 8, squared 64.
    EXPECT_EQ(sqrDistance, 64.0f);
}

TEST_F(ColliderTest, AStaticCollidersActorGroupFollowsTheCollisionMessagesItsGameObjectHandles)
{
    const struct
    {
        int supported;
        // The actor group expected for the messages in the same row: 0 for none, 1 for enter and
        // exit, 2 for stay.
        uint16_t group;
    } cases[] = {{0, 0}, {Halvo::kHasCollisionEnterExit, 1}, {Halvo::kHasCollisionStay, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.supported);
        Transform* transform = physics.NewTransform("Floor", Vector3f(0, 0, 0));
        // Added ahead of the collider, so the group has to be right from the moment the static
        // actor is created.
        transform->GetGameObject().AddComponent(new RecordingComponent(kRecordingClassA, c.supported));
        BoxCollider* floor = AddComponentTo<BoxCollider>(*transform);
        EXPECT_EQ(floor->GetShape()->GetActor().GetGroup(), c.group);
    }
    // A collider on a body leaves the group to the body.
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    BoxCollider* box = AddComponentTo<BoxCollider>(*body->QueryComponent<Transform>());
    // Called directly, with the value that gives a static collider's actor group 2. The body's
    // actor must stay at 0, as the collider has no say over an actor it does not own.
    box->SupportedMessagesDidChange(Halvo::kHasCollisionStay);
    EXPECT_EQ(body->GetActor()->GetGroup(), 0);
}

TEST_F(ColliderTest, IgnoreCollisionFlagsThePairOfTwoBuiltColliders)
{
    BoxCollider* a = NewCollider<BoxCollider>("A", Vector3f(0, 0, 0));
    Rigidbody* body = physics.NewBody("B", Vector3f(0, 1, 0));
    BoxCollider* b = AddComponentTo<BoxCollider>(*body->QueryComponent<Transform>());
    // The pair is one static shape and one on a body, and the flag is looked up by the two kit
    // shapes, so both colliders must have theirs.
    physics.Manager().IgnoreCollision(*a, *b, true);
    EXPECT_EQ(physics.Scene().GetShapePairFlags(*a->GetShape(), *b->GetShape()), uint32_t(kKitIgnorePair));
    EXPECT_FALSE(physics.Scene().ShapesCollide(*a->GetShape(), *b->GetShape()));
    physics.Manager().IgnoreCollision(*a, *b, false);
    EXPECT_EQ(physics.Scene().GetShapePairFlags(*a->GetShape(), *b->GetShape()), 0u);
    EXPECT_TRUE(physics.Scene().ShapesCollide(*a->GetShape(), *b->GetShape()));

    // With one of them inactive: the error, and nothing changes.
    physics.Manager().IgnoreCollision(*a, *b, true);
    BoxCollider* asleep = NewCollider<BoxCollider>("Asleep", Vector3f(0, 0, 0));
    asleep->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    LogCapture log;
    RecordingKit::Calls().clear();
    // The inactive collider is given once as the second argument and once as the first, since
    // either one lacking a shape must stop the call.
    physics.Manager().IgnoreCollision(*a, *asleep, false);
    physics.Manager().IgnoreCollision(*asleep, *b, true);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision",
                                  "Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision"}));
    // The refusal has to come before the kit is touched, so the recorded calls are checked as well
    // as the pair's flags.
    EXPECT_TRUE(RecordingKit::CallsStartingWith("collisionRules").empty());
    EXPECT_EQ(physics.Scene().GetShapePairFlags(*a->GetShape(), *b->GetShape()), uint32_t(kKitIgnorePair));
}
