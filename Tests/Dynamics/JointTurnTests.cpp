// Configurable and character joints on Bullet turned far, through their components and the
// physics manager's fixed step: free angles turn round and round, wide stops hold where they are
// set, and a body moving inside its stops is never kicked, however far it has turned. Tolerances
// are stated with each check; tilts and angles in degrees, distances in units.
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
const float kTurnDegrees = 180.0f / 3.14159265f;
const Vector3f kTurnAxes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
const char* const kTurnAxisNames[3] = {"x", "y", "z"};

float DegreesApart(const Vector3f& a, const Vector3f& b) { return std::acos(std::max(-1.0f, std::min(1.0f, Dot(a, b)))) * kTurnDegrees; }

SoftJointLimit LimitAt(float degrees)
{
    SoftJointLimit limit;
    limit.limit = degrees;
    return limit;
}

// A bar of 1 kg, 2 long along x and 0.2 across, without gravity or drag, jointed to the world at
// its left end (-1, 0, 0) with the joint's axis along x.
class JointTurnTest : public testing::Test
{
protected:
    JointTurnTest() : physics(&CreateBulletSDK), time(0.02f) {}

    // The farthest a body twists about its own x axis (taken after its swing) over the steps, in
    // degrees either way.
    float FarthestTwist(const Transform& transform, int steps)
    {
        float farthest = 0.0f;
        for (int i = 0; i < steps; ++i)
        {
            Step(1);
            Quaternionf turn = transform.GetRotation();
            if (turn.w < 0.0f)
                turn = turn * -1.0f;
            farthest = std::max(farthest, std::fabs(2.0f * std::atan2(turn.x, turn.w)) * kTurnDegrees);
        }
        return farthest;
    }

    Rigidbody* Bar(const Vector3f& position)
    {
        Rigidbody* bar = physics.NewBoxBody("Bar", position, Vector3f(2, 0.2f, 0.2f));
        bar->SetUseGravity(false);
        bar->SetMass(1.0f);
        bar->SetDrag(0.0f);
        bar->SetAngularDrag(0.0f);
        return bar;
    }

    // A unit cube floating free, without gravity or drag, at the next place along z.
    Rigidbody* FreeCube(const std::string& name, float& z, float spacing)
    {
        Rigidbody* cube = physics.NewBoxBody(name, Vector3f(0, 5, z));
        z += spacing;
        cube->SetUseGravity(false);
        cube->SetDrag(0.0f);
        cube->SetAngularDrag(0.0f);
        return cube;
    }

    // The joint, set up by the function before the bar's game object is active again.
    template <class T>
    static T* Join(Rigidbody& body, const Vector3f& anchor, const std::function<void(T&)>& setUp)
    {
        Transform& transform = *body.QueryComponent<Transform>();
        T* joint = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        joint->Reset();
        joint->SetAnchor(anchor);
        joint->SetAxis(Vector3f(1, 0, 0));
        transform.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        transform.GetGameObject().AddComponent(joint);
        setUp(*joint);
        transform.GetGameObject().Activate();
        return joint;
    }

    // Every motion of the configurable joint locked but the angular ones given.
    static void Motions(Halvo::ConfigurableJoint& joint, int x, int y, int z)
    {
        joint.SetXMotion(0);
        joint.SetYMotion(0);
        joint.SetZMotion(0);
        joint.SetAngularXMotion(x);
        joint.SetAngularYMotion(y);
        joint.SetAngularZMotion(z);
    }

    // Sets the body turning about the world axis through the point at the speed.
    static void Spin(Rigidbody& body, const Vector3f& pivot, const Vector3f& axis, float speed)
    {
        body.SetAngularVelocity(axis * speed);
        body.SetVelocity(Cross(axis * speed, body.QueryComponent<Transform>()->GetPosition() - pivot));
    }

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            physics.Manager().FixedUpdate();
    }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
};

// How far a bar turning about one axis has gone, and how far it strayed from that turn.
struct TurnRecord
{
    float turned = 0.0f;
    float tilt = 0.0f;
    float pivotDrift = 0.0f;
    float fastest = 0.0f;
    float slowest = 1e9f;
};
}

