// The configurable joint on the recording back end: every setting into the kit's six-degree joint,
// what keeps the live kit joint and what makes a new one, and the frames in world-space mode.
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Returns a reference into the live kit joint's description, so it shows later changes. A test
// that needs an earlier state has to copy it.
const KitD6JointDesc& ConfiguredDescOf(const Halvo::ConfigurableJoint& joint) { return KitJointDescOf<KitD6JointDesc>(joint); }

void ExpectNearFrame(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    // Measures the length of the difference, so one tolerance covers the whole vector, and prints
    // the actual components, which a bare distance would hide.
    EXPECT_NEAR(Magnitude(actual - expected), 0.0f, tolerance) << actual.x << ", " << actual.y << ", " << actual.z;
}

class ConfigurableJointTest : public testing::Test
{
protected:
    ConfigurableJointTest() : physics(&RecordingKit::Create) {}

    // The body is turned before the joint is added, so the joint's first frames are already worked
    // out from the turned body.
    Halvo::ConfigurableJoint* Configured(const std::string& name, const Quaternionf& rotation = Quaternionf::identity())
    {
        Rigidbody* body = physics.NewBody(name, Vector3f(1, 2, 0));
        body->QueryComponent<Transform>()->SetRotation(rotation);
        return AddComponentTo<Halvo::ConfigurableJoint>(*body->QueryComponent<Transform>());
    }

    ScopedPhysics physics;
};
}

