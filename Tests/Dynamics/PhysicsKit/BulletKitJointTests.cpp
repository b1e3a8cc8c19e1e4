// Revolute, distance and six-degree joints on the Bullet back end: motors, springs, limits and
// drives move the bodies as the kit says, with stated tolerances; the same scene moves the same
// way twice.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const Vector3f kJointBoxHalf(0.5f, 0.5f, 0.5f);

// Bodies jointed to the world or to each other, in a world with gravity and no floor.
class BulletJointTest : public testing::Test
{
protected:
    BulletJointTest() : world(&CreateBulletSDK) {}

    KitActor* Body(const Vector3f& position, float mass = 1.0f)
    {
        return world.AddBody(BoxShape(kJointBoxHalf), position, mass);
    }

    // A descriptor whose frames both have the axis and the normal, anchored at a world point
    // that the bodies' frames are computed from as they stand.
    template <class Desc>
    static Desc Framed(KitActor* actor0, KitActor* actor1, const Vector3f& anchor, const Vector3f& axis, const Vector3f& normal)
    {
        Desc desc;
        KitActor* actors[2] = {actor0, actor1};
        for (int i = 0; i < 2; ++i)
        {
            desc.actors[i] = actors[i];
            const KitPose pose = actors[i] != nullptr ? actors[i]->GetGlobalPose() : KitPose();
            desc.localAnchor[i] = pose.InverseTransform(anchor);
            desc.localAxis[i] = Conjugate(pose.rotation) * axis;
            desc.localNormal[i] = Conjugate(pose.rotation) * normal;
        }
        return desc;
    }

    // A hinge about world y through the body's centre, so that gravity turns nothing.
    KitJoint* Turntable(KitActor* body, uint32_t flags)
    {
        KitRevoluteJointDesc desc = Framed<KitRevoluteJointDesc>(body, nullptr, body->GetGlobalPosition(), Vector3f(0, 1, 0), Vector3f(1, 0, 0));
        desc.flags = flags;
        return world.scene->CreateJoint(desc);
    }

    KitWorld world;
};

// The body's turn about world y, from its x axis.
float TurnAboutY(const KitActor& body)
{
    const Vector3f x = body.GetGlobalOrientationQuat() * Vector3f(1, 0, 0);
    return std::atan2(-x.z, x.x);
}
}

TEST_F(BulletJointTest, AHingeMotorTurnsItsBodyAtTheTargetSpeedAndItsAngleFollows)
{
    KitActor* body = Body(Vector3f(0, 5, 0));
    KitJoint* hinge = Turntable(body, kKitRevoluteMotorEnabled);
    ASSERT_NE(hinge, nullptr);
    KitMotorDesc motor;
    motor.velTarget = 2.0f;
    motor.maxForce = 50.0f;
    ASSERT_TRUE(hinge->SetMotor(motor));
    world.Step(50);
    // Within 2 % of the target, turning the body about +y as the right-hand rule has it, the
    // hinge held where it is.
    EXPECT_NEAR(hinge->GetVelocity(), 2.0f, 0.04f);
    EXPECT_NEAR(body->GetAngularVelocity().y, 2.0f, 0.04f);
    EXPECT_NEAR(Magnitude(body->GetGlobalPosition() - Vector3f(0, 5, 0)), 0.0f, 0.01f);
    const float angle = hinge->GetAngle();
    EXPECT_NEAR(angle, TurnAboutY(*body), 1e-3f);
    world.Step(5);
    EXPECT_NEAR(hinge->GetAngle() - angle, 2.0f * 5 * 0.02f, 0.01f);

    // Backwards at a tenth of the force: it takes longer, but gets there.
    motor.velTarget = -1.0f;
    motor.maxForce = 5.0f;
    ASSERT_TRUE(hinge->SetMotor(motor));
    world.Step(100);
    EXPECT_NEAR(hinge->GetVelocity(), -1.0f, 0.02f);
}