// The bar, everything locked but some angular motions, the bar spun about each free
// angle's axis, coasting at 0.5 radians a second or driven by a torque of 0.5 N m. Two whole
// turns each: the turning axis stays put within 2 degrees, the pivot on the anchor within 0.01,
// and a coasting bar keeps its speed.
TEST_F(JointTurnTest, FreeAnglesTurnRoundAndRoundOnTheirPivot)
{
    struct Case
    {
        std::string what;
        int turnAxis;
        bool driven;
        Rigidbody* bar;
        Vector3f pivot;
        Quaternionf last;
        TurnRecord record;
    };
    std::vector<Case> cases;
    // Which angular motions are free: each one alone, and each pair.
    const bool freeSets[][3] = {{true, false, false}, {false, true, false}, {false, false, true}, {true, true, false},
        {true, false, true}, {false, true, true}};
    LogCapture log;
    for (const auto& freeSet : freeSets)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            if (!freeSet[axis])
                continue;
            for (bool driven : {false, true})
            {
                std::string what = "free";
                for (int i = 0; i < 3; ++i)
                    what += freeSet[i] ? std::string(" ") + kTurnAxisNames[i] : "";
                what += std::string(", turned about ") + kTurnAxisNames[axis] + (driven ? " by a torque" : " coasting");
                Rigidbody* bar = Bar(Vector3f(0, 5, 5.0f * float(cases.size())));
                Join<Halvo::ConfigurableJoint>(*bar, Vector3f(-1, 0, 0), [&](Halvo::ConfigurableJoint& joint) {
                    Motions(joint, freeSet[0] ? 2 : 0, freeSet[1] ? 2 : 0, freeSet[2] ? 2 : 0);
                });
                Transform& transform = *bar->QueryComponent<Transform>();
                const Vector3f pivot = transform.TransformPoint(Vector3f(-1, 0, 0));
                if (!driven)
                    Spin(*bar, pivot, kTurnAxes[axis], 0.5f);
                cases.push_back({what, axis, driven, bar, pivot, transform.GetRotation(), TurnRecord()});
            }
        }
    }
    // Two turns at 0.5 radians a second take 25.1 seconds; driven ones get there sooner, and are
    // followed no further.
    const float kTwoTurns = 4.0f * 3.14159265f;
    for (int step = 0; step < 1300; ++step)
    {
        for (Case& c : cases)
        {
            if (c.driven && c.record.turned <= kTwoTurns)
                c.bar->AddTorque(kTurnAxes[c.turnAxis] * 0.5f);
        }
        Step(1);
        for (Case& c : cases)
        {
            if (c.record.turned > kTwoTurns)
                continue;
            Transform& transform = *c.bar->QueryComponent<Transform>();
            const Quaternionf rotation = transform.GetRotation();
            // The turn since the last step, about the axis it should be about.
            const Quaternionf delta = rotation * Conjugate(c.last);
            const float sine = Dot(Vector3f(delta.x, delta.y, delta.z), kTurnAxes[c.turnAxis]);
            c.record.turned += 2.0f * std::atan2(sine, std::fabs(delta.w)) * (delta.w < 0.0f ? -1.0f : 1.0f);
            c.last = rotation;
            c.record.tilt = std::max(c.record.tilt, DegreesApart(transform.TransformDirection(kTurnAxes[c.turnAxis]), kTurnAxes[c.turnAxis]));
            c.record.pivotDrift = std::max(c.record.pivotDrift, Magnitude(transform.TransformPoint(Vector3f(-1, 0, 0)) - c.pivot));
            const float speed = Magnitude(c.bar->GetAngularVelocity());
            c.record.fastest = std::max(c.record.fastest, speed);
            c.record.slowest = std::min(c.record.slowest, speed);
        }
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_GT(c.record.turned, kTwoTurns) << "two whole turns";
        EXPECT_LT(c.record.tilt, 2.0f);
        EXPECT_LT(c.record.pivotDrift, 0.01f);
        if (!c.driven)
        {
            EXPECT_NEAR(c.record.fastest, 0.5f, 0.01f);
            EXPECT_NEAR(c.record.slowest, 0.5f, 0.01f);
        }
    }
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}

