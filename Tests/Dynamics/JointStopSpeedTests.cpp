// Twist and swing stops of character and configurable joints on Bullet against a bar spinning
// into them fast and pushed hard, and the pivots of joints between the bar and a free box, through
// the components and the physics manager's fixed step. Angles are in degrees, in each joint's own
// measure of its turn; distances in units.
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"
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
const float kSpeedDegrees = 180.0f / 3.14159265f;

SoftJointLimit StopAt(float degrees)
{
    SoftJointLimit limit;
    limit.limit = degrees;
    return limit;
}

// The three angles of a turn R = R_third(c) R_second(b) R_first(a) about the frame's axes, by
// axis: the first turns about the connected frame's axis, the third about the body's own, as the
// configurable joint measures with the angle it holds second.
Vector3f AnglesOf(const Quaternionf& turn, int first, int second, int third)
{
    // R's transpose is R_first(-a) R_second(-b) R_third(-c).
    Matrix3x3f m;
    QuaternionToMatrix(Conjugate(turn), m);
    const float s = (second - first + 3) % 3 == 1 ? 1.0f : -1.0f;
    Vector3f angles;
    angles[second] = -std::asin(std::max(-1.0f, std::min(1.0f, s * m.Get(first, third)))) * kSpeedDegrees;
    angles[first] = -std::atan2(-s * m.Get(second, third), m.Get(third, third)) * kSpeedDegrees;
    angles[third] = -std::atan2(-s * m.Get(first, second), m.Get(first, first)) * kSpeedDegrees;
    return angles;
}

// The character joint's measure: the twist about the body's own x axis, and the swing of that axis.
float TwistOf(const Quaternionf& turn)
{
    const Quaternionf q = turn.w < 0.0f ? turn * -1.0f : turn;
    return 2.0f * std::atan2(q.x, q.w) * kSpeedDegrees;
}
float SwingOf(const Quaternionf& turn)
{
    const Vector3f axis = (turn * Vector3f(1, 0, 0));
    return std::acos(std::max(-1.0f, std::min(1.0f, axis.x))) * kSpeedDegrees;
}

// The joints under test, each with the stop it is spun into.
enum StoppedJoint
{
    // Twist -10 to 100, swings 120, resting on its swing stop and spun about its own axis.
    kCharacterTwist,
    // Twist -5 to 5, swings 170, resting on its swing stop and spun about its own axis.
    kNarrowCharacterTwist,
    // Twist -10 to 100, swings 120, swung into the swing stop about y.
    kCharacterSwing,
    // Angular x limited -30 to 90 beside y limited to 20 and z locked, resting on its y stop and
    // spun about its own axis.
    kConfigurableTwist,
    // The same joint swung into its y stop.
    kConfigurableSwing,
    // Angular x locked beside y free and z limited to 30, resting on its z stop and turned round y.
    kConfigurableLockedTwist,
};

// The bar's turn against its stop, and its spin into it at the speed (radians a second).
Quaternionf StartOf(StoppedJoint joint, float speed, Vector3f* spin)
{
    Quaternionf start = Quaternionf::identity();
    switch (joint)
    {
        case kCharacterTwist:
        case kNarrowCharacterTwist:
            start = AxisAngleToQuaternion(Vector3f(0, 0, 1), (joint == kCharacterTwist ? 119.0f : 169.0f) / kSpeedDegrees);
            *spin = (start * Vector3f(1, 0, 0)) * speed;
            break;
        case kConfigurableTwist:
            start = AxisAngleToQuaternion(Vector3f(0, 1, 0), 19.0f / kSpeedDegrees);
            *spin = (start * Vector3f(1, 0, 0)) * speed;
            break;
        case kCharacterSwing:
        case kConfigurableSwing:
            *spin = Vector3f(0, speed, 0);
            break;
        case kConfigurableLockedTwist:
            start = AxisAngleToQuaternion(Vector3f(0, 0, 1), 29.0f / kSpeedDegrees);
            *spin = Vector3f(0, speed, 0);
            break;
    }
    return start;
}

