// Joints and the fixed joint: the kit joint's descriptor and frames on the recording back end,
// exactly; what a weld holds on Bullet, with tolerances; and the kit joint's lifetime.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
const float kLargestFloat = std::numeric_limits<float>::max();
const Quaternionf kQuarterTurnY = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f);

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(Magnitude(actual - expected), 0.0f, tolerance) << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

const KitD6JointDesc& DescOf(const Halvo::Joint& joint) { return KitJointDescOf<KitD6JointDesc>(joint); }

// Joints on the recording back end, which keeps every descriptor as given.
class JointTest : public testing::Test
{
protected:
    JointTest() : physics(&RecordingKit::Create) {}

    // A fixed joint added to the body's game object the way the engine adds one.
    Halvo::FixedJoint* Weld(Rigidbody& body, Rigidbody* connected = nullptr)
    {
        Halvo::FixedJoint* joint = AddComponentTo<Halvo::FixedJoint>(*body.QueryComponent<Transform>());
        if (connected != nullptr)
            joint->SetConnectedBody(connected);
        return joint;
    }

    int JointsCreated() const { return int(RecordingKit::CallsStartingWith("createJoint").size()); }

    ScopedPhysics physics;
};
}

TEST_F(JointTest, AFixedJointLocksEverythingAndFramesItsBodiesFromOneWorldAnchor)
{
    // A scaled, turned body: the anchor takes the scale, the frames none.
    Rigidbody* body = physics.NewBody("Body", Vector3f(1, 2, 3));
    Transform& transform = *body->QueryComponent<Transform>();
    transform.SetRotation(kQuarterTurnY);
    transform.SetLocalScale(Vector3f(2, 2, 2));
    Halvo::FixedJoint* joint = Weld(*body);
    // On the live joint, each recomputes its part of the frames.
    joint->SetAnchor(Vector3f(0, 1, 0));
    joint->SetAxis(Vector3f(0, 0, 0));
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    const KitD6JointDesc& desc = DescOf(*joint);
    EXPECT_EQ(desc.type, kKitJointD6);
    for (KitD6Motion motion : {desc.xMotion, desc.yMotion, desc.zMotion, desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
        EXPECT_EQ(motion, kKitD6MotionLocked);
    EXPECT_EQ(desc.actors[0], body->GetActor());
    EXPECT_EQ(desc.actors[1], nullptr);
    EXPECT_EQ(desc.userData, static_cast<void*>(joint));
    // Unbreakable: the largest float reaches the kit; the component still says infinity.
    EXPECT_EQ(desc.maxForce, kLargestFloat);
    EXPECT_EQ(desc.maxTorque, kLargestFloat);
    EXPECT_EQ(joint->GetBreakForce(), kInfinity);
    EXPECT_EQ(joint->GetBreakTorque(), kInfinity);
    // The world anchor is 2 up from the body; the zero axis became x, turned with the body.
    ExpectNear(desc.localAnchor[0], Vector3f(0, 2, 0));
    ExpectNear(desc.localAnchor[1], Vector3f(1, 4, 3));
    ExpectNear(desc.localAxis[0], Vector3f(1, 0, 0));
    ExpectNear(desc.localAxis[1], kQuarterTurnY * Vector3f(1, 0, 0));
    EXPECT_NEAR(SqrMagnitude(desc.localNormal[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot(desc.localNormal[0], desc.localAxis[0]), 0.0f, 1e-5f);
    ExpectNear(desc.localNormal[1], kQuarterTurnY * desc.localNormal[0]);
    // Stored as set.
    EXPECT_EQ(joint->GetAxis(), Vector3f(0, 0, 0));
    EXPECT_EQ(joint->GetAnchor(), Vector3f(0, 1, 0));
}

TEST_F(JointTest, BreakLimitsReachTheKitAsSetWithInfinityAsTheLargestFloat)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Halvo::FixedJoint* joint = Weld(*body);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    float force = 0, torque = 0;
    joint->SetBreakForce(1000);
    joint->GetKitJoint()->GetBreakable(force, torque);
    EXPECT_EQ(force, 1000.0f);
    EXPECT_EQ(torque, kLargestFloat);
    joint->SetBreakTorque(5);
    joint->GetKitJoint()->GetBreakable(force, torque);
    EXPECT_EQ(force, 1000.0f);
    EXPECT_EQ(torque, 5.0f);
    joint->SetBreakForce(kInfinity);
    joint->GetKitJoint()->GetBreakable(force, torque);
    EXPECT_EQ(force, kLargestFloat);
    EXPECT_EQ(joint->GetBreakForce(), kInfinity);

    // A limit the kit refuses leaves the live joint's limits as they were, and is kept.
    LogCapture log;
    joint->SetBreakForce(0);
    EXPECT_EQ(log.Count(), 1u);
    joint->GetKitJoint()->GetBreakable(force, torque);
    EXPECT_EQ(force, kLargestFloat);
    EXPECT_EQ(joint->GetBreakForce(), 0.0f);
}

TEST_F(JointTest, ValuesTheKitCannotTakeMakeNoKitJointAndAreKept)
{
    const struct
    {
        const char* what;
        void (*prepare)(Halvo::FixedJoint& joint, Rigidbody& body);
        const char* rule;
    } cases[] = {
        {"a break force of 0", [](Halvo::FixedJoint& joint, Rigidbody&) { joint.SetBreakForce(0); }, "break force and torque must be above 0"},
        {"a negative break torque", [](Halvo::FixedJoint& joint, Rigidbody&) { joint.SetBreakTorque(-1); }, "break force and torque must be above 0"},
        {"a break force that is no number", [](Halvo::FixedJoint& joint, Rigidbody&) { joint.SetBreakForce(std::numeric_limits<float>::quiet_NaN()); },
            "break force and torque must be above 0"},
        {"an anchor that is not finite", [](Halvo::FixedJoint& joint, Rigidbody&) { joint.SetAnchor(Vector3f(kInfinity, 0, 0)); }, "anchor is not finite"},
        {"an axis that is no number", [](Halvo::FixedJoint& joint, Rigidbody&) { joint.SetAxis(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0)); },
            "axis and normal must be unit length"},
        {"the body joined to itself", [](Halvo::FixedJoint& joint, Rigidbody& body) { joint.SetConnectedBody(&body); }, "two different actors"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rigidbody* body = physics.NewBody(c.what, Vector3f(0, 0, 0));
        Halvo::GameObject& gameObject = body->GetGameObject();
        // Set up while inactive, then activated: the kit never sees the descriptor.
        gameObject.Deactivate(Halvo::kNormalDeactivate);
        Halvo::FixedJoint* joint = Weld(*body);
        c.prepare(*joint, *body);
        LogCapture log;
        const int before = JointsCreated();
        gameObject.Activate();
        EXPECT_EQ(joint->GetKitJoint(), nullptr);
        EXPECT_EQ(JointsCreated(), before);
        // One line of the engine's naming the joint and the rule; nothing from the kit.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.CountContaining(std::string("The FixedJoint of '") + c.what + "' gets no physics joint: "), 1) << log.Messages()[0];
        EXPECT_EQ(log.CountContaining(c.rule), 1) << log.Messages()[0];
        EXPECT_EQ(physics.Scene().GetNbJoints(), 0);
    }
    // The values stay as given.
    Rigidbody* body = physics.NewBody("kept", Vector3f(0, 0, 0));
    Halvo::FixedJoint* joint = Weld(*body);
    joint->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    joint->SetBreakForce(0);
    joint->SetConnectedBody(body);
    joint->GetGameObject().Activate();
    EXPECT_EQ(joint->GetBreakForce(), 0.0f);
    EXPECT_EQ(joint->GetConnectedBody(), PPtr<Rigidbody>(body));
}

TEST_F(JointTest, ANewConnectedBodyRebuildsWithFreshFramesAndTheSameOneKeepsTheKitJoint)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Rigidbody* first = physics.NewBody("First", Vector3f(0, 2, 0));
    Rigidbody* second = physics.NewBody("Second", Vector3f(4, 0, 0));
    Halvo::FixedJoint* joint = Weld(*body, first);
    KitJoint* made = joint->GetKitJoint();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(DescOf(*joint).actors[1], first->GetActor());
    ExpectNear(DescOf(*joint).localAnchor[1], Vector3f(0, -2, 0));

    // The same body, after the body moved: not dirty, the same kit joint with its old frames,
    // brought up to date in place.
    body->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1, 0));
    joint->ClearDirty();
    RecordingKit::Calls().clear();
    joint->SetConnectedBody(first);
    EXPECT_EQ(joint->GetDirtyBits(), 0);
    EXPECT_EQ(joint->GetKitJoint(), made);
    EXPECT_EQ(RecordingKit::CallsStartingWith("jointChanged").size(), 1u);
    ExpectNear(DescOf(*joint).localAnchor[1], Vector3f(0, -2, 0));

    // Another body: a new kit joint, framed where the bodies stand now.
    joint->SetConnectedBody(second);
    EXPECT_NE(joint->GetDirtyBits(), 0);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(physics.Scene().GetNbJoints(), 1);
    EXPECT_EQ(JointsCreated(), 1);
    EXPECT_EQ(DescOf(*joint).actors[1], second->GetActor());
    ExpectNear(DescOf(*joint).localAnchor[1], Vector3f(-4, 1, 0));

    // No body: the world.
    joint->SetConnectedBody(PPtr<Rigidbody>());
    EXPECT_EQ(DescOf(*joint).actors[1], nullptr);
    ExpectNear(DescOf(*joint).localAnchor[1], Vector3f(0, 1, 0));
}