// A configurable joint with one swing limited and every other motion locked, and a character
// joint with both swings at the same limit, turned at 1.5 radians a second about the limited
// swing's axis, each way: the bar stops at the limit, within a degree, and rests there in its
// plane, with no line.
TEST_F(JointTurnTest, SwingLimitsUpToAlmostAHalfTurnStopTheBarWhereTheyAreSet)
{
    struct Case
    {
        std::string what;
        float limit;
        int turnAxis;
        float direction;
        Rigidbody* bar;
        Vector3f pivot;
        float farthest;
        float tilt;
        float pivotDrift;
    };
    std::vector<Case> cases;
    LogCapture log;
    for (float limit : {80.0f, 120.0f, 170.0f})
    {
        for (int axis : {1, 2})
        {
            for (bool character : {false, true})
            {
                for (float direction : {1.0f, -1.0f})
                {
                    Case c;
                    c.what = std::string(character ? "character joint" : "configurable joint") + " at " + std::to_string(int(limit))
                        + " turned about " + kTurnAxisNames[axis] + (direction > 0.0f ? " forwards" : " backwards");
                    c.limit = limit;
                    c.turnAxis = axis;
                    c.direction = direction;
                    c.bar = Bar(Vector3f(0, 5, 5.0f * float(cases.size())));
                    if (character)
                        Join<Halvo::CharacterJoint>(*c.bar, Vector3f(-1, 0, 0), [&](Halvo::CharacterJoint& joint) {
                            joint.SetSwing1Limit(LimitAt(limit));
                            joint.SetSwing2Limit(LimitAt(limit));
                        });
                    else
                        Join<Halvo::ConfigurableJoint>(*c.bar, Vector3f(-1, 0, 0), [&](Halvo::ConfigurableJoint& joint) {
                            Motions(joint, 0, axis == 1 ? 1 : 0, axis == 2 ? 1 : 0);
                            (axis == 1 ? joint.SetAngularYLimit(LimitAt(limit)) : joint.SetAngularZLimit(LimitAt(limit)));
                        });
                    Transform& transform = *c.bar->QueryComponent<Transform>();
                    c.pivot = transform.TransformPoint(Vector3f(-1, 0, 0));
                    Spin(*c.bar, c.pivot, kTurnAxes[axis] * direction, 1.5f);
                    c.farthest = c.tilt = c.pivotDrift = 0.0f;
                    cases.push_back(c);
                }
            }
        }
    }
    // 170 degrees at 1.5 radians a second take 2 seconds.
    for (int step = 0; step < 200; ++step)
    {
        Step(1);
        for (Case& c : cases)
        {
            Transform& transform = *c.bar->QueryComponent<Transform>();
            c.farthest = std::max(c.farthest, DegreesApart(transform.TransformDirection(Vector3f(1, 0, 0)), Vector3f(1, 0, 0)));
            c.tilt = std::max(c.tilt, DegreesApart(transform.TransformDirection(kTurnAxes[c.turnAxis]), kTurnAxes[c.turnAxis]));
            c.pivotDrift = std::max(c.pivotDrift, Magnitude(transform.TransformPoint(Vector3f(-1, 0, 0)) - c.pivot));
        }
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform& transform = *c.bar->QueryComponent<Transform>();
        EXPECT_NEAR(c.farthest, c.limit, 1.0f);
        EXPECT_NEAR(DegreesApart(transform.TransformDirection(Vector3f(1, 0, 0)), Vector3f(1, 0, 0)), c.limit, 1.0f) << "rests at its stop";
        EXPECT_LT(Magnitude(c.bar->GetAngularVelocity()), 0.02f);
        EXPECT_LT(c.tilt, 2.0f);
        EXPECT_LT(c.pivotDrift, 0.01f);
    }
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}