TEST_F(ConfigurableJointTest, ANewJointLeavesEverythingFreeAndEverySettingReachesTheKitByItsRule)
{
    // Neither attached to a GameObject nor reset, so what is read here are the values the object
    // has straight from its creation.
    Halvo::ConfigurableJoint* bare = static_cast<Halvo::ConfigurableJoint*>(Object::Produce(ClassID(ConfigurableJoint)));
    EXPECT_FALSE(bare->GetConfiguredInWorldSpace());
    // The motions are plain numbers on this side: 0 is locked, 1 limited and 2 free, as the
    // settings further down and their kit values show.
    EXPECT_EQ(bare->GetXMotion(), 2);
    DestroyObject(bare);

    Halvo::ConfigurableJoint* joint = Configured("Free");
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    {
        // The block ends the use of this reference before the GameObject is deactivated, which
        // takes away the kit joint the description belongs to.
        const KitD6JointDesc& desc = ConfiguredDescOf(*joint);
        for (KitD6Motion motion : {desc.xMotion, desc.yMotion, desc.zMotion, desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
            EXPECT_EQ(motion, kKitD6MotionFree);
        EXPECT_EQ(desc.projectionDistance, 0.1f);
        // The default angle of 5 degrees, in radians.
        EXPECT_EQ(desc.projectionAngle, 0.08726647f);
        EXPECT_EQ(desc.flags, 0u);
    }

    // With the kit joint gone, the setters below just store their values. The activation at the
    // end then has to carry all of them over in one creation.
    joint->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    joint->SetXMotion(0);
    joint->SetYMotion(1);
    joint->SetZMotion(2);
    joint->SetAngularXMotion(1);
    joint->SetAngularYMotion(0);
    joint->SetAngularZMotion(1);
    joint->SetLinearLimit(MakeSoftJointLimit(0.75f, 0.5f));
    // Low and high are given the wrong way round on purpose, and only the second has a
    // restitution, so the check can tell whether a limit is moved as a whole.
    joint->SetLowAngularXLimit(MakeSoftJointLimit(30.0f));
    joint->SetHighAngularXLimit(MakeSoftJointLimit(-30.0f, 0.25f));
    joint->SetAngularYLimit(MakeSoftJointLimit(10.0f));
    joint->SetAngularZLimit(MakeSoftJointLimit(20.0f));
    // Each drive gets a type and three consecutive numbers that no other drive uses, so a drive or
    // a field landing in the wrong place cannot go unnoticed.
    joint->SetXDrive(MakeJointDrive(1, 1, 2, 3));
    joint->SetYDrive(MakeJointDrive(2, 4, 5, 6));
    joint->SetZDrive(MakeJointDrive(3, 7, 8, 9));
    joint->SetAngularXDrive(MakeJointDrive(1, 10, 11, 12));
    joint->SetAngularYZDrive(MakeJointDrive(2, 13, 14, 15));
    joint->SetSlerpDrive(MakeJointDrive(3, 16, 17, 18));
    joint->SetProjectionMode(1);
    joint->SetProjectionDistance(0.5f);
    joint->SetTargetPosition(Vector3f(1, 2, 3));
    joint->SetTargetVelocity(Vector3f(4, 5, 6));
    joint->SetTargetAngularVelocity(Vector3f(7, 8, 9));
    // Has length 2, so normalising it would change it to (0, 0, 1, 0) and show in the last check.
    joint->SetTargetRotation(Quaternionf(0, 0, 2, 0));
    joint->GetGameObject().Activate();
    const KitD6JointDesc& desc = ConfiguredDescOf(*joint);
    EXPECT_EQ(desc.xMotion, kKitD6MotionLocked);
    EXPECT_EQ(desc.yMotion, kKitD6MotionLimited);
    EXPECT_EQ(desc.zMotion, kKitD6MotionFree);
    // The angular axes have other names in the kit: x is the twist, y the first swing and z the
    // second.
    EXPECT_EQ(desc.twistMotion, kKitD6MotionLimited);
    EXPECT_EQ(desc.swing1Motion, kKitD6MotionLocked);
    EXPECT_EQ(desc.swing2Motion, kKitD6MotionLimited);
    // The linear limit is a distance; the angles come in radians, the twist in order.
    EXPECT_EQ(desc.linearLimit.value, 0.75f);
    EXPECT_EQ(desc.linearLimit.restitution, 0.5f);
    // The -30 set as the high limit arrives as the low one and brings its restitution of 0.25
    // along, while the 30 becomes the high limit.
    EXPECT_EQ(desc.twistLimit.low.value, JointDegreesToRadians(-30.0f));
    EXPECT_EQ(desc.twistLimit.low.restitution, 0.25f);
    EXPECT_EQ(desc.twistLimit.high.value, JointDegreesToRadians(30.0f));
    // The limit is handed over even though this motion is locked, so it does not depend on the
    // motion being limited.
    EXPECT_EQ(desc.swing1Limit.value, JointDegreesToRadians(10.0f));
    EXPECT_EQ(desc.swing2Limit.value, JointDegreesToRadians(20.0f));
    const struct
    {
        const KitJointDriveDesc* drive;
        uint32_t type;
        // The spring. Damping and force limit are checked as one and two more, so the z drive,
        // with 7 here, must have 7, 8 and 9.
        float first;
    } drives[] = {{&desc.xDrive, 1, 1}, {&desc.yDrive, 2, 4}, {&desc.zDrive, 3, 7}, {&desc.twistDrive, 1, 10}, {&desc.swingDrive, 2, 13},
        {&desc.slerpDrive, 3, 16}};
    for (const auto& d : drives)
    {
        EXPECT_EQ(d.drive->driveType, d.type);
        EXPECT_EQ(d.drive->spring, d.first);
        EXPECT_EQ(d.drive->damping, d.first + 1);
        EXPECT_EQ(d.drive->forceLimit, d.first + 2);
    }
    EXPECT_EQ(desc.projectionMode, 1);
    EXPECT_EQ(desc.projectionDistance, 0.5f);
    EXPECT_EQ(desc.drivePosition, Vector3f(1, 2, 3));
    EXPECT_EQ(desc.driveLinearVelocity, Vector3f(4, 5, 6));
    EXPECT_EQ(desc.driveAngularVelocity, Vector3f(7, 8, 9));
    // Passed exactly as set: not normalised.
    EXPECT_EQ(desc.driveOrientation, Quaternionf(0, 0, 2, 0));
}

TEST_F(ConfigurableJointTest, MotionLimitAndDriveChangesKeepTheKitJointAndItsFrames)
{
    Halvo::ConfigurableJoint* joint = Configured("Slider", AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.4f));
    KitJoint* live = joint->GetKitJoint();
    ASSERT_NE(live, nullptr);
    // A copy, not a reference: the changes below write to the live description, and a reference
    // would compare it with itself.
    const KitD6JointDesc before = ConfiguredDescOf(*joint);
    // The body moves before the changes: frames set up afresh would differ.
    joint->QueryComponent<Transform>()->SetPosition(Vector3f(5, 5, 5));
    RecordingKit::Calls().clear();
    // Each change is a call of its own on the live joint, so every setter pushes its value to the
    // kit separately and any of them could wrongly cause a rebuild.
    const std::function<void()> changes[] = {
        [&] { joint->SetYMotion(0); },
        [&] { joint->SetAngularZMotion(1); },
        [&] { joint->SetAngularZLimit(MakeSoftJointLimit(45.0f)); },
        [&] { joint->SetXDrive(MakeJointDrive(1, 20, 2, 100)); },
        [&] { joint->SetSlerpDrive(MakeJointDrive(1, 20, 2, 100)); },
        [&] { joint->SetRotationDriveMode(1); },
        [&] { joint->SetProjectionAngle(10.0f); },
        [&] { joint->SetTargetPosition(Vector3f(0.5f, 0, 0)); },
    };
    for (const auto& change : changes)
        change();
    // The pointer alone would not settle it, as a new joint could be placed at the same address.
    // The empty list of creations rules that out.
    EXPECT_EQ(joint->GetKitJoint(), live);
    EXPECT_TRUE(RecordingKit::CallsStartingWith("createJoint").empty());
    const KitD6JointDesc& after = ConfiguredDescOf(*joint);
    // Both ends of the joint, compared exactly. The body has moved to (5, 5, 5) meanwhile, so an
    // anchor worked out afresh would not match the old one.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(after.localAnchor[i], before.localAnchor[i]);
        EXPECT_EQ(after.localAxis[i], before.localAxis[i]);
        EXPECT_EQ(after.localNormal[i], before.localNormal[i]);
        EXPECT_EQ(after.actors[i], before.actors[i]);
    }
    EXPECT_EQ(after.yMotion, kKitD6MotionLocked);
    EXPECT_EQ(after.swing2Limit.value, JointDegreesToRadians(45.0f));
    // The rotation drive mode has no field of its own in the kit: mode 1 appears as the slerp
    // flag.
    EXPECT_EQ(after.flags, uint32_t(kKitD6SlerpDrive));
    EXPECT_EQ(after.projectionAngle, JointDegreesToRadians(10.0f));
    EXPECT_EQ(after.drivePosition, Vector3f(0.5f, 0, 0));
}

