// What scripts set on joints, at values the physics cannot take as they are, on Bullet through the
// components: each is refused, and the joint keeps what it had, or is held as near as the physics
// can, and a line names the joint either way; the body goes on moving as the joint held it.
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{
const float kNoNumber = std::numeric_limits<float>::quiet_NaN();

class JointBadInputTest : public testing::Test
{
protected:
    JointBadInputTest() : physics(&CreateBulletSDK), time(0.02f) {}

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            physics.Manager().FixedUpdate();
    }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
};
}

// A body hangs from the world by a joint of each kind, its anchor 0.6 to its left, and settles;
// then one value is set. The line names the joint's class, its object and the reason, once, and
// the body still hangs from the same point, within 0.05.
TEST_F(JointBadInputTest, ValuesTheJointCannotTakeAreRefusedOrHeldAsNearAsItCanWithALine)
{
    enum Kind
    {
        kHinge,
        kSpring,
        kCharacter,
        kConfigurable,
    };
    const char* const classes[] = {"HingeJoint", "SpringJoint", "CharacterJoint", "ConfigurableJoint"};
    const struct
    {
        const char* what;
        Kind kind;
        std::function<void(Halvo::Joint&)> set;
        const char* line;
    } cases[] = {
        {"an anchor beyond reach", kHinge, [](Halvo::Joint& joint) { joint.SetAnchor(Vector3f(1e30f, 0, 0)); },
            "keeps its physics joint's settings: a joint's anchor lies beyond the kit's reach"},
        {"a break force that is no number", kHinge, [](Halvo::Joint& joint) { joint.SetBreakForce(kNoNumber); },
            "keeps its physics joint's settings: a joint's break force and torque must be above 0"},
        {"hinge limits beyond a half turn", kHinge,
            [](Halvo::Joint& joint) {
                JointLimits limits;
                limits.min = -200.0f;
                limits.max = 200.0f;
                static_cast<Halvo::HingeJoint&>(joint).SetLimits(limits);
                static_cast<Halvo::HingeJoint&>(joint).SetUseLimits(true);
            },
            "holds its limits at -180 and 180 degrees, not -200 and 200: its angle reads no farther than a half turn either way"},
        {"a motor speed that is no number", kHinge,
            [](Halvo::Joint& joint) {
                JointMotor motor;
                motor.targetVelocity = kNoNumber;
                motor.force = 10.0f;
                static_cast<Halvo::HingeJoint&>(joint).SetMotor(motor);
            },
            "keeps its physics joint's settings: a motor's target velocity is not finite"},
        {"a largest distance that is no number", kSpring, [](Halvo::Joint& joint) { static_cast<Halvo::SpringJoint&>(joint).SetMaxDistance(kNoNumber); },
            "keeps its physics joint's settings: a distance joint's distances must be finite and not negative"},
        {"a least distance beyond reach", kSpring, [](Halvo::Joint& joint) { static_cast<Halvo::SpringJoint&>(joint).SetMinDistance(1e30f); },
            "keeps its physics joint's settings: a distance joint's distances lie beyond the kit's reach"},
        {"a target spin that is no number", kCharacter,
            [](Halvo::Joint& joint) { static_cast<Halvo::CharacterJoint&>(joint).SetTargetAngularVelocity(Vector3f(kNoNumber, 0, 0)); },
            "keeps its physics joint's settings: the drive target is not finite"},
        {"a target place that is no number", kConfigurable,
            [](Halvo::Joint& joint) { static_cast<Halvo::ConfigurableJoint&>(joint).SetTargetPosition(Vector3f(0, kNoNumber, 0)); },
            "keeps its physics joint's settings: the drive target is not finite"},
        {"a target rotation that is no number", kConfigurable,
            [](Halvo::Joint& joint) { static_cast<Halvo::ConfigurableJoint&>(joint).SetTargetRotation(Quaternionf(kNoNumber, 0, 0, 1)); },
            "keeps its physics joint's settings: the drive target is not finite"},
        {"a limit that is no number", kConfigurable,
            [](Halvo::Joint& joint) {
                SoftJointLimit limit;
                limit.limit = kNoNumber;
                static_cast<Halvo::ConfigurableJoint&>(joint).SetAngularYLimit(limit);
            },
            "keeps its physics joint's settings: a joint limit is not finite or out of range"},
    };
    float z = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rigidbody* body = physics.NewBoxBody("Body", Vector3f(0.6f, 5, z));
        z += 3.0f;
        Transform& transform = *body->QueryComponent<Transform>();
        Halvo::Joint* joint = nullptr;
        switch (c.kind)
        {
            case kHinge: joint = AddComponentTo<Halvo::HingeJoint>(transform); break;
            case kSpring: joint = AddComponentTo<Halvo::SpringJoint>(transform); break;
            case kCharacter: joint = AddComponentTo<Halvo::CharacterJoint>(transform); break;
            case kConfigurable:
            {
                Halvo::ConfigurableJoint* configurable = AddComponentTo<Halvo::ConfigurableJoint>(transform);
                configurable->SetXMotion(0);
                configurable->SetYMotion(0);
                configurable->SetZMotion(0);
                joint = configurable;
                break;
            }
        }
        joint->SetAnchor(Vector3f(-0.6f, 0, 0));
        joint->SetAxis(Vector3f(0, 0, 1));
        Step(100);
        const Vector3f hook = transform.TransformPoint(Vector3f(-0.6f, 0, 0));
        LogCapture log;
        c.set(*joint);
        Step(50);
        EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
        EXPECT_EQ(log.CountContaining(std::string("The ") + classes[c.kind] + " of 'Body' " + c.line), 1) << testing::PrintToString(log.Messages());
        EXPECT_LT(Magnitude(transform.TransformPoint(Vector3f(-0.6f, 0, 0)) - hook), 0.05f);
    }
}