TEST_F(JointTest, AnInactiveConnectedBodyJoinsTheWorldWithItsFrameInItsTransform)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Rigidbody* parked = physics.NewBody("Parked", Vector3f(3, 0, 0));
    parked->QueryComponent<Transform>()->SetRotation(kQuarterTurnY);
    parked->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    // Made with the parked body as its connected one.
    body->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    Halvo::FixedJoint* joint = Weld(*body, parked);
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    body->GetGameObject().Activate();
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(DescOf(*joint).actors[1], nullptr);
    ExpectNear(DescOf(*joint).localAnchor[1], Conjugate(kQuarterTurnY) * Vector3f(-3, 0, 0));
    ExpectNear(DescOf(*joint).localAxis[1], Conjugate(kQuarterTurnY) * Vector3f(1, 0, 0));
}

TEST_F(JointTest, SettingTheAxisOrAnchorOfALiveJointRecomputesOnlyThatPart)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Halvo::FixedJoint* joint = Weld(*body);
    const KitD6JointDesc before = DescOf(*joint);
    // Turned and moved since the joint was made: the recomputed part sees the new pose.
    Transform& transform = *body->QueryComponent<Transform>();
    transform.SetRotation(kQuarterTurnY);
    transform.SetPosition(Vector3f(0, 5, 0));

    joint->SetAnchor(Vector3f(1, 0, 0));
    const KitD6JointDesc anchored = DescOf(*joint);
    ExpectNear(anchored.localAnchor[0], Vector3f(1, 0, 0));
    ExpectNear(anchored.localAnchor[1], Vector3f(0, 5, -1));
    ExpectNear(anchored.localAxis[1], before.localAxis[1]);
    ExpectNear(anchored.localNormal[1], before.localNormal[1]);

    joint->SetAxis(Vector3f(0, 1, 0));
    const KitD6JointDesc turned = DescOf(*joint);
    ExpectNear(turned.localAxis[0], Vector3f(0, 1, 0));
    ExpectNear(turned.localAxis[1], Vector3f(0, 1, 0));
    ExpectNear(turned.localAnchor[1], anchored.localAnchor[1]);

    // A value that is not finite is refused by the kit, which keeps the frames.
    LogCapture log;
    joint->SetAxis(Vector3f(kInfinity, 0, 0));
    EXPECT_EQ(log.Count(), 1u);
    ExpectNear(DescOf(*joint).localAxis[0], Vector3f(0, 1, 0));
    EXPECT_EQ(joint->GetAxis().x, kInfinity);
}