// A bar of 1 kg, 2 long along x and 0.2 across, without gravity or drag and allowed to spin as
// fast as a step can take it, jointed to the world at its left end (-1, 0, 0), the joint's axis
// along x and its secondary axis along y.
class JointStopSpeedTest : public testing::Test
{
protected:
    JointStopSpeedTest() : physics(&CreateBulletSDK), time(0.02f) {}

    Rigidbody* Bar()
    {
        Rigidbody* bar = physics.NewBoxBody("Bar", Vector3f(0, 5, 0), Vector3f(2, 0.2f, 0.2f));
        bar->SetUseGravity(false);
        bar->SetMass(1.0f);
        bar->SetDrag(0.0f);
        bar->SetAngularDrag(0.0f);
        bar->SetMaxAngularVelocity(100.0f);
        return bar;
    }

    // A free box of 2 kg centred 1.5 left of the bar's middle, without gravity or drag, for the bar
    // to be jointed to at its left end.
    Rigidbody* FreeBox()
    {
        Rigidbody* box = physics.NewBody("Box", Vector3f(-1.5f, 5, 0));
        box->SetUseGravity(false);
        box->SetMass(2.0f);
        box->SetInertiaTensor(Vector3f(0.0833f, 0.0833f, 0.0833f));
        box->SetDrag(0.0f);
        box->SetAngularDrag(0.0f);
        box->SetMaxAngularVelocity(100.0f);
        return box;
    }

    // Joins the bar at its left end, to the connected body or the world.
    static void Join(Rigidbody& bar, Halvo::Joint& joint, Rigidbody* connected = nullptr)
    {
        Transform& transform = *bar.QueryComponent<Transform>();
        joint.SetAnchor(Vector3f(-1, 0, 0));
        joint.SetAxis(Vector3f(1, 0, 0));
        transform.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        transform.GetGameObject().AddComponent(&joint);
        if (connected != nullptr)
            joint.SetConnectedBody(connected);
        transform.GetGameObject().Activate();
    }

    Rigidbody* JointedBar(StoppedJoint joint, Rigidbody* connected = nullptr)
    {
        Rigidbody* bar = Bar();
        Halvo::Joint* made;
        if (joint == kCharacterTwist || joint == kNarrowCharacterTwist || joint == kCharacterSwing)
        {
            const bool narrow = joint == kNarrowCharacterTwist;
            made = NewCharacterJoint(narrow ? -5.0f : -10.0f, narrow ? 5.0f : 100.0f, narrow ? 170.0f : 120.0f);
        }
        else
        {
            const bool locked = joint == kConfigurableLockedTwist;
            made = NewConfigurableJoint(locked ? 0 : 1, locked ? 2 : 1, locked ? 1 : 0, 90.0f, 20.0f, 30.0f);
        }
        Join(*bar, *made, connected);
        return bar;
    }

    // A character joint with its twist's stops and both swings' limit.
    static Halvo::CharacterJoint* NewCharacterJoint(float lowTwist, float highTwist, float swing)
    {
        Halvo::CharacterJoint* character = Produce<Halvo::CharacterJoint>();
        character->SetLowTwistLimit(StopAt(lowTwist));
        character->SetHighTwistLimit(StopAt(highTwist));
        character->SetSwing1Limit(StopAt(swing));
        character->SetSwing2Limit(StopAt(swing));
        return character;
    }

    // A configurable joint locked in place, with its angular motions, the high stop of angular x
    // (the low one at -30) and the limits of y and z.
    static Halvo::ConfigurableJoint* NewConfigurableJoint(int angularX, int angularY, int angularZ, float highX, float y, float z)
    {
        Halvo::ConfigurableJoint* configurable = Produce<Halvo::ConfigurableJoint>();
        configurable->SetXMotion(0);
        configurable->SetYMotion(0);
        configurable->SetZMotion(0);
        configurable->SetAngularXMotion(angularX);
        configurable->SetAngularYMotion(angularY);
        configurable->SetAngularZMotion(angularZ);
        configurable->SetLowAngularXLimit(StopAt(-30.0f));
        configurable->SetHighAngularXLimit(StopAt(highX));
        configurable->SetAngularYLimit(StopAt(y));
        configurable->SetAngularZLimit(StopAt(z));
        return configurable;
    }