// A cube jointed to the world at its centre, set turning freely from a swing of 60 degrees and a
// twist of 15 to a swing of 85 and a twist of 25, well inside stops of 95 degrees of swing and
// 35 of twist: its angular velocity, with nothing acting on it, stays what it was from one step
// to the next, within 0.01 radians a second.
TEST_F(JointTurnTest, ABodyMovingInsideItsStopsIsNeverKicked)
{
    const struct
    {
        const char* what;
        bool character;
        // The direction the swing turns about, in the plane of y and z.
        Vector3f swingAxis;
    } cases[] = {
        {"character joint swinging about y", true, Vector3f(0, 1, 0)},
        {"character joint swinging between y and z", true, Normalize(Vector3f(0, 1, 0.4f))},
        {"character joint swinging about z", true, Vector3f(0, 0, 1)},
        {"configurable joint swinging about y", false, Vector3f(0, 1, 0)},
        {"configurable joint swinging between y and z", false, Normalize(Vector3f(0, 1, 0.4f))},
        {"configurable joint swinging about z", false, Vector3f(0, 0, 1)},
    };
    const float kSweep = 1.0f;
    float z = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Rigidbody* cube = FreeCube(c.what, z, 5.0f);
        if (c.character)
            Join<Halvo::CharacterJoint>(*cube, Vector3f(0, 0, 0), [](Halvo::CharacterJoint& joint) {
                joint.SetLowTwistLimit(LimitAt(-35.0f));
                joint.SetHighTwistLimit(LimitAt(35.0f));
                joint.SetSwing1Limit(LimitAt(95.0f));
                joint.SetSwing2Limit(LimitAt(95.0f));
            });
        else
            Join<Halvo::ConfigurableJoint>(*cube, Vector3f(0, 0, 0), [](Halvo::ConfigurableJoint& joint) {
                Motions(joint, 1, 1, 1);
                joint.SetLowAngularXLimit(LimitAt(-35.0f));
                joint.SetHighAngularXLimit(LimitAt(35.0f));
                joint.SetAngularYLimit(LimitAt(95.0f));
                joint.SetAngularZLimit(LimitAt(95.0f));
            });
        // Swung about the axis, then twisted about its own x.
        auto pose = [&](float swing, float twist) {
            return AxisAngleToQuaternion(c.swingAxis, swing / kTurnDegrees) * AxisAngleToQuaternion(Vector3f(1, 0, 0), twist / kTurnDegrees);
        };
        const Quaternionf from = pose(60.0f, 15.0f);
        const Quaternionf to = pose(85.0f, 25.0f);
        Vector3f axis;
        float angle;
        QuaternionToAxisAngle(to * Conjugate(from), &axis, &angle);
        Transform& transform = *cube->QueryComponent<Transform>();
        transform.SetRotation(from);
        cube->SetAngularVelocity(axis * (angle / kSweep));
        Vector3f previous = cube->GetAngularVelocity();
        float largestChange = 0.0f;
        const int steps = int(kSweep / 0.02f + 0.5f);
        for (int i = 0; i < steps; ++i)
        {
            Step(1);
            const Vector3f velocity = cube->GetAngularVelocity();
            largestChange = std::max(largestChange, Magnitude(velocity - previous));
            previous = velocity;
        }
        EXPECT_LT(largestChange, 0.01f);
        EXPECT_LT(DegreesApart(transform.TransformDirection(Vector3f(1, 0, 0)), to * Vector3f(1, 0, 0)), 1.0f) << "it got where it was going";
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    }
}

// A character joint whose swings reach wider than its twist measures the twist about the body's
// own axis: a cube swung about y by up to 150 degrees, then twisted about its own x at a radian a
// second, stops at its twist limit of 35 degrees, within a degree, whichever way.
TEST_F(JointTurnTest, ATwistStopHoldsAboutTheBodysOwnAxisHoweverFarItIsSwung)
{
    float z = 0.0f;
    for (float swing : {0.0f, 40.0f, 85.0f, 120.0f, 150.0f})
    {
        for (float direction : {1.0f, -1.0f})
        {
            SCOPED_TRACE(std::to_string(int(swing)) + " degrees of swing, twisted " + (direction > 0.0f ? "forwards" : "backwards"));
            Rigidbody* cube = FreeCube("Cube", z, 3.0f);
            Join<Halvo::CharacterJoint>(*cube, Vector3f(0, 0, 0), [](Halvo::CharacterJoint& joint) {
                joint.SetLowTwistLimit(LimitAt(-35.0f));
                joint.SetHighTwistLimit(LimitAt(35.0f));
                joint.SetSwing1Limit(LimitAt(160.0f));
                joint.SetSwing2Limit(LimitAt(160.0f));
            });
            Transform& transform = *cube->QueryComponent<Transform>();
            transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), swing / kTurnDegrees));
            cube->SetAngularVelocity(transform.TransformDirection(Vector3f(1, 0, 0)) * direction);
            EXPECT_NEAR(FarthestTwist(transform, 100), 35.0f, 1.0f);
        }
    }
}