TEST_F(JointTest, ResetPutsTheAnchorOnTopOfTheObjectsBounds)
{
    Transform* transform = physics.NewTransform("Cube", Vector3f(0, 0, 0));
    Rigidbody* body = ScopedPhysics::AddBody(*transform);
    Halvo::FixedJoint* joint = Weld(*body);
    joint->SetAxis(Vector3f(0, 0, 1));
    joint->SetBreakForce(7);
    // Without bounds: the origin.
    joint->Reset();
    EXPECT_EQ(joint->GetAnchor(), Vector3f(0, 0, 0));
    // A unit cube centred on the origin: its top.
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(ClassID(MeshFilter)));
    transform->GetGameObject().AddComponent(filter);
    filter->SetSharedMesh(NewPrimitiveMesh(kCubeShape, "Cube"));
    joint->SetAxis(Vector3f(0, 0, 1));
    joint->Reset();
    ExpectNear(joint->GetAnchor(), Vector3f(0, 0.5f, 0));
    EXPECT_EQ(joint->GetAxis(), Vector3f(1, 0, 0));
    EXPECT_EQ(joint->GetBreakForce(), 7.0f);
    DestroyObject(filter->GetSharedMesh());
}

TEST_F(JointTest, TheKitJointLivesWhileTheJointIsActiveAndNeverOutlivesItsScene)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Halvo::FixedJoint* joint = Weld(*body);
    Halvo::FixedJoint* second = Weld(*body);
    EXPECT_EQ(physics.Scene().GetNbJoints(), 2);
    body->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(physics.Scene().GetNbJoints(), 0);
    body->GetGameObject().Activate();
    EXPECT_NE(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(physics.Scene().GetNbJoints(), 2);
    body->GetGameObject().RemoveComponent(second);
    DestroyObject(second);
    EXPECT_EQ(physics.Scene().GetNbJoints(), 1);

    // The kit restarted under the joint: the handle goes with the old kit.
    {
        ScopedPhysicsBackEnd restarted(&RecordingKit::Create);
        EXPECT_EQ(joint->GetKitJoint(), nullptr);
    }
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
}