// A hinge's spring pulls towards its target angle; one beyond a half turn either way is the same
// angle as one within, which the spring pulls to, with a line naming the joint.
TEST_F(JointBadInputTest, AHingeSpringTargetBeyondAHalfTurnPullsToTheSameAngleWithin)
{
    float z = 0.0f;
    for (float target : {400.0f, -330.0f})
    {
        SCOPED_TRACE(target);
        Rigidbody* paddle = physics.NewBoxBody("Paddle", Vector3f(0, 5, z), Vector3f(2, 0.2f, 0.5f));
        z += 4.0f;
        paddle->SetUseGravity(false);
        Halvo::HingeJoint* hinge = AddComponentTo<Halvo::HingeJoint>(*paddle->QueryComponent<Transform>());
        hinge->SetAnchor(Vector3f(0, 0, 0));
        hinge->SetAxis(Vector3f(0, 1, 0));
        LogCapture log;
        JointSpring spring;
        spring.spring = 20.0f;
        spring.damper = 3.0f;
        spring.targetPosition = target;
        hinge->SetSpring(spring);
        hinge->SetUseSpring(true);
        Step(300);
        const float within = target > 0.0f ? target - 360.0f : target + 360.0f;
        EXPECT_NEAR(hinge->GetAngle(), within, 1.0f);
        EXPECT_EQ(log.CountContaining("The HingeJoint of 'Paddle' pulls its spring towards "), 1) << testing::PrintToString(log.Messages());
        EXPECT_EQ(log.CountContaining("the same angle as " + std::to_string(int(target))), 1);
    }
}

// A drive of position pulls its body no harder than its force limit, however far its target and
// however stiff its spring: a unit cube of 1 kg on a rail, driven by a spring of 1000 towards a
// place 100 along the rail with at most 5 N, speeds up by 5 units a second each second; turning
// on an axle towards a turn of 170 degrees with at most 0.5 N m, by 3 radians a second each second
// (its inertia about the axle is 1/6).
TEST_F(JointBadInputTest, APositionDrivePullsNoHarderThanItsForceLimit)
{
    for (bool turning : {false, true})
    {
        SCOPED_TRACE(turning ? "turning" : "sliding");
        Rigidbody* block = physics.NewBoxBody("Block", Vector3f(0, 5, turning ? 3.0f : 0.0f));
        block->SetUseGravity(false);
        block->SetDrag(0.0f);
        block->SetAngularDrag(0.0f);
        Halvo::ConfigurableJoint* joint = AddComponentTo<Halvo::ConfigurableJoint>(*block->QueryComponent<Transform>());
        joint->SetAxis(Vector3f(1, 0, 0));
        joint->SetXMotion(turning ? 0 : 2);
        joint->SetYMotion(0);
        joint->SetZMotion(0);
        joint->SetAngularXMotion(turning ? 2 : 0);
        joint->SetAngularYMotion(0);
        joint->SetAngularZMotion(0);
        JointDrive drive;
        drive.mode = 1;
        drive.positionSpring = 1000.0f;
        drive.maximumForce = turning ? 0.5f : 5.0f;
        if (turning)
        {
            joint->SetAngularXDrive(drive);
            joint->SetTargetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 170.0f / 180.0f * 3.14159265f));
        }
        else
        {
            joint->SetXDrive(drive);
            joint->SetTargetPosition(Vector3f(100, 0, 0));
        }
        for (int step = 1; step <= 2; ++step)
        {
            Step(25);
            const float speed = turning ? block->GetAngularVelocity().x : block->GetVelocity().x;
            EXPECT_NEAR(speed, (turning ? 3.0f : 5.0f) * 0.5f * float(step), turning ? 0.05f : 0.1f) << step;
        }
    }
}

