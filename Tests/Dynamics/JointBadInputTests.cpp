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