// Swings limited to 120 degrees about y and 60 about z hold the body within the ellipse between
// them: a cube swung between y and z reaches the ellipse, and slides along it, never more than a
// degree beyond it.
TEST_F(JointTurnTest, TwoWideSwingLimitsHoldTheSwingWithinTheirEllipse)
{
    float z = 0.0f;
    for (float heading : {0.0f, 30.0f, 60.0f, 90.0f})
    {
        SCOPED_TRACE(std::to_string(int(heading)) + " degrees from y towards z");
        Rigidbody* cube = FreeCube("Cube", z, 3.0f);
        Join<Halvo::CharacterJoint>(*cube, Vector3f(0, 0, 0), [](Halvo::CharacterJoint& joint) {
            joint.SetLowTwistLimit(LimitAt(-30.0f));
            joint.SetHighTwistLimit(LimitAt(30.0f));
            joint.SetSwing1Limit(LimitAt(120.0f));
            joint.SetSwing2Limit(LimitAt(60.0f));
        });
        cube->SetAngularVelocity(Vector3f(0, std::cos(heading / kTurnDegrees), std::sin(heading / kTurnDegrees)) * 1.5f);
        Transform& transform = *cube->QueryComponent<Transform>();
        float beyond = -180.0f;
        for (int i = 0; i < 150; ++i)
        {
            Step(1);
            // The swing's angle, and the ellipse's radius about the swing's axis.
            const Vector3f axis = transform.TransformDirection(Vector3f(1, 0, 0));
            const Vector3f about = Normalize(Vector3f(0, -axis.z, axis.y));
            const float radius = 1.0f / std::sqrt(about.y * about.y / (120.0f * 120.0f) + about.z * about.z / (60.0f * 60.0f));
            beyond = std::max(beyond, DegreesApart(axis, Vector3f(1, 0, 0)) - radius);
        }
        EXPECT_LT(beyond, 1.0f);
        EXPECT_GT(beyond, -1.0f) << "it reached the ellipse";
    }
}

// Stops the joint's measure of its turn cannot read are held where it can, with a line naming the
// joint and both values: swings of 85 degrees beside a free twist are held at 80.2, which a bar
// turned about y stops at; a twist of 120 degrees between free swings is held at 80.2 too, which a
// bar twisted either way stops at.
TEST_F(JointTurnTest, StopsTheTurnsMeasureCannotReadAreHeldWhereItCanWithALine)
{
    {
        LogCapture log;
        Rigidbody* bar = Bar(Vector3f(0, 5, 0));
        Join<Halvo::ConfigurableJoint>(*bar, Vector3f(-1, 0, 0), [](Halvo::ConfigurableJoint& joint) {
            Motions(joint, 2, 1, 1);
            joint.SetAngularYLimit(LimitAt(85.0f));
            joint.SetAngularZLimit(LimitAt(85.0f));
        });
        EXPECT_EQ(log.CountContaining("The ConfigurableJoint of 'Bar' holds its first swing limits at -80.2141 and 80.2141 degrees, not -85 and 85: "
                                      "beside a free angle, one of its held angles must stay within 80.2141 degrees of no turn"),
            1)
            << testing::PrintToString(log.Messages());
        Transform& transform = *bar->QueryComponent<Transform>();
        Spin(*bar, transform.TransformPoint(Vector3f(-1, 0, 0)), Vector3f(0, 1, 0), 1.5f);
        float farthest = 0.0f;
        for (int i = 0; i < 100; ++i)
        {
            Step(1);
            farthest = std::max(farthest, DegreesApart(transform.TransformDirection(Vector3f(1, 0, 0)), Vector3f(1, 0, 0)));
        }
        EXPECT_NEAR(farthest, 80.2f, 1.0f);
    }
    {
        LogCapture log;
        Rigidbody* bar = Bar(Vector3f(0, 5, 5));
        Join<Halvo::ConfigurableJoint>(*bar, Vector3f(-1, 0, 0), [](Halvo::ConfigurableJoint& joint) {
            Motions(joint, 1, 2, 2);
            joint.SetLowAngularXLimit(LimitAt(-120.0f));
            joint.SetHighAngularXLimit(LimitAt(120.0f));
        });
        EXPECT_EQ(log.CountContaining("The ConfigurableJoint of 'Bar' holds its twist limits at -80.2141 and 80.2141 degrees, not -120 and 120: "
                                      "between its two free angles, it measures this one only to a quarter turn and holds it within 80.2141 "
                                      "degrees of no turn"),
            1)
            << testing::PrintToString(log.Messages());
        // Twisted about its own axis either way, the bar stops where the line says.
        Transform& transform = *bar->QueryComponent<Transform>();
        for (float way : {1.0f, -1.0f})
        {
            SCOPED_TRACE(way > 0.0f ? "twisted forwards" : "twisted backwards");
            bar->SetAngularVelocity(Vector3f(way * 3.0f, 0, 0));
            EXPECT_NEAR(FarthestTwist(transform, 100), 80.2f, 1.0f);
        }
    }
}