// A bar of 1 kg (2 by 0.2 by 0.2) on a configurable joint to the world at its left end, free to
// turn about y alone, which its swing drive (spring 50, damper 5) has brought to rest at 60
// degrees; then one value of its drive, or its target, is set as a script might, and its target
// moved to -60 degrees. A value the kit cannot take is refused with one line naming the joint and
// the bar is driven as before; one it can take comes with no line and the bar goes where it
// drives it: to -60, or nowhere for a drive that cannot pull. Either way the bar comes to rest on
// its pivot, its numbers finite, having turned the short way.
namespace
{
std::string DriveText(const JointDrive& d)
{
    return testing::PrintToString(std::vector<float>{float(d.mode), d.positionSpring, d.positionDamper, d.maximumForce});
}
}

TEST_F(JointBadInputTest, EveryDriveValueDrivesTheBarAsItSaysOrIsRefusedWithALine)
{
    const float kInfinity = std::numeric_limits<float>::infinity();
    const float kDegrees = 180.0f / 3.14159265f;
    const Quaternionf kThere = AxisAngleToQuaternion(Vector3f(0, 1, 0), -60.0f / kDegrees);
    const char* const kBadDrive = "keeps its physics joint's settings: a joint drive is not finite or negative";
    const char* const kBadTarget = "keeps its physics joint's settings: the drive target is not finite";
    const struct
    {
        const char* what;
        std::function<void(JointDrive&)> drive;
        Quaternionf target;
        const char* line;
        float endsAt;
        // A spring without a damper swings on about its target for ever, never wider than it began.
        bool swings = false;
    } cases[] = {
        {"a spring that is no number", [=](JointDrive& d) { d.positionSpring = kNoNumber; }, kThere, kBadDrive, -60.0f},
        {"an endless spring", [=](JointDrive& d) { d.positionSpring = kInfinity; }, kThere, kBadDrive, -60.0f},
        {"a negative spring", [](JointDrive& d) { d.positionSpring = -50.0f; }, kThere, kBadDrive, -60.0f},
        {"a huge spring", [](JointDrive& d) { d.positionSpring = 1e30f; }, kThere, nullptr, -60.0f},
        {"no spring", [](JointDrive& d) { d.positionSpring = 0.0f; }, kThere, nullptr, 60.0f},
        {"a damper that is no number", [=](JointDrive& d) { d.positionDamper = kNoNumber; }, kThere, kBadDrive, -60.0f},
        {"an endless damper", [=](JointDrive& d) { d.positionDamper = kInfinity; }, kThere, kBadDrive, -60.0f},
        {"a negative damper", [](JointDrive& d) { d.positionDamper = -5.0f; }, kThere, kBadDrive, -60.0f},
        {"a huge damper", [](JointDrive& d) { d.positionDamper = 1e30f; }, kThere, nullptr, 60.0f},
        {"no damper", [](JointDrive& d) { d.positionDamper = 0.0f; }, kThere, nullptr, -60.0f, true},
        {"a force limit that is no number", [=](JointDrive& d) { d.maximumForce = kNoNumber; }, kThere, kBadDrive, -60.0f},
        {"a negative force limit", [](JointDrive& d) { d.maximumForce = -1.0f; }, kThere, kBadDrive, -60.0f},
        {"no force", [](JointDrive& d) { d.maximumForce = 0.0f; }, kThere, nullptr, 60.0f},
        {"an endless force limit", [=](JointDrive& d) { d.maximumForce = kInfinity; }, kThere, nullptr, -60.0f},
        {"a huge force limit", [](JointDrive& d) { d.maximumForce = 1e30f; }, kThere, nullptr, -60.0f},
        {"a small force limit", [](JointDrive& d) { d.maximumForce = 2.0f; }, kThere, nullptr, -60.0f},
        {"no drive", [](JointDrive& d) { d.mode = 0; }, kThere, nullptr, 60.0f},
        {"a drive of speed, towards none", [](JointDrive& d) { d.mode = 2; }, kThere, nullptr, 60.0f},
        {"a drive of place and speed", [](JointDrive& d) { d.mode = 3; }, kThere, nullptr, -60.0f},
        {"a target of no length", [](JointDrive&) {}, Quaternionf(0, 0, 0, 0), nullptr, 0.0f},
        {"a target that is no number", [](JointDrive&) {}, Quaternionf(0, kNoNumber, 0, 1), kBadTarget, 60.0f},
        {"an endless target", [=](JointDrive&) {}, Quaternionf(0, kInfinity, 0, 1), kBadTarget, 60.0f},
        {"a huge target", [](JointDrive&) {}, kThere * 1e30f, nullptr, -60.0f},
        {"a tiny target", [](JointDrive&) {}, kThere * 1e-30f, nullptr, -60.0f},
        {"a target below the smallest normal number", [](JointDrive&) {}, kThere * 1e-40f, nullptr, -60.0f},
        {"a target twice its length", [](JointDrive&) {}, kThere * 2.0f, nullptr, -60.0f},
        {"a target turned round whole", [](JointDrive&) {}, kThere * -1.0f, nullptr, -60.0f},
    };
    float z = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rigidbody* bar = physics.NewBoxBody("Bar", Vector3f(0, 5, z), Vector3f(2, 0.2f, 0.2f));
        z += 5.0f;
        bar->SetUseGravity(false);
        bar->SetMass(1.0f);
        bar->SetAngularDrag(0.0f);
        Transform& transform = *bar->QueryComponent<Transform>();
        Halvo::ConfigurableJoint* joint = AddComponentTo<Halvo::ConfigurableJoint>(transform);
        joint->SetAnchor(Vector3f(-1, 0, 0));
        joint->SetAxis(Vector3f(1, 0, 0));
        joint->SetXMotion(0);
        joint->SetYMotion(0);
        joint->SetZMotion(0);
        joint->SetAngularXMotion(0);
        joint->SetAngularZMotion(0);
        JointDrive drive;
        drive.mode = 1;
        drive.positionSpring = 50.0f;
        drive.positionDamper = 5.0f;
        drive.maximumForce = kInfinity;
        joint->SetAngularYZDrive(drive);
        joint->SetTargetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 60.0f / kDegrees));
        Step(250);
        const Vector3f pivot = transform.TransformPoint(Vector3f(-1, 0, 0));
        LogCapture log;
        const JointDrive kept = drive;
        const Quaternionf keptTarget = joint->GetTargetRotation();
        c.drive(drive);
        joint->SetAngularYZDrive(drive);
        joint->SetTargetRotation(c.target);
        // A refused value is not kept: the joint reads back what it drives by.
        if (c.line == kBadDrive)
        {
            EXPECT_EQ(DriveText(joint->GetAngularYZDrive()), DriveText(kept));
        }
        else if (c.line == kBadTarget)
        {
            EXPECT_EQ(joint->GetTargetRotation(), keptTarget);
        }
        // The turn about y, followed step by step from 60 degrees.
        float turned = 60.0f / kDegrees;
        float widest = 0.0f;
        for (int i = 0; i < 400; ++i)
        {
            const Quaternionf before = transform.GetRotation();
            Step(1);
            const Quaternionf now = transform.GetRotation();
            ASSERT_TRUE(IsFinite(now) && IsFinite(transform.GetPosition()));
            const Quaternionf step = Conjugate(before) * now;
            turned += 2.0f * std::atan2(step.y, std::fabs(step.w)) * (step.w < 0.0f ? -1.0f : 1.0f);
            widest = std::max(widest, std::fabs(turned * kDegrees - c.endsAt));
        }
        if (c.line != nullptr)
        {
            EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
            EXPECT_EQ(log.CountContaining(std::string("The ConfigurableJoint of 'Bar' ") + c.line), 1) << testing::PrintToString(log.Messages());
        }
        else
            EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
        EXPECT_LT(Magnitude(transform.TransformPoint(Vector3f(-1, 0, 0)) - pivot), 0.01f);
        if (c.swings)
        {
            EXPECT_LT(widest, std::fabs(c.endsAt - 60.0f) + 1.0f);
            continue;
        }
        const Quaternionf rotation = transform.GetRotation();
        const Quaternionf aim = AxisAngleToQuaternion(Vector3f(0, 1, 0), c.endsAt / kDegrees);
        EXPECT_LT(2.0f * std::acos(std::min(1.0f, std::fabs(Dot(rotation, aim)))) * kDegrees, 0.5f);
        EXPECT_LT(Magnitude(bar->GetAngularVelocity()), 0.01f);
        // The short way: it ends where it was driven, not a whole turn off.
        EXPECT_NEAR(turned * kDegrees, c.endsAt, 0.5f);
    }
}