TEST_F(BulletJointTest, AFreeSpinningMotorDrivesUpToItsSpeedButNeverBrakes)
{
    const struct
    {
        bool freeSpin;
        float expected;
    } cases[] = {{false, 2.0f}, {true, 6.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.freeSpin ? "free spin" : "braking");
        KitActor* body = Body(Vector3f(c.freeSpin ? 10.0f : 0.0f, 5, 0));
        KitJoint* hinge = Turntable(body, kKitRevoluteMotorEnabled);
        ASSERT_NE(hinge, nullptr);
        KitMotorDesc motor;
        motor.velTarget = 2.0f;
        motor.maxForce = 100.0f;
        motor.freeSpin = c.freeSpin;
        ASSERT_TRUE(hinge->SetMotor(motor));
        body->SetAngularVelocity(Vector3f(0, 6, 0));
        world.Step(30);
        EXPECT_NEAR(hinge->GetVelocity(), c.expected, 0.05f);
        // Slowed from outside below its speed, the free-spinning motor drives it back up.
        body->SetAngularVelocity(Vector3f(0, 0.5f, 0));
        world.Step(30);
        EXPECT_NEAR(hinge->GetVelocity(), 2.0f, 0.05f);
    }
}

TEST_F(BulletJointTest, AHingeSpringSettlesOnItsTargetAngleAndLimitsHoldAgainstGravity)
{
    KitActor* body = Body(Vector3f(0, 5, 0));
    KitJoint* hinge = Turntable(body, kKitRevoluteSpringEnabled);
    ASSERT_NE(hinge, nullptr);
    KitSpringDesc spring;
    spring.spring = 20.0f;
    spring.damper = 3.0f;
    spring.targetValue = 0.8f;
    ASSERT_TRUE(hinge->SetSpring(spring));
    world.Step(300);
    EXPECT_NEAR(hinge->GetAngle(), 0.8f, 0.01f);
    EXPECT_NEAR(hinge->GetVelocity(), 0.0f, 0.01f);

    // A pendulum about z, its body a unit to the side of the hinge: gravity swings it down, the
    // limits stop it at -0.4 radians, and the limit stays the lowest it reaches.
    KitActor* arm = Body(Vector3f(10, 5, 0));
    KitRevoluteJointDesc desc = Framed<KitRevoluteJointDesc>(arm, nullptr, Vector3f(9, 5, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0));
    desc.flags = kKitRevoluteLimitEnabled;
    desc.limit.low.value = -0.4f;
    desc.limit.high.value = 0.3f;
    KitJoint* pendulum = world.scene->CreateJoint(desc);
    ASSERT_NE(pendulum, nullptr);
    float lowest = 0.0f;
    for (int i = 0; i < 150; ++i)
    {
        world.Step();
        lowest = std::min(lowest, pendulum->GetAngle());
    }
    // The solver's few iterations let a loaded stop give a little.
    EXPECT_GT(lowest, -0.4f - 0.03f);
    EXPECT_NEAR(pendulum->GetAngle(), -0.4f, 0.03f);
    // Hung at the anchor: a unit away from it, turned down by the limit.
    EXPECT_NEAR(Magnitude(arm->GetGlobalPosition() - Vector3f(9, 5, 0)), 1.0f, 0.01f);
    EXPECT_NEAR(arm->GetGlobalPosition().y, 5.0f - std::sin(0.4f), 0.03f);
    // Without its limits it swings on down, past hanging straight.
    ASSERT_TRUE(pendulum->SetFlags(0));
    for (int i = 0; i < 50; ++i)
    {
        world.Step();
        lowest = std::min(lowest, pendulum->GetAngle());
    }
    EXPECT_LT(lowest, -1.6f);
}