// A bar driven from rest towards targets all round the circle by each kind of angular drive of
// position: the swing drive with only y free, the twist drive with only x free, and the slerp drive
// with every angle free; springs soft and stiff, with force limits and without. Each settles at its
// target the short way round (its turn, followed step by step, ends at the target, not a whole
// turn off it), and never turns faster than the whole pull of its drive from the start could make
// it: a drive that added to the bar's motion would show as speed beyond that.
TEST_F(JointTurnTest, AngularDrivesSettleAtAnyTargetTheShortWayRound)
{
    enum DriveKind
    {
        kSwingDrive,
        kTwistDrive,
        kSlerpDrive,
    };
    const char* const kindNames[] = {"swing drive about y", "twist drive about x", "slerp drive about y"};
    const float kNoLimit = std::numeric_limits<float>::infinity();
    const struct
    {
        float spring, damper, force;
    } strengths[] = {{50.0f, 5.0f, kNoLimit}, {50.0f, 5.0f, 5.0f}, {1e4f, 5.0f, 0.5f}, {1e4f, 5.0f, kNoLimit}};
    const float targets[] = {-179.0f, -170.0f, -150.0f, -120.0f, -90.0f, -40.0f, 40.0f, 89.0f, 91.0f, 120.0f, 150.0f, 170.0f, 179.0f};
    // The bar's inertia about its pivot: turned about y at its end, twisted about its long axis.
    const float inertias[] = {(4.0f + 0.04f) / 12.0f + 1.0f, 0.08f / 12.0f, (4.0f + 0.04f) / 12.0f + 1.0f};
    struct Case
    {
        std::string what;
        Rigidbody* bar;
        Vector3f axis;
        float target;
        Quaternionf aim;
        float fastestAllowed;
        float turned = 0.0f;
        float lastAngle = 0.0f;
        float fastest = 0.0f;
    };
    std::vector<Case> cases;
    LogCapture log;
    for (int kind = kSwingDrive; kind <= kSlerpDrive; ++kind)
    {
        for (const auto& strength : strengths)
        {
            for (float target : targets)
            {
                Case c;
                c.what = std::string(kindNames[kind]) + " to " + std::to_string(int(target)) + ", spring " + std::to_string(int(strength.spring))
                    + ", force limit " + std::to_string(strength.force);
                c.axis = kind == kTwistDrive ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
                c.target = target;
                c.aim = AxisAngleToQuaternion(c.axis, target / kTurnDegrees);
                // The pull's whole work over the turn, as speed: a spring's up to the force limit,
                // the limit's beyond.
                const float angle = std::fabs(target) / kTurnDegrees;
                const float reach = std::min(angle, strength.force / strength.spring);
                const float work = 0.5f * strength.spring * reach * reach + (reach < angle ? strength.force * (angle - reach) : 0.0f);
                c.fastestAllowed = std::sqrt(2.0f * work / inertias[kind]) * 1.05f + 0.05f;
                c.bar = Bar(Vector3f(0.0f, 5.0f + 5.0f * float(cases.size() % 13), 5.0f * float(cases.size() / 13)));
                const Quaternionf aim = c.aim;
                Join<Halvo::ConfigurableJoint>(*c.bar, Vector3f(-1, 0, 0), [&](Halvo::ConfigurableJoint& joint) {
                    Motions(joint, kind == kSwingDrive ? 0 : 2, kind == kTwistDrive ? 0 : 2, kind == kSlerpDrive ? 2 : 0);
                    JointDrive drive;
                    drive.mode = 1;
                    drive.positionSpring = strength.spring;
                    drive.positionDamper = strength.damper;
                    drive.maximumForce = strength.force;
                    if (kind == kSwingDrive)
                        joint.SetAngularYZDrive(drive);
                    else if (kind == kTwistDrive)
                        joint.SetAngularXDrive(drive);
                    else
                    {
                        joint.SetRotationDriveMode(1);
                        joint.SetSlerpDrive(drive);
                    }
                    joint.SetTargetRotation(aim);
                });
                cases.push_back(c);
            }
        }
    }
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    for (int step = 0; step < 1000; ++step)
    {
        Step(1);
        for (Case& c : cases)
        {
            const Quaternionf rotation = c.bar->QueryComponent<Transform>()->GetRotation();
            const float angle = 2.0f * std::atan2(Dot(Vector3f(rotation.x, rotation.y, rotation.z), c.axis), rotation.w);
            c.turned += std::remainder(angle - c.lastAngle, 2.0f * 3.14159265f);
            c.lastAngle = angle;
            c.fastest = std::max(c.fastest, Magnitude(c.bar->GetAngularVelocity()));
        }
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Quaternionf rotation = c.bar->QueryComponent<Transform>()->GetRotation();
        const float apart = 2.0f * std::acos(std::min(1.0f, std::fabs(Dot(rotation, c.aim)))) * kTurnDegrees;
        EXPECT_LT(apart, 0.1f);
        EXPECT_NEAR(c.turned * kTurnDegrees, c.target, 0.1f);
        EXPECT_LT(Magnitude(c.bar->GetAngularVelocity()), 0.01f);
        EXPECT_LT(c.fastest, c.fastestAllowed);
    }
}