    template <class T>
    static T* Produce()
    {
        T* joint = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        joint->Reset();
        return joint;
    }

    // How far past the joint's stops (or off its locked angle) the bar's turn lies; below 0 inside.
    static float PastStops(StoppedJoint joint, const Quaternionf& turn)
    {
        switch (joint)
        {
            case kCharacterTwist:
            case kCharacterSwing:
            {
                const float twist = TwistOf(turn);
                return std::max(std::max(-10.0f - twist, twist - 100.0f), SwingOf(turn) - 120.0f);
            }
            case kNarrowCharacterTwist:
                return std::max(std::fabs(TwistOf(turn)) - 5.0f, SwingOf(turn) - 170.0f);
            case kConfigurableTwist:
            case kConfigurableSwing:
            {
                // Measured with the locked z second.
                const Vector3f angles = AnglesOf(turn, 0, 2, 1);
                return std::max(std::max(std::max(-30.0f - angles.x, angles.x - 90.0f), std::fabs(angles.y) - 20.0f), std::fabs(angles.z));
            }
            case kConfigurableLockedTwist:
            {
                // Measured with the locked x second, the free y first.
                const Vector3f angles = AnglesOf(turn, 1, 0, 2);
                return std::max(std::fabs(angles.x), std::fabs(angles.z) - 30.0f);
            }
        }
        return 0.0f;
    }

    // Sets the bar against its stop and spinning into it at the speed (radians a second) one way
    // or the other, pushes it about the world axis for two seconds and says how far past its stops
    // it went at most, and in farthestFromAnchor how far its end went from the world's anchor. A
    // push of mode 0 is a torque in newton metres, of mode 5 an acceleration. The joint may be
    // changed first.
    float Overrun(StoppedJoint joint, float speed, float direction, const Vector3f& push, int pushMode, Quaternionf* end = nullptr,
        const std::function<void(Halvo::Joint&)>& change = nullptr)
    {
        Rigidbody* bar = JointedBar(joint);
        if (change)
            change(*bar->QueryComponent<Halvo::Joint>());
        Transform& transform = *bar->QueryComponent<Transform>();
        Vector3f spin;
        const Quaternionf start = StartOf(joint, speed, &spin);
        spin *= direction;
        const Vector3f pivot(-1, 5, 0);
        transform.SetRotation(start);
        transform.SetPosition(pivot + (start * Vector3f(1, 0, 0)));
        bar->SetAngularVelocity(spin);
        bar->SetVelocity(Cross(spin, transform.GetPosition() - pivot));
        float farthest = -180.0f;
        farthestFromAnchor = 0.0f;
        for (int i = 0; i < 100; ++i)
        {
            bar->AddTorque(push * direction, pushMode);
            physics.Manager().FixedUpdate();
            farthest = std::max(farthest, PastStops(joint, transform.GetRotation()));
            farthestFromAnchor = std::max(farthestFromAnchor, Magnitude(transform.TransformPoint(Vector3f(-1, 0, 0)) - pivot));
        }
        if (end != nullptr)
            *end = transform.GetRotation();
        transform.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        return farthest;
    }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
    float farthestFromAnchor = 0.0f;
};