TEST_F(BulletJointTest, ADistanceJointKeepsItsAnchorsWithinTheBandAndItsSpringPullsTowardsItsTarget)
{
    // A weight hanging from a point of the world 0.75 above its centre: it falls, and stays
    // within the band whatever its spring.
    const struct
    {
        const char* what;
        float spring, damper, target;
        float rest;
    } cases[] = {
        // Too weak to hold the weight: it rests at the band's far end.
        {"weak spring", 2.0f, 0.2f, 0.0f, 1.0f},
        // Strong enough: it rests where the spring carries the weight, inside the band.
        {"strong spring", 100.0f, 20.0f, 0.6f, 0.6f + 9.81f / 100.0f},
    };
    float x = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KitActor* weight = Body(Vector3f(x, 5, 0));
        KitDistanceJointDesc desc = Framed<KitDistanceJointDesc>(weight, nullptr, Vector3f(x, 5, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0));
        desc.localAnchor[1] = Vector3f(x, 5.75f, 0);
        desc.minDistance = 0.5f;
        desc.maxDistance = 1.0f;
        desc.spring.spring = c.spring;
        desc.spring.damper = c.damper;
        desc.spring.targetValue = c.target;
        desc.flags = kKitDistanceMaxEnabled | kKitDistanceMinEnabled | kKitDistanceSpringEnabled;
        ASSERT_NE(world.scene->CreateJoint(desc), nullptr);
        float nearest = 10.0f, farthest = 0.0f;
        for (int i = 0; i < 300; ++i)
        {
            world.Step();
            const float distance = Magnitude(weight->GetGlobalPosition() - Vector3f(x, 5.75f, 0));
            nearest = std::min(nearest, distance);
            farthest = std::max(farthest, distance);
        }
        EXPECT_GT(nearest, 0.5f - 0.02f);
        EXPECT_LT(farthest, 1.0f + 0.02f);
        EXPECT_NEAR(Magnitude(weight->GetGlobalPosition() - Vector3f(x, 5.75f, 0)), c.rest, 0.01f);
        x += 10.0f;
    }
}

TEST_F(BulletJointTest, ASixDegreePositionDriveSlidesItsBodyToTheTargetAndStopsThere)
{
    // On a rail along world x: every motion but x locked, no gravity on the body; the drive puts
    // actor 0 at the target in actor 1's frame.
    KitActor* block = Body(Vector3f(0, 5, 0));
    block->RaiseBodyFlag(kKitBodyDisableGravity);
    KitD6JointDesc desc = Framed<KitD6JointDesc>(block, nullptr, Vector3f(0, 5, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0));
    desc.yMotion = desc.zMotion = kKitD6MotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitD6MotionLocked;
    desc.xDrive.driveType = kKitD6DrivePosition;
    desc.xDrive.spring = 100.0f;
    desc.xDrive.damping = 20.0f;
    desc.drivePosition = Vector3f(1.5f, 0, 0);
    KitJoint* slide = world.scene->CreateJoint(desc);
    ASSERT_NE(slide, nullptr);
    world.Step(200);
    EXPECT_NEAR(block->GetGlobalPosition().x, 1.5f, 0.02f);
    EXPECT_NEAR(block->GetGlobalPosition().y, 5.0f, 0.01f);
    EXPECT_NEAR(Magnitude(block->GetLinearVelocity()), 0.0f, 0.01f);
    // A new target moves it on, backwards.
    ASSERT_TRUE(slide->SetDrivePosition(Vector3f(-0.5f, 0, 0)));
    world.Step(200);
    EXPECT_NEAR(block->GetGlobalPosition().x, -0.5f, 0.02f);

    // Driven by velocity instead: it slides on at the target speed.
    ASSERT_TRUE(slide->SaveToDesc(desc));
    desc.xDrive.driveType = kKitD6DriveVelocity;
    desc.xDrive.forceLimit = 50.0f;
    desc.driveLinearVelocity = Vector3f(0.75f, 0, 0);
    ASSERT_TRUE(slide->LoadFromDesc(desc));
    world.Step(50);
    EXPECT_NEAR(block->GetLinearVelocity().x, 0.75f, 0.01f);
}

