// Hinge, spring, character and configurable joints on Bullet, through their components and the
// physics manager's fixed step, with stated tolerances: motors reach their speed, springs their
// angle or band, limits hold, drives slide their body to its target; the same scene moves the
// same way twice.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const float kDegrees = 180.0f / 3.14159265f;

class JointSimulationTest : public testing::Test
{
protected:
    JointSimulationTest() : physics(&CreateBulletSDK), time(0.02f) {}

    // A box body of the size, with its collider, at the position.
    Rigidbody* Block(const std::string& name, const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1))
    {
        return physics.NewBoxBody(name, position, size);
    }

    template <class T>
    static T* Join(Rigidbody& body, const Vector3f& anchor, const Vector3f& axis, Rigidbody* connected = nullptr)
    {
        Transform& transform = *body.QueryComponent<Transform>();
        T* joint = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        joint->Reset();
        // Set up before it joins, so that its first kit joint is framed where the body stands.
        joint->SetAnchor(anchor);
        joint->SetAxis(axis);
        transform.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        transform.GetGameObject().AddComponent(joint);
        if (connected != nullptr)
            joint->SetConnectedBody(connected);
        transform.GetGameObject().Activate();
        return joint;
    }

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            physics.Manager().FixedUpdate();
    }

    // The game's finger at the position: a piece that cannot turn, without gravity, welded to a
    // kinematic handle there, as the piece's set-up makes them; the handle's Transform.
    Transform* PieceOnHandle(const Vector3f& position, Rigidbody*& piece)
    {
        piece = Block("Piece", position);
        piece->SetUseGravity(false);
        piece->SetFreezeRotation(true);
        Transform* handleTransform = physics.NewTransform("Handle", position);
        Rigidbody* handle = ScopedPhysics::AddBody(*handleTransform);
        handle->SetIsKinematic(true);
        handle->SetUseGravity(false);
        handle->SetFreezeRotation(true);
        AddComponentTo<Halvo::FixedJoint>(*handleTransform)->SetConnectedBody(piece);
        return handleTransform;
    }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
};

Vector3f PositionOf(Rigidbody& body) { return body.QueryComponent<Transform>()->GetPosition(); }
}