TEST_F(ConfigurableJointTest, AMotionTheKitDoesNotKnowMakesNoKitJointAndALiveOneKeepsItsOwn)
{
    // One past the last known motion, one below the first, and one far outside.
    for (int motion : {3, -1, 7000})
    {
        SCOPED_TRACE(motion);
        Halvo::ConfigurableJoint* joint = Configured("Unknown motion");
        KitJoint* live = joint->GetKitJoint();
        ASSERT_NE(live, nullptr);
        LogCapture log;
        joint->SetAngularYMotion(motion);
        EXPECT_EQ(joint->GetKitJoint(), live);
        // The kit joint still has the free motion it started with, so the unknown number was
        // turned down before anything was written.
        EXPECT_EQ(ConfiguredDescOf(*joint).swing1Motion, kKitD6MotionFree);
        EXPECT_EQ(log.CountContaining("The ConfigurableJoint of 'Unknown motion' keeps its physics joint's settings: unknown joint motion"), 1);
        EXPECT_EQ(log.Count(), 1u);
        // With a live kit joint the setter also keeps the old value on the component, so the
        // unknown number is forgotten. Without one, as below, it is stored and causes trouble only
        // at the next creation.
        EXPECT_EQ(joint->GetAngularYMotion(), 2);
        // Stored while the joint has no kit joint, it makes none at the next creation.
        joint->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        joint->SetAngularYMotion(motion);
        log.Clear();
        joint->GetGameObject().Activate();
        EXPECT_EQ(joint->GetKitJoint(), nullptr);
        EXPECT_EQ(log.CountContaining("The ConfigurableJoint of 'Unknown motion' gets no physics joint: unknown joint motion"), 1);
        // The failed creation does not repair the value: it stays as set until the caller changes
        // it.
        EXPECT_EQ(joint->GetAngularYMotion(), motion);
    }
}