// A hinge's spring is the same spring and damper on its angle: the bar, hinged at its end about y
// and sprung from rest towards targets all round the circle, softly and stiffly, comes to rest at
// each target, turned the short way round.
TEST_F(JointTurnTest, AHingeSpringSettlesAtAnyTargetTheShortWayRound)
{
    struct Case
    {
        float spring, target;
        Rigidbody* bar;
        Halvo::HingeJoint* hinge;
        float turned = 0.0f;
        float lastAngle = 0.0f;
    };
    std::vector<Case> cases;
    for (float spring : {50.0f, 1e4f})
    {
        for (float target : {-179.0f, -170.0f, -150.0f, -90.0f, 40.0f, 120.0f, 150.0f, 170.0f, 179.0f})
        {
            Case c;
            c.spring = spring;
            c.target = target;
            c.bar = Bar(Vector3f(0.0f, 5.0f, 5.0f * float(cases.size())));
            c.hinge = Join<Halvo::HingeJoint>(*c.bar, Vector3f(-1, 0, 0), [&](Halvo::HingeJoint& hinge) {
                hinge.SetAxis(Vector3f(0, 1, 0));
                JointSpring settings;
                settings.spring = spring;
                settings.damper = 5.0f;
                settings.targetPosition = target;
                hinge.SetSpring(settings);
                hinge.SetUseSpring(true);
            });
            cases.push_back(c);
        }
    }
    for (int step = 0; step < 600; ++step)
    {
        Step(1);
        for (Case& c : cases)
        {
            const Quaternionf rotation = c.bar->QueryComponent<Transform>()->GetRotation();
            const float angle = 2.0f * std::atan2(rotation.y, rotation.w);
            c.turned += std::remainder(angle - c.lastAngle, 2.0f * 3.14159265f);
            c.lastAngle = angle;
        }
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE("spring " + std::to_string(int(c.spring)) + " to " + std::to_string(int(c.target)));
        EXPECT_NEAR(c.hinge->GetAngle(), c.target, 0.1f);
        EXPECT_NEAR(std::fabs(c.turned * kTurnDegrees), std::fabs(c.target), 0.1f);
        EXPECT_LT(Magnitude(c.bar->GetAngularVelocity()), 0.01f);
    }
}