TEST_F(JointSimulationTest, AHingeMotorReachesItsSpeedItsSpringItsAngleAndItsLimitsHold)
{
    // A paddle turning about world y through its centre: gravity turns nothing.
    Rigidbody* paddle = Block("Paddle", Vector3f(0, 5, 0), Vector3f(2, 0.2f, 0.5f));
    paddle->SetUseGravity(false);
    Halvo::HingeJoint* motorHinge = Join<Halvo::HingeJoint>(*paddle, Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 20.0f;
    motorHinge->SetMotor(motor);
    motorHinge->SetUseMotor(true);
    Step(100);
    EXPECT_NEAR(motorHinge->GetVelocity(), 90.0f, 90.0f * 0.02f);
    EXPECT_NEAR(paddle->GetAngularVelocity().y * kDegrees, 90.0f, 90.0f * 0.02f);
    EXPECT_NEAR(Magnitude(PositionOf(*paddle) - Vector3f(0, 5, 0)), 0.0f, 0.01f);

    // Another, pulled by its spring to 45 degrees.
    Rigidbody* dial = Block("Dial", Vector3f(5, 5, 0), Vector3f(2, 0.2f, 0.5f));
    dial->SetUseGravity(false);
    Halvo::HingeJoint* springHinge = Join<Halvo::HingeJoint>(*dial, Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    JointSpring spring;
    spring.spring = 20.0f;
    spring.damper = 3.0f;
    spring.targetPosition = 45.0f;
    springHinge->SetSpring(spring);
    springHinge->SetUseSpring(true);
    Step(250);
    EXPECT_NEAR(springHinge->GetAngle(), 45.0f, 1.0f);
    EXPECT_NEAR(springHinge->GetVelocity(), 0.0f, 0.5f);

    // Two arms hinged at one end, falling under gravity: about z onto the stop at -20 degrees,
    // about -z onto the one at 50. The limits come swapped, and unlike each other, so that a stop
    // on the wrong side or with the wrong sign shows.
    const struct
    {
        float axisZ;
        float stop;
    } arms[] = {{1.0f, -20.0f}, {-1.0f, 50.0f}};
    for (const auto& a : arms)
    {
        SCOPED_TRACE(a.stop);
        Rigidbody* arm = Block("Arm", Vector3f(12.5f - 2.5f * a.axisZ, 5, 0), Vector3f(2, 0.2f, 0.2f));
        Halvo::HingeJoint* limited = Join<Halvo::HingeJoint>(*arm, Vector3f(-1, 0, 0), Vector3f(0, 0, a.axisZ));
        JointLimits limits;
        limits.min = 50.0f;
        limits.max = -20.0f;
        limited->SetLimits(limits);
        limited->SetUseLimits(true);
        float farthest = 0.0f;
        for (int i = 0; i < 150; ++i)
        {
            Step(1);
            if (std::fabs(limited->GetAngle()) > std::fabs(farthest))
                farthest = limited->GetAngle();
        }
        // The solver lets a loaded stop give by a degree or two.
        EXPECT_LT(std::fabs(farthest), std::fabs(a.stop) + 2.0f);
        EXPECT_NEAR(limited->GetAngle(), a.stop, 2.0f);
    }
}

// A weight of 1 kg hangs on a spring joint within a band of 0.6 from its hook: a spring too weak to
// hold it, one strong enough, and ones so stiff or so damped against its mass that a force taken
// from the spring's stretch and speed at the start of a step would fling it away.
TEST_F(JointSimulationTest, ASpringJointKeepsItsWeightWithinTheBandAsItBobs)
{
    const struct
    {
        const char* what;
        float spring;
        float damper;
        float rest;
    } cases[] = {
        // Too weak for the weight: it hangs at the band's end.
        {"weak", 2.0f, 1.0f, 0.6f},
        // Strong enough: it bobs, then rests where the spring carries the weight.
        {"strong", 40.0f, 1.0f, 9.81f / 40.0f},
        {"strong and damped", 400.0f, 400.0f, 9.81f / 400.0f},
        // Stiffer than any step can follow: it holds the weight at the hook.
        {"stiff", 1e30f, 1.0f, 0.0f},
        // Damped beyond any motion: the weight stays where it began, at the hook.
        {"damped", 40.0f, 1e30f, 0.0f},
    };
    float x = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rigidbody* weight = Block(std::string("Weight ") + c.what, Vector3f(x, 5, 0), Vector3f(0.5f, 0.5f, 0.5f));
        Halvo::SpringJoint* joint = Join<Halvo::SpringJoint>(*weight, Vector3f(0, 0.25f, 0), Vector3f(1, 0, 0));
        joint->SetMinDistance(0.0f);
        joint->SetMaxDistance(0.6f);
        joint->SetSpring(c.spring);
        joint->SetDamper(c.damper);
        ASSERT_NE(joint->GetKitJoint(), nullptr);
        const Vector3f hook(x, 5.25f, 0);
        Transform& transform = *weight->QueryComponent<Transform>();
        float farthest = 0.0f, nearestAfterFall = 10.0f;
        for (int i = 0; i < 300; ++i)
        {
            Step(1);
            const float distance = Magnitude(transform.TransformPoint(Vector3f(0, 0.25f, 0)) - hook);
            farthest = std::max(farthest, distance);
            if (i > 20)
                nearestAfterFall = std::min(nearestAfterFall, distance);
        }
        EXPECT_LT(farthest, 0.6f + 0.02f);
        if (c.rest > 0.1f)
        {
            EXPECT_GT(nearestAfterFall, 0.0f);
        }
        EXPECT_NEAR(Magnitude(transform.TransformPoint(Vector3f(0, 0.25f, 0)) - hook), c.rest, 0.02f);
        EXPECT_LT(Magnitude(weight->GetVelocity()), 0.05f);
        x += 5.0f;
    }
}

TEST_F(JointSimulationTest, ALimbOfTwoBodiesOnCharacterJointsHangsWithinItsLimits)
{
    // Upper and lower limb lying level along x; each joint at its limb's left end, twisting about
    // the limb and swinging down about z up to the first swing limit of 40 degrees.
    Rigidbody* upper = Block("Upper", Vector3f(0.5f, 5, 0), Vector3f(1, 0.3f, 0.3f));
    Rigidbody* lower = Block("Lower", Vector3f(1.6f, 5, 0), Vector3f(1, 0.3f, 0.3f));
    Halvo::CharacterJoint* shoulder = Join<Halvo::CharacterJoint>(*upper, Vector3f(-0.5f, 0, 0), Vector3f(1, 0, 0));
    Halvo::CharacterJoint* elbow = Join<Halvo::CharacterJoint>(*lower, Vector3f(-0.55f, 0, 0), Vector3f(1, 0, 0), upper);
    for (Halvo::CharacterJoint* joint : {shoulder, elbow})
    {
        joint->SetSwingAxis(Vector3f(0, 0, 1));
        ASSERT_NE(joint->GetKitJoint(), nullptr);
    }
    Transform& upperTransform = *upper->QueryComponent<Transform>();
    Transform& lowerTransform = *lower->QueryComponent<Transform>();
    float steepest = 0.0f, bend = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        Step(1);
        const Vector3f upperAxis = upperTransform.TransformDirection(Vector3f(1, 0, 0));
        const Vector3f lowerAxis = lowerTransform.TransformDirection(Vector3f(1, 0, 0));
        steepest = std::max(steepest, std::acos(std::min(1.0f, Dot(upperAxis, Vector3f(1, 0, 0)))) * kDegrees);
        bend = std::max(bend, std::acos(std::min(1.0f, Dot(lowerAxis, upperAxis))) * kDegrees);
    }
    EXPECT_LT(steepest, 40.0f + 3.0f);
    EXPECT_LT(bend, 40.0f + 3.0f);
    EXPECT_GT(steepest, 40.0f - 3.0f) << "the upper limb hangs at its limit";
    // Still joined where they were made: the shoulder at (0, 5, 0), the elbow between the limbs.
    EXPECT_NEAR(Magnitude(upperTransform.TransformPoint(Vector3f(-0.5f, 0, 0)) - Vector3f(0, 5, 0)), 0.0f, 0.03f);
    EXPECT_NEAR(Magnitude(upperTransform.TransformPoint(Vector3f(0.55f, 0, 0)) - lowerTransform.TransformPoint(Vector3f(-0.55f, 0, 0))), 0.0f,
        0.03f);
}