// How far the bar's end went at most from its anchor, in the same spin and push, jointed to the
// world by the Bullet library's own joint of the kind: its cone-twist constraint for a character
// joint (the wider twist stop either way), its six-degree constraint with the same limits for a
// configurable one.
float LibraryAnchorReach(StoppedJoint joint, float speed, float direction, const Vector3f& push, bool torque)
{
    BulletReferenceWorld::Settings settings;
    settings.gravity = Vector3f(0, 0, 0);
    BulletReferenceWorld world(settings);
    const Vector3f pivot(-1, 5, 0);
    const int bar = world.AddBody(Vector3f(0, 5, 0), Vector3f(1, 0.1f, 0.1f), 1.0f);
    world.SetDamping(bar, 0.0f, 0.0f);
    const Vector3f x(1, 0, 0), y(0, 1, 0);
    const float radians = 1.0f / kSpeedDegrees;
    switch (joint)
    {
        case kCharacterTwist:
        case kCharacterSwing:
            world.AddCone(bar, -1, pivot, x, y, 100.0f * radians, 120.0f * radians, 120.0f * radians);
            break;
        case kNarrowCharacterTwist:
            world.AddCone(bar, -1, pivot, x, y, 5.0f * radians, 170.0f * radians, 170.0f * radians);
            break;
        case kConfigurableTwist:
        case kConfigurableSwing:
            world.AddLimb(bar, -1, pivot, x, y, -30.0f * radians, 90.0f * radians, 20.0f * radians, 0.0f);
            break;
        case kConfigurableLockedTwist:
            world.AddLimb(bar, -1, pivot, x, y, 0.0f, 0.0f, 180.0f * radians, 30.0f * radians);
            break;
    }
    Vector3f spin;
    const Quaternionf start = StartOf(joint, speed, &spin);
    spin *= direction;
    world.SetPose(bar, pivot + start * x, start);
    world.SetAngularVelocity(bar, spin);
    world.SetVelocity(bar, Cross(spin, start * x));
    float farthest = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        if (torque)
            world.AddTorque(bar, push);
        else
            world.AddAngularAcceleration(bar, push);
        world.Step(0.02f);
        farthest = std::max(farthest, Magnitude(world.GetPosition(bar) + world.GetRotation(bar) * Vector3f(-1, 0, 0) - pivot));
    }
    return farthest;
}

// How far a joint's anchors may stand apart while the bar it holds spins at speed and is pushed
// hard: a game needs the bar held by its end within its thickness, 0.2; where the library's own
// joint of the kind lets it go farther on the same spin, no more than a twentieth of a unit beyond
// that. (A step's rows hold the anchors' speeds together along straight paths, which the bodies'
// turn within the step bends apart, the more the faster they turn.)
float AnchorReach(StoppedJoint joint, float speed, float direction, const Vector3f& push, bool torque)
{
    return std::max(0.2f, LibraryAnchorReach(joint, speed, direction, push, torque) + 0.05f);
}

const struct
{
    const char* name;
    StoppedJoint joint;
} kStoppedJoints[] = {
    {"character joint's twist", kCharacterTwist},
    {"narrow character joint's twist", kNarrowCharacterTwist},
    {"character joint's swing", kCharacterSwing},
    {"configurable joint's twist", kConfigurableTwist},
    {"configurable joint's swing", kConfigurableSwing},
    {"configurable joint's locked twist", kConfigurableLockedTwist},
};
const Vector3f kWorldAxes[] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
}