TEST_F(BulletJointTest, ALimbOnSixDegreeLimitsHangsWithinThem)
{
    // An upper and a lower limb: the upper one hangs from the world by its top, the lower from the
    // upper's bottom; both start level, sticking out along x, and swing down under gravity. The
    // twist axis runs along the limb, the swing limits hold them short of hanging straight.
    const float swing = 0.6f;
    KitActor* upper = Body(Vector3f(0.5f, 5, 0));
    KitActor* lower = Body(Vector3f(1.5f, 5, 0));
    KitJoint* joints[2];
    for (int i = 0; i < 2; ++i)
    {
        KitActor* limb = i == 0 ? upper : lower;
        KitD6JointDesc desc = Framed<KitD6JointDesc>(limb, i == 0 ? nullptr : upper, Vector3f(float(i), 5, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0));
        desc.xMotion = desc.yMotion = desc.zMotion = kKitD6MotionLocked;
        desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitD6MotionLimited;
        desc.twistLimit.low.value = -0.2f;
        desc.twistLimit.high.value = 0.2f;
        desc.swing1Limit.value = swing;
        desc.swing2Limit.value = swing;
        joints[i] = world.scene->CreateJoint(desc);
        ASSERT_NE(joints[i], nullptr);
    }
    float steepest = 0.0f;
    for (int step = 0; step < 200; ++step)
    {
        world.Step();
        // The upper limb's drop below level, and the lower limb's against the upper.
        const Vector3f upperAxis = upper->GetGlobalOrientationQuat() * Vector3f(1, 0, 0);
        const Vector3f lowerAxis = lower->GetGlobalOrientationQuat() * Vector3f(1, 0, 0);
        steepest = std::max(steepest, std::acos(std::min(1.0f, Dot(upperAxis, Vector3f(1, 0, 0)))));
        steepest = std::max(steepest, std::acos(std::min(1.0f, Dot(lowerAxis, upperAxis))));
    }
    EXPECT_LT(steepest, swing + 0.05f);
    EXPECT_GT(steepest, swing - 0.05f) << "the limbs hang at their limits";
    // Still joined where they were made.
    EXPECT_NEAR(Magnitude(upper->GetGlobalPose().Transform(Vector3f(-0.5f, 0, 0)) - Vector3f(0, 5, 0)), 0.0f, 0.01f);
    EXPECT_NEAR(Magnitude(upper->GetGlobalPose().Transform(Vector3f(0.5f, 0, 0)) - lower->GetGlobalPose().Transform(Vector3f(-0.5f, 0, 0))),
        0.0f, 0.03f);
}

TEST_F(BulletJointTest, JointsBreakBeyondTheirForceWhicheverActorIsTheWorld)
{
    // A heavy body held up by a hinge and by a six-degree joint whose actor 0 is the world: each
    // carries the body's weight, above the break force.
    struct Breaks : KitUserNotify
    {
        bool OnJointBreak(float force, KitJoint&) override
        {
            forces.push_back(force);
            return false;
        }
        std::vector<float> forces;
    } breaks;
    world.scene->SetUserNotify(&breaks);
    KitActor* first = Body(Vector3f(0, 5, 0), 10.0f);
    KitRevoluteJointDesc hinge = Framed<KitRevoluteJointDesc>(first, nullptr, Vector3f(0, 5.5f, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0));
    hinge.maxForce = 50.0f;
    KitJoint* a = world.scene->CreateJoint(hinge);
    KitActor* second = Body(Vector3f(10, 5, 0), 10.0f);
    KitD6JointDesc socket = Framed<KitD6JointDesc>(nullptr, second, Vector3f(10, 5.5f, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0));
    socket.xMotion = socket.yMotion = socket.zMotion = kKitD6MotionLocked;
    socket.maxForce = 50.0f;
    KitJoint* b = world.scene->CreateJoint(socket);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    world.Step(3);
    EXPECT_EQ(a->GetState(), kKitJointBroken);
    EXPECT_EQ(b->GetState(), kKitJointBroken);
    ASSERT_EQ(breaks.forces.size(), 2u);
    for (float force : breaks.forces)
        EXPECT_GT(force, 50.0f);
    world.scene->SetUserNotify(nullptr);
}