TEST_F(JointSimulationTest, AConfigurableJointsPositionDriveSlidesItsBlockToTheTarget)
{
    // On a rail along x: every motion locked but x, which a position drive holds at its target.
    Rigidbody* block = Block("Block", Vector3f(0, 5, 0));
    block->SetUseGravity(false);
    Halvo::ConfigurableJoint* joint = Join<Halvo::ConfigurableJoint>(*block, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    joint->SetYMotion(0);
    joint->SetZMotion(0);
    joint->SetAngularXMotion(0);
    joint->SetAngularYMotion(0);
    joint->SetAngularZMotion(0);
    JointDrive drive;
    drive.mode = 1;
    drive.positionSpring = 100.0f;
    drive.positionDamper = 20.0f;
    drive.maximumForce = 1000.0f;
    joint->SetXDrive(drive);
    for (float target : {1.0f, -0.5f})
    {
        SCOPED_TRACE(target);
        joint->SetTargetPosition(Vector3f(target, 0, 0));
        Step(150);
        EXPECT_NEAR(PositionOf(*block).x, target, 0.02f);
        EXPECT_NEAR(PositionOf(*block).y, 5.0f, 0.01f);
        EXPECT_NEAR(Magnitude(block->GetVelocity()), 0.0f, 0.02f);
    }
}

// Scripts pass a target rotation on as they set it; one of no length turns a driven body nowhere,
// whichever drive takes it, instead of reaching the solver as no number.
TEST_F(JointSimulationTest, ARotationDriveTowardsARotationOfNoLengthHoldsItsBodyWhereItIs)
{
    for (int slerp : {0, 1})
    {
        SCOPED_TRACE(slerp ? "slerp drive" : "twist and swing drives");
        Rigidbody* block = Block(slerp ? "Slerp" : "Swing", Vector3f(slerp * 3.0f, 5, 0));
        block->SetUseGravity(false);
        Halvo::ConfigurableJoint* joint = Join<Halvo::ConfigurableJoint>(*block, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
        joint->SetXMotion(0);
        joint->SetYMotion(0);
        joint->SetZMotion(0);
        JointDrive drive;
        drive.mode = 1;
        drive.positionSpring = 50.0f;
        drive.positionDamper = 5.0f;
        drive.maximumForce = 100.0f;
        joint->SetRotationDriveMode(slerp);
        joint->SetSlerpDrive(drive);
        joint->SetAngularXDrive(drive);
        joint->SetAngularYZDrive(drive);
        ASSERT_NE(joint->GetKitJoint(), nullptr);
        joint->SetTargetRotation(Quaternionf(0, 0, 0, 0));
        block->SetAngularVelocity(Vector3f(0.5f, 0.3f, 0.2f));
        Step(100);
        const Quaternionf rotation = block->QueryComponent<Transform>()->GetRotation();
        ASSERT_TRUE(IsFinite(rotation));
        ASSERT_TRUE(IsFinite(PositionOf(*block)));
        // Driven back to where the kit joint was made.
        EXPECT_NEAR(std::fabs(rotation.w), 1.0f, 0.01f);
    }
}

// A block set moving at 2 a second (radians or units) towards a stop of its joint, in no gravity
// and without drag: it keeps its speed up to the step before the stop, and leaves the stop at
// the limit's bounciness times that speed. A hinge and a configurable joint's twist have unequal
// stops, each tried from both sides; the configurable joint's linear limit is 0.3 on x.
TEST_F(JointSimulationTest, ABodyMovesFreelyUpToItsStopAndReboundsWithTheLimitsBounciness)
{
    enum Limit
    {
        kHingeStop,
        kTwistStop,
        kLinearStop,
    };
    const struct
    {
        const char* what;
        Limit limit;
        float direction;
        // How far from the start the stop lies, in radians or units.
        float stop;
    } stops[] = {
        {"hinge at 45 degrees", kHingeStop, 1.0f, 45.0f / kDegrees},
        {"hinge at -30 degrees", kHingeStop, -1.0f, 30.0f / kDegrees},
        {"twist at 45 degrees", kTwistStop, 1.0f, 45.0f / kDegrees},
        {"twist at -30 degrees", kTwistStop, -1.0f, 30.0f / kDegrees},
        {"linear at 0.3", kLinearStop, 1.0f, 0.3f},
        {"linear at -0.3", kLinearStop, -1.0f, 0.3f},
    };
    const float kSpeed = 2.0f;
    float z = 0.0f;
    for (const auto& stop : stops)
    {
        for (float bounce : {0.0f, 0.5f, 1.0f})
        {
            SCOPED_TRACE(std::string(stop.what) + " bouncing " + std::to_string(bounce));
            Rigidbody* block = Block("Block", Vector3f(0, 5, z), Vector3f(2, 0.2f, 0.5f));
            z += 4.0f;
            block->SetUseGravity(false);
            block->SetDrag(0.0f);
            block->SetAngularDrag(0.0f);
            Vector3f along;
            bool linear = false;
            if (stop.limit == kHingeStop)
            {
                Halvo::HingeJoint* hinge = Join<Halvo::HingeJoint>(*block, Vector3f(0, 0, 0), Vector3f(0, 1, 0));
                JointLimits limits;
                limits.min = -30.0f;
                limits.minBounce = bounce;
                limits.max = 45.0f;
                limits.maxBounce = bounce;
                hinge->SetLimits(limits);
                hinge->SetUseLimits(true);
                along = Vector3f(0, 1, 0);
            }
            else
            {
                Halvo::ConfigurableJoint* joint = Join<Halvo::ConfigurableJoint>(*block, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
                for (void (Halvo::ConfigurableJoint::*lock)(int) : {&Halvo::ConfigurableJoint::SetXMotion, &Halvo::ConfigurableJoint::SetYMotion,
                         &Halvo::ConfigurableJoint::SetZMotion, &Halvo::ConfigurableJoint::SetAngularXMotion,
                         &Halvo::ConfigurableJoint::SetAngularYMotion, &Halvo::ConfigurableJoint::SetAngularZMotion})
                    (joint->*lock)(0);
                SoftJointLimit limit;
                limit.bouncyness = bounce;
                if (stop.limit == kTwistStop)
                {
                    limit.limit = -30.0f;
                    joint->SetLowAngularXLimit(limit);
                    limit.limit = 45.0f;
                    joint->SetHighAngularXLimit(limit);
                    joint->SetAngularXMotion(1);
                }
                else
                {
                    limit.limit = 0.3f;
                    joint->SetLinearLimit(limit);
                    joint->SetXMotion(1);
                    linear = true;
                }
                along = Vector3f(1, 0, 0);
            }
            ASSERT_NE(block->QueryComponent<Halvo::Joint>(), nullptr);
            if (linear)
                block->SetVelocity(along * (kSpeed * stop.direction));
            else
                block->SetAngularVelocity(along * (kSpeed * stop.direction));
            // Step by step, how far the block has gone towards the stop and how fast, until it has
            // come back off it.
            Transform& transform = *block->QueryComponent<Transform>();
            std::vector<float> gone, speeds;
            for (int i = 0; i < 60; ++i)
            {
                Step(1);
                const Vector3f velocity = linear ? block->GetVelocity() : block->GetAngularVelocity();
                speeds.push_back(Dot(velocity, along) * stop.direction);
                const Quaternionf turn = transform.GetRotation();
                const float turned = 2.0f * std::atan2(Dot(Vector3f(turn.x, turn.y, turn.z), along), turn.w);
                gone.push_back((linear ? Dot(transform.GetPosition(), along) : turned) * stop.direction);
            }
            // It turns at its stop, or where it would pass it within the step, a step's way short.
            const float stepWay = kSpeed * 0.02f;
            const float farthest = *std::max_element(gone.begin(), gone.end());
            EXPECT_LT(farthest, stop.stop + 0.005f) << "it went past its stop";
            EXPECT_GT(farthest, stop.stop - stepWay) << "it turned short of its stop";
            // A step's way short of the stop, it still went at its own speed.
            size_t near = 0;
            while (near < gone.size() && gone[near] < stop.stop - stepWay)
                ++near;
            ASSERT_GT(near, 0u);
            ASSERT_LT(near, gone.size()) << "it never reached the stop";
            const float impact = speeds[near - 1];
            EXPECT_NEAR(impact, kSpeed, kSpeed * 0.05f) << "its speed a step short of the stop";
            // Off the stop: the second step after it turned, or rests when it does not bounce.
            const size_t turned = size_t(std::find_if(speeds.begin(), speeds.end(), [&](float speed) { return speed < kSpeed * 0.5f; }) - speeds.begin());
            ASSERT_LT(turned + 1, speeds.size());
            const float rebound = -speeds[turned + 1];
            EXPECT_NEAR(rebound, bounce * impact, std::max(0.1f * bounce * impact, 0.02f)) << "its speed off the stop";
        }
    }
}

namespace
{
enum JointKind
{
    kWeldJoint,
    kHingeJoint,
    kSpringJoint,
    kLimbJoint,
    kLockedJoint,
    kLimitedHingeJoint,
    kWideLimbJoint,
    kTurntableJoint,
};

void ExpectFiniteBody(Rigidbody& body)
{
    Transform& transform = *body.QueryComponent<Transform>();
    EXPECT_TRUE(IsFinite(transform.GetPosition()));
    EXPECT_TRUE(IsFinite(transform.GetRotation()));
    EXPECT_TRUE(IsFinite(body.GetVelocity()));
    EXPECT_TRUE(IsFinite(body.GetAngularVelocity()));
}

// The angle in degrees between two directions of unit length.
float DegreesBetween(const Vector3f& a, const Vector3f& b) { return std::acos(std::max(-1.0f, std::min(1.0f, Dot(a, b)))) * kDegrees; }
}

// A joint of each kind holds a block to a kinematic one beside it, and the block is then turned
// about each axis. A quarter turn about the joint frame's second axis is where a measure of the
// turn by three angles has no answer, and a half turn of swing where a measure of twist and swing
// has none; whatever the turn, the blocks stay finite numbers and the joint holds the block or
// pulls it back. The joints: a weld, a hinge with and without limits of -30 and 45 degrees, a
// spring, a character joint with the swing limits a new one has and with both at 120 degrees, a
// configurable joint with every motion locked and one with only its turn about y free.
TEST_F(JointSimulationTest, EveryJointHoldsOrPullsBackItsBodyWhateverItIsTurnedBy)
{
    const struct
    {
        const char* name;
        JointKind kind;
    } kinds[] = {{"fixed", kWeldJoint}, {"hinge", kHingeJoint}, {"spring", kSpringJoint}, {"character", kLimbJoint},
        {"locked configurable", kLockedJoint}, {"limited hinge", kLimitedHingeJoint}, {"wide character", kWideLimbJoint},
        {"configurable free about y", kTurntableJoint}};
    const float turns[] = {0.0f, 89.0f, 90.0f, -90.0f, 135.0f, 180.0f};
    const Vector3f axes[] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    struct Case
    {
        std::string what;
        JointKind kind;
        Rigidbody* held;
        Rigidbody* turned;
    };
    std::vector<Case> cases;
    for (const auto& k : kinds)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            for (float degrees : turns)
            {
                const float z = 3.0f * float(cases.size());
                Case c = {std::string(k.name) + " turned " + std::to_string(int(degrees)) + " about " + "xyz"[axis], k.kind, nullptr, nullptr};
                c.held = Block("Held", Vector3f(0, 5, z));
                c.held->SetIsKinematic(true);
                c.turned = Block("Turned", Vector3f(1.2f, 5, z));
                c.turned->SetUseGravity(false);
                const Vector3f anchor(-0.6f, 0, 0), axisOfJoint(1, 0, 0);
                switch (k.kind)
                {
                    case kWeldJoint:
                        Join<Halvo::FixedJoint>(*c.turned, anchor, axisOfJoint, c.held);
                        break;
                    case kHingeJoint:
                        Join<Halvo::HingeJoint>(*c.turned, anchor, axisOfJoint, c.held);
                        break;
                    case kSpringJoint:
                        Join<Halvo::SpringJoint>(*c.turned, anchor, axisOfJoint, c.held);
                        break;
                    case kLimbJoint:
                        Join<Halvo::CharacterJoint>(*c.turned, anchor, axisOfJoint, c.held);
                        break;
                    case kLockedJoint:
                    case kTurntableJoint:
                    {
                        Halvo::ConfigurableJoint* locked = Join<Halvo::ConfigurableJoint>(*c.turned, anchor, axisOfJoint, c.held);
                        for (void (Halvo::ConfigurableJoint::*lock)(int) : {&Halvo::ConfigurableJoint::SetXMotion, &Halvo::ConfigurableJoint::SetYMotion,
                                 &Halvo::ConfigurableJoint::SetZMotion, &Halvo::ConfigurableJoint::SetAngularXMotion,
                                 &Halvo::ConfigurableJoint::SetAngularYMotion, &Halvo::ConfigurableJoint::SetAngularZMotion})
                            (locked->*lock)(0);
                        if (k.kind == kTurntableJoint)
                            locked->SetAngularYMotion(2);
                        break;
                    }
                    case kLimitedHingeJoint:
                    {
                        Halvo::HingeJoint* hinge = Join<Halvo::HingeJoint>(*c.turned, anchor, axisOfJoint, c.held);
                        JointLimits limits;
                        limits.min = -30.0f;
                        limits.max = 45.0f;
                        hinge->SetLimits(limits);
                        hinge->SetUseLimits(true);
                        break;
                    }
                    case kWideLimbJoint:
                    {
                        Halvo::CharacterJoint* limb = Join<Halvo::CharacterJoint>(*c.turned, anchor, axisOfJoint, c.held);
                        SoftJointLimit wide;
                        wide.limit = 120.0f;
                        limb->SetSwing1Limit(wide);
                        limb->SetSwing2Limit(wide);
                        break;
                    }
                }
                c.turned->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(axes[axis], degrees / kDegrees));
                cases.push_back(c);
            }
        }
    }
    Step(150);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectFiniteBody(*c.turned);
        Transform& turned = *c.turned->QueryComponent<Transform>();
        Transform& held = *c.held->QueryComponent<Transform>();
        const float apart = Magnitude(turned.TransformPoint(Vector3f(-0.6f, 0, 0)) - held.TransformPoint(Vector3f(0.6f, 0, 0)));
        const Vector3f axis = turned.TransformDirection(Vector3f(1, 0, 0));
        switch (c.kind)
        {
            case kWeldJoint:
            case kLockedJoint:
                EXPECT_LT(apart, 0.02f);
                EXPECT_LT(DegreesBetween(axis, Vector3f(1, 0, 0)), 2.0f);
                EXPECT_LT(DegreesBetween(turned.TransformDirection(Vector3f(0, 1, 0)), Vector3f(0, 1, 0)), 2.0f);
                break;
            case kHingeJoint:
            case kLimitedHingeJoint:
                EXPECT_LT(apart, 0.02f);
                EXPECT_LT(DegreesBetween(axis, Vector3f(1, 0, 0)), 2.0f);
                break;
            case kLimbJoint:
                // Swung back within its first swing limit of 40 degrees.
                EXPECT_LT(apart, 0.02f);
                EXPECT_LT(DegreesBetween(axis, Vector3f(1, 0, 0)), 40.0f + 3.0f);
                break;
            case kWideLimbJoint:
                EXPECT_LT(apart, 0.02f);
                EXPECT_LT(DegreesBetween(axis, Vector3f(1, 0, 0)), 120.0f + 3.0f);
                break;
            case kTurntableJoint:
                // Turned about y alone, however far.
                EXPECT_LT(apart, 0.02f);
                EXPECT_LT(DegreesBetween(turned.TransformDirection(Vector3f(0, 1, 0)), Vector3f(0, 1, 0)), 2.0f);
                break;
            case kSpringJoint:
                // Free to turn: only the anchors' band of 0.5 holds.
                EXPECT_LT(apart, 0.5f + 0.02f);
                break;
        }
    }
}