// Each joint's stop, met by the bar at 5, 15, 30, 32 and 60 radians a second (past 39 a step
// turns it more than an eighth of a turn) while it is pushed about each world axis, each way:
// twenty times its inertia about that axis (an angular acceleration of 20), or a torque of twenty
// times its inertia about y (6.7 N m), which about its own axis is fifty times its twist's
// inertia. Up to 32 radians a second the bar never goes more than 5 degrees past a stop, or off a
// locked angle, and at 60 no more than 10 (turning about its light axis as its momentum says, a
// locked angle beside a free one goes 8.5 off there); its end stays within AnchorReach of its
// anchor, and nothing is logged. (The
// first push once carried a locked twist 6 degrees off; the second carried twists 13 to 16
// degrees past their stops and a locked twist 13 off; a locked angle beside a free one and a
// stopped one, pushed backwards about z, went 5 to 7 degrees off at 15, 30 and 32 radians a
// second, where the bar, turned end on to the push, crosses its whole stopped range in a step.)
TEST_F(JointStopSpeedTest, StopsHoldWithinFiveDegreesOfABodySpinningIntoThemAtSpeed)
{
    LogCapture log;
    for (const auto& j : kStoppedJoints)
    {
        for (float speed : {5.0f, 15.0f, 30.0f, 32.0f, 60.0f})
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                for (bool torque : {false, true})
                {
                    for (float direction : {1.0f, -1.0f})
                    {
                        SCOPED_TRACE(std::string(j.name) + " met at " + std::to_string(int(speed)) + " radians a second, pushed "
                            + (direction > 0.0f ? "forwards" : "backwards") + " about " + "xyz"[axis] + (torque ? " by a torque" : " by an acceleration"));
                        const Vector3f push = kWorldAxes[axis] * (torque ? 20.0f * 0.3367f : 20.0f);
                        EXPECT_LT(Overrun(j.joint, speed, direction, push, torque ? 0 : 5), speed < 40.0f ? 5.0f : 10.0f);
                        EXPECT_LT(farthestFromAnchor, AnchorReach(j.joint, speed, direction, push * direction, torque));
                    }
                }
            }
        }
    }
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}

// The same spin and push, twice from the same start, ends in the same pose to the last bit.
TEST_F(JointStopSpeedTest, ABarSpunIntoItsStopsTurnsTheSameWayTwice)
{
    for (const auto& j : kStoppedJoints)
    {
        SCOPED_TRACE(j.name);
        Quaternionf first, second;
        Overrun(j.joint, 30.0f, 1.0f, Vector3f(0, 0, 20.0f * 0.3367f), 0, &first);
        Overrun(j.joint, 30.0f, 1.0f, Vector3f(0, 0, 20.0f * 0.3367f), 0, &second);
        EXPECT_EQ(first.x, second.x);
        EXPECT_EQ(first.y, second.y);
        EXPECT_EQ(first.z, second.z);
        EXPECT_EQ(first.w, second.w);
    }
}