TEST_F(ConfigurableJointTest, ARotationDriveModeOfOneWithALockedAngleMakesNoKitJoint)
{
    Halvo::ConfigurableJoint* joint = Configured("Refused");
    joint->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    // Locks one angle and asks for the slerp drive. Each value is known by itself; it is the pair
    // that the kit joint cannot have, so this shows up at creation and not in a setter.
    joint->SetAngularXMotion(0);
    joint->SetRotationDriveMode(1);
    LogCapture log;
    joint->GetGameObject().Activate();
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(log.CountContaining("The ConfigurableJoint of 'Refused' gets no physics joint: a slerp drive needs every angular motion unlocked"), 1);
    // A live joint keeps what it had, with a line, until the angle is unlocked; the mode is kept.
    joint->SetRotationDriveMode(0);
    // Setting the connected body, here to none, is what makes the kit joint after the failed
    // activation. The mode is back at 0, so the settings agree this time.
    joint->SetConnectedBody(PPtr<Rigidbody>());
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    log.Clear();
    joint->SetRotationDriveMode(1);
    EXPECT_EQ(ConfiguredDescOf(*joint).flags, 0u);
    // Unlike an unknown motion, this value is kept on the component although the kit goes without
    // it, as a later change may make it valid.
    EXPECT_EQ(joint->GetRotationDriveMode(), 1);
    EXPECT_EQ(log.CountContaining("The ConfigurableJoint of 'Refused' goes on with its last valid settings until the values set agree: "
                                  "a slerp drive needs every angular motion unlocked"),
        1);
    EXPECT_EQ(log.Count(), 1u);
    // Limited is enough to count as unlocked. Changing the angle also brings in the waiting mode,
    // so the flag appears without the mode being set again, and no further line is logged.
    joint->SetAngularXMotion(1);
    EXPECT_EQ(ConfiguredDescOf(*joint).flags, uint32_t(kKitD6SlerpDrive));
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ConfigurableJointTest, TheWorldSpaceSwitchAlwaysMakesANewKitJointWithEachFrameOnItsOwnActor)
{
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f);
    Halvo::ConfigurableJoint* joint = Configured("World", turn);
    Rigidbody* other = physics.NewBody("Other", Vector3f(-3, 2, 0));
    // The two bodies differ in place and in turn, so a frame attached to the wrong actor cannot
    // pass by coincidence.
    other->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.5f));
    joint->SetConnectedBody(other);
    Transform& own = *joint->QueryComponent<Transform>();
    Transform& connected = *other->QueryComponent<Transform>();
    Rigidbody* body = joint->QueryComponent<Rigidbody>();

    // In world space the axes are world directions and the own body is the kit's actor 1, its
    // frame with it.
    RecordingKit::Calls().clear();
    joint->SetConfiguredInWorldSpace(true);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(RecordingKit::CallsStartingWith("createJoint").size(), 1u);
    // Reads the description anew at each call, as the kit joint may have been replaced in between.
    // The expected frames come from the Transforms: the same world axis and anchor, seen from each
    // actor.
    auto expectFramesWithActors = [&](const Vector3f& worldAxis, const Vector3f& worldAnchor) {
        const KitD6JointDesc& desc = ConfiguredDescOf(*joint);
        EXPECT_EQ(desc.actors[1], body->GetActor());
        EXPECT_EQ(desc.actors[0], other->GetActor());
        // With the own body turned a quarter about y, the world's x axis is (0, 0, 1) in its
        // space. For the other body, turned about x, it stays (1, 0, 0).
        ExpectNearFrame(desc.localAxis[1], own.InverseTransformDirection(worldAxis));
        ExpectNearFrame(desc.localAxis[0], connected.InverseTransformDirection(worldAxis));
        ExpectNearFrame(desc.localAnchor[1], GlobalToLocalUnscaledSpace(own, worldAnchor));
        ExpectNearFrame(desc.localAnchor[0], GlobalToLocalUnscaledSpace(connected, worldAnchor));
    };
    // In this mode the axis is a world direction, but the anchor is still a point in the own
    // body's space and has to be carried into the world first.
    expectFramesWithActors(Vector3f(1, 0, 0), own.TransformPoint(joint->GetAnchor()));

    // Refreshing a part of the frames, and rebuilding with the same actors, keep each frame with
    // its actor.
    joint->SetAxis(Vector3f(0, 0, 1));
    expectFramesWithActors(Vector3f(0, 0, 1), own.TransformPoint(joint->GetAnchor()));
    joint->SetAnchor(Vector3f(0, 0.5f, 0));
    const Vector3f anchor = own.TransformPoint(Vector3f(0, 0.5f, 0));
    expectFramesWithActors(Vector3f(0, 0, 1), anchor);
    KitJoint* live = joint->GetKitJoint();
    RecordingKit::Calls().clear();
    // Setting the same body again goes through the rebuilding route but finds the same two actors,
    // so the kit joint stays and its frames are set up again. They must not change ends in doing
    // so.
    joint->SetConnectedBody(other);
    EXPECT_EQ(joint->GetKitJoint(), live);
    EXPECT_TRUE(RecordingKit::CallsStartingWith("createJoint").empty());
    expectFramesWithActors(Vector3f(0, 0, 1), anchor);
    joint->SetSecondaryAxis(Vector3f(1, 0, 0));
    expectFramesWithActors(Vector3f(0, 0, 1), anchor);
    // The secondary axis is a world direction as well, and lands in the normal of the own body's
    // frame, at index 1.
    ExpectNearFrame(ConfiguredDescOf(*joint).localNormal[1], own.InverseTransformDirection(Vector3f(1, 0, 0)));

    // Back in the body's space: the own body first again, the axis turned with the body.
    joint->SetConfiguredInWorldSpace(false);
    EXPECT_EQ(ConfiguredDescOf(*joint).actors[0], body->GetActor());
    // The axis set earlier is now taken as given in the body's own space, so it arrives unchanged,
    // at index 0.
    ExpectNearFrame(ConfiguredDescOf(*joint).localAxis[0], Vector3f(0, 0, 1));

    // Even an inactive joint gets its new kit joint.
    joint->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    // The switch does not ask whether the GameObject is active, so a kit joint exists afterwards
    // where the deactivation had just removed it.
    joint->SetConfiguredInWorldSpace(true);
    EXPECT_NE(joint->GetKitJoint(), nullptr);
    RecordingKit::Calls().clear();
    joint->SetConfiguredInWorldSpace(true);
    EXPECT_EQ(RecordingKit::CallsStartingWith("createJoint").size(), 1u) << "the same value still makes a new kit joint";
}