// The game's finger: a piece that cannot turn, welded to a kinematic handle a script turns by a
// quarter about y, with a block resting against the piece. Nothing becomes no number, and the
// piece follows the handle as it moves on.
TEST_F(JointSimulationTest, APieceWeldedToAKinematicHandleTurnedAQuarterStaysUnderIt)
{
    for (float degrees : {90.0f, -90.0f})
    {
        SCOPED_TRACE(degrees);
        const float z = degrees > 0.0f ? 0.0f : 10.0f;
        Rigidbody* piece = nullptr;
        Transform* handleTransform = PieceOnHandle(Vector3f(0, 5, z), piece);
        Rigidbody* neighbour = Block("Neighbour", Vector3f(1.0f, 5, z));
        neighbour->SetUseGravity(false);
        Step(5);
        handleTransform->SetRotation(EulerToQuaternion(Vector3f(0, degrees / kDegrees, 0)));
        Step(1);
        for (Rigidbody* body : {piece, neighbour})
            ExpectFiniteBody(*body);
        for (int i = 0; i < 50; ++i)
        {
            handleTransform->SetPosition(Vector3f(0, 5, z - 0.02f * float(i)));
            Step(1);
        }
        Step(25);
        for (Rigidbody* body : {piece, neighbour})
            ExpectFiniteBody(*body);
        EXPECT_LT(Magnitude(PositionOf(*piece) - handleTransform->GetPosition()), 0.01f);
    }
}