// Each field of each stop of both joints, set on the live joint to a value it cannot take as it
// is (no number, either infinity, 1e30 either way): one line names the joint, which keeps its
// stops; a spring or damper of 1e30, which a hard stop leaves unused, and a finite limit on an
// angle the joint locks are taken without one, and so are twist stops given the wrong way round,
// which hold the right way round. Either way the bar spun into its stops at 30 radians a second
// stops within 5 degrees of them.
TEST_F(JointStopSpeedTest, ABadValueOnAStopIsRefusedWithALineAndTheStopsHold)
{
    const float kBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    const char* const kFields[] = {"limit", "bounciness", "spring", "damper"};
    const char* const kStops[] = {"low twist", "high twist", "first swing", "second swing"};
    for (StoppedJoint joint : {kCharacterTwist, kConfigurableTwist})
    {
        const bool character = joint == kCharacterTwist;
        for (int stop = 0; stop < 4; ++stop)
        {
            for (int field = 0; field < 4; ++field)
            {
                for (float bad : kBad)
                {
                    SCOPED_TRACE(std::string(character ? "character joint's " : "configurable joint's ") + kStops[stop] + " " + kFields[field]
                        + " of " + std::to_string(bad));
                    LogCapture log;
                    const float past = Overrun(joint, 30.0f, 1.0f, Vector3f(0, 0, 20.0f * 0.3367f), 0, nullptr, [&](Halvo::Joint& j) {
                        SoftJointLimit limit;
                        if (character)
                        {
                            Halvo::CharacterJoint& c = static_cast<Halvo::CharacterJoint&>(j);
                            limit = stop == 0 ? c.GetLowTwistLimit() : stop == 1 ? c.GetHighTwistLimit() : stop == 2 ? c.GetSwing1Limit() : c.GetSwing2Limit();
                        }
                        else
                        {
                            Halvo::ConfigurableJoint& c = static_cast<Halvo::ConfigurableJoint&>(j);
                            limit = stop == 0 ? c.GetLowAngularXLimit() : stop == 1 ? c.GetHighAngularXLimit() : stop == 2 ? c.GetAngularYLimit()
                                                                                                                         : c.GetAngularZLimit();
                        }
                        float* fields[] = {&limit.limit, &limit.bouncyness, &limit.spring, &limit.damper};
                        *fields[field] = bad;
                        if (character)
                        {
                            Halvo::CharacterJoint& c = static_cast<Halvo::CharacterJoint&>(j);
                            (stop == 0 ? c.SetLowTwistLimit(limit) : stop == 1 ? c.SetHighTwistLimit(limit) : stop == 2 ? c.SetSwing1Limit(limit)
                                                                                                                      : c.SetSwing2Limit(limit));
                        }
                        else
                        {
                            Halvo::ConfigurableJoint& c = static_cast<Halvo::ConfigurableJoint&>(j);
                            (stop == 0 ? c.SetLowAngularXLimit(limit) : stop == 1 ? c.SetHighAngularXLimit(limit) : stop == 2 ? c.SetAngularYLimit(limit)
                                                                                                                           : c.SetAngularZLimit(limit));
                        }
                    });
                    EXPECT_LT(past, 5.0f);
                    // The configurable joint locks its second swing, whose stop it leaves unused.
                    const bool unused = !character && stop == 3 && field == 0 && std::isfinite(bad);
                    const bool taken = (field >= 2 && bad == 1e30f) || unused;
                    EXPECT_EQ(log.CountContaining(std::string("The ") + (character ? "CharacterJoint" : "ConfigurableJoint") + " of 'Bar'"), taken ? 0 : 1)
                        << testing::PrintToString(log.Messages());
                    EXPECT_EQ(log.Count(), taken ? 0u : 1u) << testing::PrintToString(log.Messages());
                }
            }
        }
    }
    for (StoppedJoint joint : {kCharacterTwist, kConfigurableTwist})
    {
        SCOPED_TRACE(joint == kCharacterTwist ? "character joint's twist stops swapped" : "configurable joint's twist stops swapped");
        LogCapture log;
        for (float direction : {1.0f, -1.0f})
        {
            const float past = Overrun(joint, 30.0f, direction, Vector3f(0, 0, 20.0f * 0.3367f), 0, nullptr, [](Halvo::Joint& j) {
                if (Halvo::CharacterJoint* c = dynamic_cast<Halvo::CharacterJoint*>(&j))
                {
                    c->SetLowTwistLimit(StopAt(100.0f));
                    c->SetHighTwistLimit(StopAt(-10.0f));
                }
                else if (Halvo::ConfigurableJoint* c = dynamic_cast<Halvo::ConfigurableJoint*>(&j))
                {
                    c->SetLowAngularXLimit(StopAt(90.0f));
                    c->SetHighAngularXLimit(StopAt(-30.0f));
                }
            });
            EXPECT_LT(past, 5.0f);
        }
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    }
}