TEST_F(JointTest, AParkedOrReleasedBodyLeavesTheJointBrokenUntilItsNextCreate)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Rigidbody* other = physics.NewBody("Other", Vector3f(0, 2, 0));
    Halvo::FixedJoint* joint = Weld(*body, other);
    KitJoint* made = joint->GetKitJoint();
    ASSERT_NE(made, nullptr);

    // Parking the other body takes its actor out of the scene: the kit joint stops, kept.
    other->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    EXPECT_EQ(joint->GetKitJoint(), made);
    EXPECT_EQ(made->GetState(), kKitJointBroken);
    EXPECT_EQ(made->GetActor(1), nullptr);
    // Its setters wait for the next build instead of touching it.
    LogCapture log;
    joint->SetAnchor(Vector3f(0, 1, 0));
    EXPECT_EQ(log.Count(), 0u);

    // Back again: the next Create makes a new kit joint on the new actor.
    other->GetGameObject().Activate();
    joint->SetConnectedBody(other);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(joint->GetKitJoint()->GetState(), kKitJointSimulating);
    EXPECT_EQ(DescOf(*joint).actors[1], other->GetActor());
    EXPECT_EQ(physics.Scene().GetNbJoints(), 1);

    // The other body destroyed outright: the joint holds no handle into anything freed, and
    // its own destruction releases what it has.
    DestroyObject(&other->GetGameObject());
    joint->SetAnchor(Vector3f(0, 2, 0));
    joint->Create();
    EXPECT_EQ(DescOf(*joint).actors[1], nullptr);
    DestroyObject(&body->GetGameObject());
    EXPECT_EQ(physics.Scene().GetNbJoints(), 0);
}

TEST_F(JointTest, TheFixedJointStoresNeitherAnchorNorAxis)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Rigidbody* other = physics.NewBody("Other", Vector3f(0, 1, 0));
    Halvo::FixedJoint* joint = Weld(*body, other);
    ExpectStoredFields(*joint, {{"m_GameObject", "PPtr<GameObject>", false}, {"m_ConnectedBody", "PPtr<Rigidbody>", true},
                                   {"m_BreakForce", "float", false}, {"m_BreakTorque", "float", false}});
    joint->SetAnchor(Vector3f(1, 2, 3));
    joint->SetAxis(Vector3f(0, 1, 0));
    joint->SetBreakForce(kInfinity);
    joint->SetBreakTorque(25);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*joint);

    Halvo::FixedJoint* loaded = static_cast<Halvo::FixedJoint*>(Object::Produce(ClassID(FixedJoint)));
    ReadObjectFromBytes(*loaded, bytes);
    EXPECT_EQ(loaded->GetConnectedBody(), PPtr<Rigidbody>(other));
    EXPECT_EQ(loaded->GetBreakForce(), kInfinity);
    EXPECT_EQ(loaded->GetBreakTorque(), 25.0f);
    EXPECT_EQ(loaded->GetAnchor(), Vector3f(0, 0, 0));
    EXPECT_EQ(loaded->GetAxis(), Vector3f(1, 0, 0));
    DestroyObject(loaded);
}

namespace
{
// Welds on Bullet over a floor.
class FixedJointSimulationTest : public testing::Test
{
protected:
    FixedJointSimulationTest() : physics(&CreateBulletSDK), time(0.02f)
    {
        Transform* floor = physics.NewTransform("Floor", Vector3f(0, -0.5f, 0));
        AddComponentTo<BoxCollider>(*floor)->SetSize(Vector3f(100, 1, 100));
    }

    // A unit box body at the position, turned by the rotation.
    Rigidbody* Box(const std::string& name, const Vector3f& position, const Quaternionf& rotation = Quaternionf::identity())
    {
        return physics.NewBoxBody(name, position, Vector3f(1, 1, 1), rotation);
    }

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            physics.Manager().FixedUpdate();
    }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
};
}