// A finger's handle jumps to where the finger is each frame, however fast it moves; the piece
// welded to it is there when the step ends, moving at the speed of the jump, and stops with it,
// not trailing it by several steps as a joint that closes a fifth of its gap a step does.
TEST_F(JointSimulationTest, APieceWeldedToAKinematicHandleIsWhereTheHandleJumpedAfterTheStep)
{
    const float step = 0.02f;
    for (float jump : {0.05f, 0.5f, 2.0f})
    {
        SCOPED_TRACE(jump);
        const float z = 10.0f * jump;
        Rigidbody* piece = nullptr;
        Transform* handleTransform = PieceOnHandle(Vector3f(0, 5, z), piece);
        Step(5);
        for (int i = 1; i <= 6; ++i)
        {
            handleTransform->SetPosition(Vector3f(jump * float(i), 5, z));
            Step(1);
            EXPECT_LT(Magnitude(PositionOf(*piece) - handleTransform->GetPosition()), 1e-3f * std::max(1.0f, jump)) << "step " << i;
            EXPECT_NEAR(piece->GetVelocity().x, jump / step, 0.01f * jump / step) << "step " << i;
        }
        Step(1);
        EXPECT_LT(Magnitude(PositionOf(*piece) - handleTransform->GetPosition()), 1e-3f * std::max(1.0f, jump));
        EXPECT_LT(Magnitude(piece->GetVelocity()), 1e-3f * jump / step);
    }
}