// The bar jointed at its left end to a free box of 2 kg (no gravity, no drag), by a hinge along
// the bar, a fixed joint, and the configurable and character joints of the stop table; the bar
// set spinning about its own axis at 5, 15 and 30 radians a second and pushed for two seconds
// about y, z or a diagonal, each way, at twenty times its inertia or by a torque of 6.7 N m,
// which spins the pair up to 70 radians a second. After every step the bar's end is within a
// quarter of a unit of the box's: the hinge goes 0.19 off, the other joints 0.1 to 0.15. (Moved
// together after each step, the anchors stayed within a hundredth, and the move dragged jointed
// bodies through walls and folded welded towers.)
TEST_F(JointStopSpeedTest, AJointHoldsItsPivotOnAFreeBoxWhileTheBarSpinsAndIsPushed)
{
    const Vector3f pushes[] = {Vector3f(0, 1, 0), Vector3f(0, 0, 1), Normalize(Vector3f(0, 1, 1)), Normalize(Vector3f(1, 1, 1))};
    const char* const kinds[] = {"hinge", "fixed joint", "configurable joint", "character joint"};
    LogCapture log;
    for (int kind = 0; kind < 4; ++kind)
    {
        for (float speed : {5.0f, 15.0f, 30.0f})
        {
            float farthest = 0.0f;
            for (const Vector3f& push : pushes)
            {
                for (float direction : {1.0f, -1.0f})
                for (bool torque : {false, true})
                {
                    Rigidbody* box = FreeBox();
                    Rigidbody* bar;
                    if (kind < 2)
                    {
                        bar = Bar();
                        Join(*bar, kind == 0 ? static_cast<Halvo::Joint&>(*Produce<Halvo::HingeJoint>()) : *Produce<Halvo::FixedJoint>(), box);
                    }
                    else
                        bar = JointedBar(kind == 2 ? kConfigurableTwist : kCharacterTwist, box);
                    Transform& transform = *bar->QueryComponent<Transform>();
                    Transform& boxTransform = *box->QueryComponent<Transform>();
                    bar->SetAngularVelocity(Vector3f(speed * direction, 0, 0));
                    for (int i = 0; i < 100; ++i)
                    {
                        bar->AddTorque(push * ((torque ? 20.0f * 0.3367f : 20.0f) * direction), torque ? 0 : 5);
                        physics.Manager().FixedUpdate();
                        const Vector3f apart = transform.TransformPoint(Vector3f(-1, 0, 0)) - boxTransform.TransformPoint(Vector3f(0.5f, 0, 0));
                        farthest = std::max(farthest, Magnitude(apart));
                    }
                    transform.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
                    boxTransform.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
                }
            }
            EXPECT_LT(farthest, 0.25f) << kinds[kind] << " at " << speed << " radians a second";
        }
    }
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}

// The bar jointed at its left end to the free 2 kg box by a configurable joint that locks its twist
// and leaves both swings free, set spinning at 5, 15 and 30 radians a second and pushed as above:
// each step turns it by no more than its spin at the step's start or end takes it (within a
// degree). Bodies moved after the step to close their joints' gaps once jumped 13 to 22 degrees
// beyond that in a step.
TEST_F(JointStopSpeedTest, ABarOnAFreeBoxTurnsEachStepAsItsSpinSays)
{
    const Vector3f pushes[] = {Vector3f(0, 1, 0), Vector3f(0, 0, 1), Normalize(Vector3f(0, 1, 1)), Normalize(Vector3f(1, 1, 1))};
    float farthest = 0.0f;
    for (float speed : {5.0f, 15.0f, 30.0f})
    for (const Vector3f& push : pushes)
    for (float direction : {1.0f, -1.0f})
    for (bool torque : {false, true})
    {
        Rigidbody* box = FreeBox();
        Rigidbody* bar = Bar();
        Join(*bar, *NewConfigurableJoint(0, 2, 2, 90.0f, 20.0f, 30.0f), box);
        Transform& transform = *bar->QueryComponent<Transform>();
        bar->SetAngularVelocity(Vector3f(0, speed * direction, 0));
        for (int i = 0; i < 100; ++i)
        {
            bar->AddTorque(push * ((torque ? 20.0f * 0.3367f : 20.0f) * direction), torque ? 0 : 5);
            const Quaternionf before = transform.GetRotation();
            const float spinBefore = Magnitude(bar->GetAngularVelocity());
            physics.Manager().FixedUpdate();
            const Quaternionf step = Conjugate(before) * transform.GetRotation();
            const float turned = 2.0f * std::acos(std::min(1.0f, std::fabs(step.w))) * kSpeedDegrees;
            const float due = std::max(spinBefore, Magnitude(bar->GetAngularVelocity())) * 0.02f * kSpeedDegrees;
            farthest = std::max(farthest, turned - due);
        }
        transform.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        box->QueryComponent<Transform>()->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    }
    EXPECT_LT(farthest, 1.0f);
}