TEST_F(FixedJointSimulationTest, AWeldToTheWorldHoldsTheBodyInItsPoseAtCreation)
{
    const Quaternionf tilt = AxisAngleToQuaternion(Normalize(Vector3f(1, 0, 1)), 0.6f);
    Rigidbody* body = Box("Hanging", Vector3f(2, 3, 1), tilt);
    AddComponentTo<Halvo::FixedJoint>(*body->QueryComponent<Transform>());
    body->AddForce(Vector3f(0, 0, 50), 1);
    Step(100);
    Transform& transform = *body->QueryComponent<Transform>();
    ExpectNear(transform.GetPosition(), Vector3f(2, 3, 1), 0.02f);
    EXPECT_NEAR(std::fabs(Dot(transform.GetRotation(), tilt)), 1.0f, 1e-3f);
}

TEST_F(FixedJointSimulationTest, WeldedBodiesKeepTheirRelativePoseThroughAFallAndSeveralJointsShareOneBody)
{
    // A hub welded to two boxes beside it, the three dropped together onto the floor.
    Rigidbody* hub = Box("Hub", Vector3f(0, 3, 0), kQuarterTurnY);
    Rigidbody* left = Box("Left", Vector3f(-1.5f, 3.2f, 0));
    Rigidbody* right = Box("Right", Vector3f(1.5f, 2.8f, 0));
    Transform& hubTransform = *hub->QueryComponent<Transform>();
    Halvo::FixedJoint* toLeft = AddComponentTo<Halvo::FixedJoint>(hubTransform);
    toLeft->SetConnectedBody(left);
    Halvo::FixedJoint* toRight = AddComponentTo<Halvo::FixedJoint>(hubTransform);
    toRight->SetConnectedBody(right);
    EXPECT_EQ(hub->GetGameObject().CountDerivedComponents(ClassID(FixedJoint)), 2);
    Step(150);
    // On the floor, tilted as the three landed, each where the welds keep it.
    EXPECT_LT(hubTransform.GetPosition().y, 1.5f);
    for (Rigidbody* box : {left, right})
    {
        Transform& transform = *box->QueryComponent<Transform>();
        const Vector3f relative = hubTransform.InverseTransformPoint(transform.GetPosition());
        const Vector3f expected = Conjugate(kQuarterTurnY) * (box == left ? Vector3f(-1.5f, 0.2f, 0) : Vector3f(1.5f, -0.2f, 0));
        ExpectNear(relative, expected, 0.03f);
    }
}

TEST_F(FixedJointSimulationTest, ANewConnectedBodyIsHeldWhereItIsWhenTheJointIsRemade)
{
    Rigidbody* anchor = Box("Anchor", Vector3f(0, 5, 0));
    anchor->SetIsKinematic(true);
    Rigidbody* hanging = Box("Hanging", Vector3f(0, 3.5f, 0));
    Halvo::FixedJoint* joint = AddComponentTo<Halvo::FixedJoint>(*anchor->QueryComponent<Transform>());
    joint->SetConnectedBody(hanging);
    Step(20);
    ExpectNear(hanging->QueryComponent<Transform>()->GetPosition(), Vector3f(0, 3.5f, 0), 0.01f);
    // Let go: it falls. Taken again in mid-fall: held there.
    joint->SetConnectedBody(PPtr<Rigidbody>());
    Step(15);
    const Vector3f caught = hanging->QueryComponent<Transform>()->GetPosition();
    EXPECT_LT(caught.y, 3.2f);
    joint->SetConnectedBody(hanging);
    Step(30);
    ExpectNear(hanging->QueryComponent<Transform>()->GetPosition(), caught, 0.02f);
}

TEST_F(FixedJointSimulationTest, ABodyWeldedToAKinematicOneFollowsItsMovesAfterFallingAsleep)
{
    // A floating box welded to a kinematic handle: left alone it falls asleep; every move of the
    // handle by its Transform must wake it and drag it along.
    Rigidbody* handle = Box("Handle", Vector3f(0, 2, 0));
    handle->SetIsKinematic(true);
    Rigidbody* body = Box("Body", Vector3f(0, 2, 2));
    body->SetUseGravity(false);
    AddComponentTo<Halvo::FixedJoint>(*handle->QueryComponent<Transform>())->SetConnectedBody(body);
    Transform& handleTransform = *handle->QueryComponent<Transform>();
    Transform& bodyTransform = *body->QueryComponent<Transform>();
    for (const Vector3f& to : {Vector3f(3, 2, 0), Vector3f(3, 2, -3)})
    {
        Step(60);
        ASSERT_TRUE(body->IsSleeping());
        handleTransform.SetPosition(to);
        Step(60);
        ExpectNear(bodyTransform.GetPosition(), to + Vector3f(0, 0, 2), 0.02f);
    }
}