TEST(JointSimulationDeterminism, TheSameJointedSceneMovesTheSameWayTwice)
{
    auto run = []() {
        ScopedPhysics physics(&CreateBulletSDK);
        ScopedPhysicsTime time(0.02f);
        std::vector<Transform*> links;
        Rigidbody* previous = nullptr;
        for (int i = 0; i < 5; ++i)
        {
            Transform* transform = physics.NewTransform("Link" + std::to_string(i), Vector3f(0.5f + i, 5, 0));
            Rigidbody* body = ScopedPhysics::AddBody(*transform);
            AddComponentTo<BoxCollider>(*transform)->SetSize(Vector3f(1, 0.2f, 0.2f));
            Halvo::HingeJoint* hinge = AddComponentTo<Halvo::HingeJoint>(*transform);
            hinge->SetAnchor(Vector3f(-0.5f, 0, 0));
            hinge->SetAxis(Vector3f(0, 0, 1));
            JointMotor motor;
            motor.targetVelocity = 30.0f;
            motor.force = 1.0f;
            hinge->SetMotor(motor);
            hinge->SetUseMotor(true);
            if (previous != nullptr)
                hinge->SetConnectedBody(previous);
            links.push_back(transform);
            previous = body;
        }
        for (int i = 0; i < 200; ++i)
            physics.Manager().FixedUpdate();
        std::vector<float> poses;
        for (Transform* link : links)
        {
            const Vector3f p = link->GetPosition();
            const Quaternionf q = link->GetRotation();
            poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return poses;
    };
    const std::vector<float> first = run();
    const std::vector<float> second = run();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}