// A chain of eight bars hung end to end from the world by hinges, fixed, configurable or character
// joints, under gravity, its last bar whipped for two seconds by a torque of 57 N m and then let
// go, which spins its bars at up to 70 radians a second. Every hinge, configurable and character
// joint keeps its bar's end within 0.75 of the one before (0.46 to 0.58 now), and once let go no
// chain's energy, its height taken from where it would hang straight down, rises more than 6
// percent above what it was let go with over the next four seconds (the hinges' rises 4.7).
TEST_F(JointStopSpeedTest, AWhippedChainHoldsTogetherAndDoesNotSpeedUpOnceLetGo)
{
    const char* const kinds[] = {"hinge", "fixed joint", "configurable joint", "character joint"};
    LogCapture log;
    for (int kind = 0; kind < 4; ++kind)
    {
        SCOPED_TRACE(kinds[kind]);
        std::vector<Rigidbody*> links;
        Rigidbody* previous = nullptr;
        for (int i = 0; i < 8; ++i)
        {
            Rigidbody* link = physics.NewBoxBody("Link", Vector3f(2.0f * i, 5, 0), Vector3f(2, 0.2f, 0.2f));
            link->SetMass(1.0f);
            link->SetMaxAngularVelocity(100.0f);
            Halvo::Joint* joint;
            if (kind == 0)
                joint = Produce<Halvo::HingeJoint>();
            else if (kind == 1)
                joint = Produce<Halvo::FixedJoint>();
            else if (kind == 2)
                joint = NewConfigurableJoint(1, 1, 1, 30.0f, 40.0f, 40.0f);
            else
                joint = NewCharacterJoint(-20.0f, 20.0f, 45.0f);
            Join(*link, *joint, previous);
            links.push_back(link);
            previous = link;
        }
        // The chain hangs straight down from its pin at (-1, 5, 0), eight bars 2 long.
        constexpr float kLowest = 5.0f - 16.0f;
        auto energy = [&links] {
            float sum = 0.0f;
            for (Rigidbody* link : links)
            {
                const Transform& transform = *link->QueryComponent<Transform>();
                const Vector3f v = link->GetVelocity();
                const Vector3f w = transform.InverseTransformDirection(link->GetAngularVelocity());
                const Vector3f inertia = link->GetInertiaTensor();
                sum += 0.5f * Dot(v, v) + 0.5f * (inertia.x * w.x * w.x + inertia.y * w.y * w.y + inertia.z * w.z * w.z)
                    + 9.81f * (transform.GetPosition().y - kLowest);
            }
            return sum;
        };
        float farthest = 0.0f, letGo = 0.0f, most = 0.0f;
        for (int step = 0; step < 300; ++step)
        {
            if (step < 100)
                links.back()->AddTorque(Vector3f(0, 40, 40), 0);
            else if (step == 100)
                letGo = energy();
            physics.Manager().FixedUpdate();
            if (step >= 100)
                most = std::max(most, energy());
            for (size_t i = 0; i < links.size(); ++i)
            {
                const Vector3f end = links[i]->QueryComponent<Transform>()->TransformPoint(Vector3f(-1, 0, 0));
                const Vector3f before = i == 0 ? Vector3f(-1, 5, 0) : links[i - 1]->QueryComponent<Transform>()->TransformPoint(Vector3f(1, 0, 0));
                farthest = std::max(farthest, Magnitude(end - before));
            }
        }
        // A weld holds its bars' whole pose, not their ends: a chain of them sags under its own weight.
        if (kind != 1)
        {
            EXPECT_LT(farthest, 0.75f);
        }
        EXPECT_LT(most, letGo * 1.06f);
        for (Rigidbody* link : links)
            link->QueryComponent<Transform>()->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    }
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}
