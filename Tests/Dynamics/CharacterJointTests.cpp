// The character joint on the recording back end: its six-degree kit joint, limits in order and in
// range, its drive's values and its target rotation.
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
const KitD6JointDesc& LimbDescOf(const Halvo::CharacterJoint& joint) { return KitJointDescOf<KitD6JointDesc>(joint); }

void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

class CharacterJointTest : public testing::Test
{
protected:
    CharacterJointTest() : physics(&RecordingKit::Create) {}

    Halvo::CharacterJoint* Limb(const std::string& name, const Quaternionf& rotation = Quaternionf::identity())
    {
        Rigidbody* body = physics.NewBody(name, Vector3f(0, 1, 0));
        body->QueryComponent<Transform>()->SetRotation(rotation);
        return AddComponentTo<Halvo::CharacterJoint>(*body->QueryComponent<Transform>());
    }

    ScopedPhysics physics;
};
}

TEST_F(CharacterJointTest, ANewJointLimitsTwistAndSwingsWithItsDriveValuesAndNoTargetSpeed)
{
    // Made by the factory alone, the drive and the target speed already have their values.
    Halvo::CharacterJoint* bare = static_cast<Halvo::CharacterJoint*>(Object::Produce(ClassID(CharacterJoint)));
    EXPECT_EQ(bare->GetRotationDrive().mode, 0);
    EXPECT_EQ(bare->GetRotationDrive().positionSpring, 50.0f);
    EXPECT_EQ(bare->GetRotationDrive().positionDamper, 5.0f);
    EXPECT_EQ(bare->GetRotationDrive().maximumForce, 20.0f);
    EXPECT_EQ(bare->GetTargetAngularVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(bare->GetSwingAxis(), Vector3f(0, 1, 0));
    DestroyObject(bare);

    Halvo::CharacterJoint* limb = Limb("Arm");
    ASSERT_NE(limb->GetKitJoint(), nullptr);
    EXPECT_EQ(limb->GetLowTwistLimit().limit, -20.0f);
    EXPECT_EQ(limb->GetHighTwistLimit().limit, 70.0f);
    EXPECT_EQ(limb->GetSwing1Limit().limit, 40.0f);
    EXPECT_EQ(limb->GetSwing2Limit().limit, 0.0f);
    const KitD6JointDesc& desc = LimbDescOf(*limb);
    EXPECT_EQ(desc.type, kKitJointD6);
    for (KitD6Motion motion : {desc.xMotion, desc.yMotion, desc.zMotion})
        EXPECT_EQ(motion, kKitD6MotionLocked);
    for (KitD6Motion motion : {desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
        EXPECT_EQ(motion, kKitD6MotionLimited);
    EXPECT_EQ(desc.flags, uint32_t(kKitD6SlerpDrive));
    EXPECT_EQ(desc.twistLimit.low.value, JointDegreesToRadians(-20.0f));
    EXPECT_EQ(desc.twistLimit.high.value, JointDegreesToRadians(70.0f));
    EXPECT_EQ(desc.swing1Limit.value, JointDegreesToRadians(40.0f));
    EXPECT_EQ(desc.swing2Limit.value, 0.0f);
    // The drives' strength reaches the kit; their type stays off.
    for (const KitJointDriveDesc* drive : {&desc.swingDrive, &desc.twistDrive, &desc.slerpDrive})
    {
        EXPECT_EQ(drive->driveType, 0u);
        EXPECT_EQ(drive->spring, 50.0f);
        EXPECT_EQ(drive->damping, 5.0f);
        EXPECT_EQ(drive->forceLimit, 20.0f);
    }
    EXPECT_EQ(desc.driveAngularVelocity, Vector3f(0, 0, 0));
}

TEST_F(CharacterJointTest, TwistLimitsComeToTheKitInOrderAndLiveChangesKeepTheKitJoint)
{
    Halvo::CharacterJoint* limb = Limb("Leg");
    KitJoint* live = limb->GetKitJoint();
    ASSERT_NE(live, nullptr);
    RecordingKit::Calls().clear();
    limb->SetLowTwistLimit(MakeSoftJointLimit(50.0f, 0.5f, 3.0f, 0.25f));
    limb->SetHighTwistLimit(MakeSoftJointLimit(-10.0f));
    limb->SetSwing1Limit(MakeSoftJointLimit(30.0f, 0.1f));
    limb->SetSwing2Limit(MakeSoftJointLimit(15.0f));
    JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 7.0f;
    drive.positionDamper = 1.0f;
    drive.maximumForce = 9.0f;
    limb->SetRotationDrive(drive);
    limb->SetTargetAngularVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(limb->GetKitJoint(), live);
    EXPECT_TRUE(RecordingKit::CallsStartingWith("createJoint").empty());
    const KitD6JointDesc& desc = LimbDescOf(*limb);
    EXPECT_EQ(desc.twistLimit.low.value, JointDegreesToRadians(-10.0f));
    EXPECT_EQ(desc.twistLimit.high.value, JointDegreesToRadians(50.0f));
    EXPECT_EQ(desc.twistLimit.high.restitution, 0.5f);
    EXPECT_EQ(desc.twistLimit.high.spring, 3.0f);
    EXPECT_EQ(desc.twistLimit.high.damping, 0.25f);
    EXPECT_EQ(desc.swing1Limit.value, JointDegreesToRadians(30.0f));
    EXPECT_EQ(desc.swing1Limit.restitution, 0.1f);
    EXPECT_EQ(desc.swing2Limit.value, JointDegreesToRadians(15.0f));
    EXPECT_EQ(desc.slerpDrive.spring, 7.0f);
    EXPECT_EQ(desc.slerpDrive.driveType, 0u);
    EXPECT_EQ(desc.driveAngularVelocity, Vector3f(1, 2, 3));
    EXPECT_EQ(limb->GetLowTwistLimit().limit, 50.0f);
    EXPECT_EQ(limb->GetRotationDrive().mode, 3);

    // A swing limit past the kit's range is kept, while the kit joint goes on with its old one
    // and a line names the joint and says why, once; the kit joint takes the stored limits when a
    // later set brings them back within range.
    LogCapture log;
    limb->SetSwing1Limit(MakeSoftJointLimit(200.0f));
    EXPECT_EQ(limb->GetSwing1Limit().limit, 200.0f);
    EXPECT_EQ(limb->GetKitJoint(), live);
    EXPECT_EQ(LimbDescOf(*limb).swing1Limit.value, JointDegreesToRadians(30.0f));
    EXPECT_EQ(log.CountContaining("The CharacterJoint of 'Leg' goes on with its last valid settings until the values set agree: "
                                  "a swing limit must lie between 0 and pi"),
        1);
    limb->SetSwing2Limit(MakeSoftJointLimit(20.0f));
    EXPECT_EQ(LimbDescOf(*limb).swing2Limit.value, JointDegreesToRadians(15.0f));
    EXPECT_EQ(log.Count(), 1u);
    limb->SetSwing1Limit(MakeSoftJointLimit(60.0f));
    EXPECT_EQ(LimbDescOf(*limb).swing1Limit.value, JointDegreesToRadians(60.0f));
    EXPECT_EQ(LimbDescOf(*limb).swing2Limit.value, JointDegreesToRadians(20.0f));
    EXPECT_EQ(limb->GetKitJoint(), live);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(CharacterJointTest, LoadedLimitsAreClampedIntoTheirRanges)
{
    // Stored out of range while the joint has no kit joint, which would refuse them.
    Halvo::CharacterJoint* stored = Limb("Stored");
    stored->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    stored->SetLowTwistLimit(MakeSoftJointLimit(-300.0f));
    stored->SetHighTwistLimit(MakeSoftJointLimit(200.0f));
    stored->SetSwing1Limit(MakeSoftJointLimit(-5.0f));
    stored->SetSwing2Limit(MakeSoftJointLimit(190.0f));
    const std::vector<UInt8> bytes = WriteObjectToBytes(*stored);
    Halvo::CharacterJoint* loaded = Limb("Loaded");
    Halvo::GameObject* home = loaded->GetGameObjectPtr();
    ReadObjectFromBytes(*loaded, bytes);
    loaded->SetGameObject(home);
    LogCapture log;
    loaded->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(loaded->GetLowTwistLimit().limit, -180.0f);
    EXPECT_EQ(loaded->GetHighTwistLimit().limit, 180.0f);
    EXPECT_EQ(loaded->GetSwing1Limit().limit, 0.0f);
    EXPECT_EQ(loaded->GetSwing2Limit().limit, 180.0f);
    // In range, the kit takes them.
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_NE(loaded->GetKitJoint(), nullptr);
    EXPECT_EQ(LimbDescOf(*loaded).twistLimit.low.value, JointDegreesToRadians(-180.0f));
}

TEST_F(CharacterJointTest, TheTargetRotationIsKeptOnlyWithAKitJointAndEveryNewOneTakesTheBodysRotation)
{
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f);
    Halvo::CharacterJoint* limb = Limb("Hand", turn);
    ASSERT_NE(limb->GetKitJoint(), nullptr);
    // Made while the body stood turned: that turn is the target.
    ExpectSameRotation(limb->GetTargetRotation(), turn);

    // Set on the live joint: kept normalised, and the kit drives towards it in the joint's frame.
    // The joint's axes are the body's own x and y, so its frame turns with the body: C is the
    // world-to-joint turn against the body's rotation, here the body's turn taken back twice.
    const Quaternionf target = AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), 0.7f);
    RecordingKit::Calls().clear();
    limb->SetTargetRotation(target * 3.0f);
    ExpectSameRotation(limb->GetTargetRotation(), target);
    EXPECT_NEAR(Magnitude(limb->GetTargetRotation()), 1.0f, 1e-6f);
    const Quaternionf c = Conjugate(turn) * Conjugate(turn);
    ExpectSameRotation(LimbDescOf(*limb).driveOrientation, c * Conjugate(target) * Conjugate(c));
    EXPECT_EQ(RecordingKit::CallsStartingWith("driveTargets").size(), 1u);

    // Without a kit joint a new target is not kept.
    limb->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    limb->SetTargetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.0f));
    ExpectSameRotation(limb->GetTargetRotation(), target);
    // Every new kit joint puts the body's rotation of the moment in its place.
    const Quaternionf later = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.3f);
    limb->QueryComponent<Transform>()->SetRotation(later);
    limb->GetGameObject().Activate();
    ExpectSameRotation(limb->GetTargetRotation(), later);
    Rigidbody* other = physics.NewBody("Other", Vector3f(3, 0, 0));
    limb->QueryComponent<Transform>()->SetRotation(turn);
    limb->SetConnectedBody(other);
    ExpectSameRotation(limb->GetTargetRotation(), turn);
}

TEST_F(CharacterJointTest, TheSwingAxisIsTheFramesNormalMadePerpendicularToTheTwistAxis)
{
    Halvo::CharacterJoint* limb = Limb("Shoulder");
    KitJoint* live = limb->GetKitJoint();
    limb->SetAxis(Vector3f(0, 0, 2));
    limb->SetSwingAxis(Vector3f(1, 0, 1));
    EXPECT_EQ(limb->GetKitJoint(), live);
    const KitD6JointDesc& desc = LimbDescOf(*limb);
    EXPECT_NEAR(Magnitude(desc.localAxis[0] - Vector3f(0, 0, 1)), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(desc.localNormal[0] - Vector3f(1, 0, 0)), 0.0f, 1e-6f);
    EXPECT_EQ(limb->GetSwingAxis(), Vector3f(1, 0, 1));
}