// Forces that overflow once summed would leave a body without numbers after a step. It is
// stopped where it stands instead, the notify object hears of it, with the reason, at the one step
// it happens, and neither the body welded to it nor the one resting on it takes anything of it on.
TEST_F(BulletJointTest, ABodyLeftWithoutNumbersGoesBackStoppedAndNothingTakesItOn)
{
    struct Restored : KitUserNotify
    {
        bool OnJointBreak(float, KitJoint&) override { return false; }
        void OnActorRestored(KitActor& actor, KitRestoreReason reason) override
        {
            actors.push_back(&actor);
            reasons.push_back(reason);
        }
        std::vector<KitActor*> actors;
        std::vector<KitRestoreReason> reasons;
    } restored;
    world.scene->SetUserNotify(&restored);
    world.AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(20, 0.5f, 20));
    KitActor* broken = Body(Vector3f(0, 0.5f, 0));
    KitActor* resting = Body(Vector3f(0, 1.5f, 0));
    KitActor* welded = Body(Vector3f(1.2f, 0.5f, 0));
    KitD6JointDesc weld = Framed<KitD6JointDesc>(broken, welded, Vector3f(0.6f, 0.5f, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0));
    weld.xMotion = weld.yMotion = weld.zMotion = weld.twistMotion = weld.swing1Motion = weld.swing2Motion = kKitD6MotionLocked;
    ASSERT_NE(world.scene->CreateJoint(weld), nullptr);
    world.Step(10);
    const KitPose before = broken->GetGlobalPose();
    const float largest = std::numeric_limits<float>::max();
    broken->AddForce(Vector3f(largest, largest, 0));
    broken->AddForce(Vector3f(largest, largest, 0));
    world.Step();
    ASSERT_EQ(restored.actors, std::vector<KitActor*>{broken});
    EXPECT_EQ(restored.reasons, std::vector<KitRestoreReason>{kKitRestoreForcesNotFinite});
    // Stopped before the step, it rests on through it, far slower than a step of its forces.
    EXPECT_NEAR(Magnitude(broken->GetGlobalPose().position - before.position), 0.0f, 0.001f);
    EXPECT_NEAR(Magnitude(broken->GetLinearVelocity()), 0.0f, 0.05f);
    EXPECT_NEAR(Magnitude(broken->GetAngularVelocity()), 0.0f, 0.05f);
    world.Step(50);
    EXPECT_EQ(restored.actors.size(), 1u);
    for (KitActor* actor : {broken, resting, welded})
    {
        EXPECT_TRUE(IsFinite(actor->GetGlobalPosition()));
        EXPECT_TRUE(IsFinite(actor->GetGlobalOrientationQuat()));
        EXPECT_TRUE(IsFinite(actor->GetLinearVelocity()));
        EXPECT_TRUE(IsFinite(actor->GetAngularVelocity()));
    }
    // Where they were: the stack on the floor, the welded one beside it.
    EXPECT_NEAR(Magnitude(resting->GetGlobalPosition() - Vector3f(0, 1.5f, 0)), 0.0f, 0.05f);
    EXPECT_NEAR(Magnitude(welded->GetGlobalPosition() - Vector3f(1.2f, 0.5f, 0)), 0.0f, 0.05f);
    world.scene->SetUserNotify(nullptr);
}

TEST(BulletJointDeterminism, JointedBodiesMoveBitForBitTheSameInFreshWorlds)
{
    auto run = []() {
        KitWorld world(&CreateBulletSDK);
        KitActor* previous = nullptr;
        std::vector<KitActor*> links;
        // A chain of hinges with motors and limits, each link a unit to the side of the last.
        for (int i = 0; i < 6; ++i)
        {
            KitActor* link = world.AddBody(BoxShape(Vector3f(0.5f, 0.1f, 0.1f)), Vector3f(0.5f + i, 5, 0));
            KitRevoluteJointDesc desc;
            desc.actors[0] = link;
            desc.actors[1] = previous;
            desc.localAnchor[0] = Vector3f(-0.5f, 0, 0);
            desc.localAnchor[1] = previous != nullptr ? Vector3f(0.5f, 0, 0) : Vector3f(float(i), 5, 0);
            desc.localAxis[0] = desc.localAxis[1] = Vector3f(0, 0, 1);
            desc.localNormal[0] = desc.localNormal[1] = Vector3f(1, 0, 0);
            desc.flags = kKitRevoluteLimitEnabled | kKitRevoluteMotorEnabled;
            desc.limit.low.value = -0.5f;
            desc.limit.high.value = 0.5f;
            desc.motor.velTarget = 1.0f;
            desc.motor.maxForce = 2.0f;
            world.scene->CreateJoint(desc);
            links.push_back(link);
            previous = link;
        }
        world.Step(200);
        std::vector<float> poses;
        for (KitActor* link : links)
        {
            const KitPose pose = link->GetGlobalPose();
            poses.insert(poses.end(), {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x, pose.rotation.y, pose.rotation.z,
                                          pose.rotation.w});
        }
        return poses;
    };
    const std::vector<float> first = run();
    const std::vector<float> second = run();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}
