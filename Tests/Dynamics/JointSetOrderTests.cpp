// A script sets a live joint's values one after another, as in Start; whatever their order, once
// the last is set the joint is the one the same values give when set at once: it reads every
// value back the same and moves its body the same way. In between, values that do not agree yet
// leave the joint with what it had, with one line naming it. Every joint kind, and every rule of
// the kit that ties one value to others, on Bullet through the physics manager's fixed step.
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Tests/Dynamics/Support/EveryOrderOfSets.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace
{
enum Kind
{
    kHinge,
    kFixed,
    kSpring,
    kCharacter,
    kConfigurable,
};

// One value a script sets; `other` is a kinematic body the rod may be joined to.
struct Set
{
    const char* what;
    std::function<void(Halvo::Joint&, Rigidbody& other)> apply;
};

// A set on a joint of the class.
template <class T>
Set On(const char* what, const std::function<void(T&)>& apply)
{
    return {what, [apply](Halvo::Joint& joint, Rigidbody&) { apply(static_cast<T&>(joint)); }};
}

Set Configure(const char* what, const std::function<void(Halvo::ConfigurableJoint&)>& apply) { return On(what, apply); }

// The configurable joint's motions: 0 locked, 1 limited, 2 free.
const std::vector<Set> kLinearLocked = {Configure("x locked", [](Halvo::ConfigurableJoint& j) { j.SetXMotion(0); }),
    Configure("y locked", [](Halvo::ConfigurableJoint& j) { j.SetYMotion(0); }),
    Configure("z locked", [](Halvo::ConfigurableJoint& j) { j.SetZMotion(0); })};

struct Scene
{
    // The rule of the kit some orders pass through, or null for none.
    const char* rule;
    Kind kind;
    // Set first, in this order, as the joint the sets start from.
    std::vector<Set> before;
    // Tried in every order; set at once, in this order, for the reference: the world-space switch,
    // which makes a kit joint even for an inactive joint, comes last.
    std::vector<Set> sets;
    // World torque and force on the rod at every step.
    Vector3f torque;
    Vector3f force;
    // What the rod does with the values set at once, from where it starts, where a scene says.
    std::function<void(const std::vector<KitPose>& path, const Vector3f& start)> expect = nullptr;
};

const char* const kClasses[] = {"HingeJoint", "FixedJoint", "SpringJoint", "CharacterJoint", "ConfigurableJoint"};

// What a run left: the joint's stored image and the values it keeps unstored, the rod's pose every
// tenth step, and the lines logged while the values were set.
struct Outcome
{
    std::vector<UInt8> stored;
    std::vector<float> unstored;
    std::vector<KitPose> path;
    std::vector<std::string> lines;
};

// The turn of the rod about an axis through its near end, in degrees.
float TurnedAbout(const KitPose& pose, const Vector3f& axis)
{
    const Quaternionf& q = pose.rotation;
    const float along = q.x * axis.x + q.y * axis.y + q.z * axis.z;
    return JointRadiansToDegrees(2.0f * std::atan2(along, q.w));
}

class JointSetOrderTest : public testing::Test
{
protected:
    JointSetOrderTest() : physics(&CreateBulletSDK), time(0.02f) {}

    // A rod of 1 kg, 0.1 x 0.1 x 1 along z, without gravity, and a kinematic body at its near end
    // that some joints join it to.
    void NewRod(const Vector3f& at)
    {
        m_Start = at;
        m_Rod = physics.NewBoxBody("Rod", at, Vector3f(0.1f, 0.1f, 1.0f));
        m_Rod->SetUseGravity(false);
        m_Rod->SetMass(1.0f);
        m_Other = physics.NewBody("Post", at - Vector3f(0, 0, 0.5f));
        m_Other->SetIsKinematic(true);
    }

    // The rod back at rest where it began, without a joint, and a new joint of the kind added to
    // it while its game object is inactive, anchored at its near end; then the values of `before`
    // and `sets` are set, either while the joint has no kit joint yet, so that it is made with all
    // of them at once, or one by one on the live kit joint.
    Outcome Run(const Scene& scene, const std::vector<size_t>& order, bool atOnce)
    {
        Transform& transform = *m_Rod->QueryComponent<Transform>();
        Halvo::GameObject& gameObject = transform.GetGameObject();
        if (Halvo::Joint* old = gameObject.QueryComponent<Halvo::Joint>())
        {
            EXPECT_TRUE(RemoveComponent(*old, nullptr));
            DestroyObject(old);
        }
        m_Rod->SetVelocity(Vector3f(0, 0, 0));
        m_Rod->SetAngularVelocity(Vector3f(0, 0, 0));
        gameObject.Deactivate(Halvo::kNormalDeactivate);
        transform.SetPosition(m_Start);
        transform.SetRotation(Quaternionf::identity());
        Halvo::Joint* joint = nullptr;
        switch (scene.kind)
        {
            case kHinge: joint = AddComponentTo<Halvo::HingeJoint>(transform); break;
            case kFixed: joint = AddComponentTo<Halvo::FixedJoint>(transform); break;
            case kSpring: joint = AddComponentTo<Halvo::SpringJoint>(transform); break;
            case kCharacter: joint = AddComponentTo<Halvo::CharacterJoint>(transform); break;
            case kConfigurable: joint = AddComponentTo<Halvo::ConfigurableJoint>(transform); break;
        }
        joint->SetAnchor(Vector3f(0, 0, -0.5f));
        joint->SetAxis(Vector3f(1, 0, 0));
        Outcome outcome;
        LogCapture log;
        if (!atOnce)
            gameObject.Activate();
        for (const Set& set : scene.before)
            set.apply(*joint, *m_Other);
        for (size_t i : order)
            scene.sets[i].apply(*joint, *m_Other);
        if (atOnce)
            gameObject.Activate();
        outcome.lines = log.Messages();
        EXPECT_NE(joint->GetKitJoint(), nullptr);

        outcome.stored = WriteObjectToBytes(*joint);
        if (scene.kind == kCharacter)
        {
            const Halvo::CharacterJoint& limb = static_cast<const Halvo::CharacterJoint&>(*joint);
            const JointDrive& drive = limb.GetRotationDrive();
            const Vector3f& spin = limb.GetTargetAngularVelocity();
            outcome.unstored = {float(drive.mode), drive.positionSpring, drive.positionDamper, drive.maximumForce, spin.x, spin.y, spin.z};
        }
        for (int step = 0; step < 100; ++step)
        {
            m_Rod->AddTorque(scene.torque, kKitForce);
            m_Rod->AddForce(scene.force, kKitForce);
            physics.Manager().FixedUpdate();
            if (step % 10 == 9)
                outcome.path.push_back(WorldPose(transform));
        }
        return outcome;
    }

    // Every order of the scene's sets against the reference; true when some order passed through
    // values that did not agree.
    bool ExpectEveryOrderMakesTheSameJoint(const Scene& scene)
    {
        std::vector<size_t> order(scene.sets.size());
        std::iota(order.begin(), order.end(), 0);
        const Outcome reference = Run(scene, order, true);
        EXPECT_TRUE(reference.lines.empty()) << testing::PrintToString(reference.lines);
        if (scene.expect)
            scene.expect(reference.path, m_Start);
        std::vector<const char*> names;
        for (const Set& set : scene.sets)
            names.push_back(set.what);
        return ExpectEveryOrderOfSetsEndsTheSame(names, reference.path,
            std::string("The ") + kClasses[scene.kind] + " of 'Rod' goes on with its last valid settings until the values set agree: ",
            scene.rule, [&](const std::vector<size_t>& order) {
                const Outcome outcome = Run(scene, order, false);
                EXPECT_EQ(outcome.stored, reference.stored);
                EXPECT_EQ(outcome.unstored, reference.unstored);
                return SetOrderRun{outcome.path, outcome.lines};
            });
    }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
    Vector3f m_Start;
    Rigidbody* m_Rod = nullptr;
    Rigidbody* m_Other = nullptr;
};
}

TEST_F(JointSetOrderTest, EveryOrderOfAScriptsSetsMakesTheJointTheSameSetsMakeAtOnce)
{
    auto with = [](std::vector<Set> sets, const std::vector<Set>& more) {
        sets.insert(sets.end(), more.begin(), more.end());
        return sets;
    };
    const std::vector<Set> angularLocked = {Configure("twist locked", [](Halvo::ConfigurableJoint& j) { j.SetAngularXMotion(0); }),
        Configure("first swing locked", [](Halvo::ConfigurableJoint& j) { j.SetAngularYMotion(0); }),
        Configure("second swing locked", [](Halvo::ConfigurableJoint& j) { j.SetAngularZMotion(0); })};
    const Set joinedToPost = {"joined to the post", [](Halvo::Joint& j, Rigidbody& post) { j.SetConnectedBody(&post); }};
    // Turned to the angle about the axis through its near end, and held there for the last tenth
    // of the run.
    auto turnsTo = [](const Vector3f& axis, float degrees) {
        return [axis, degrees](const std::vector<KitPose>& path, const Vector3f&) {
            ASSERT_GE(path.size(), 2u);
            EXPECT_NEAR(TurnedAbout(path[path.size() - 2], axis), degrees, 1.0f);
            EXPECT_NEAR(TurnedAbout(path.back(), axis), degrees, 1.0f);
        };
    };
    const Scene scenes[] = {
        // A limited swing beside a free one holds only within a quarter turn.
        {"a limited swing beside a free one must not exceed pi/2", kConfigurable, kLinearLocked,
            {Configure("first swing limit 120", [](Halvo::ConfigurableJoint& j) { j.SetAngularYLimit(MakeSoftJointLimit(120.0f)); }),
                Configure("first swing limited", [](Halvo::ConfigurableJoint& j) { j.SetAngularYMotion(1); }),
                Configure("second swing limited", [](Halvo::ConfigurableJoint& j) { j.SetAngularZMotion(1); }), joinedToPost},
            Vector3f(0, 2, 0), Vector3f(0, 0, 0), turnsTo(Vector3f(0, 1, 0), 120.0f)},
        // A slerp drive needs every angle unlocked.
        {"a slerp drive needs every angular motion unlocked", kConfigurable,
            with(with(kLinearLocked, angularLocked),
                {Configure("target 60 about y",
                    [](Halvo::ConfigurableJoint& j) {
                        j.SetTargetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), JointDegreesToRadians(60.0f)));
                    })}),
            {Configure("slerp drive", [](Halvo::ConfigurableJoint& j) { j.SetSlerpDrive(MakeJointDrive(1, 200.0f, 20.0f, 1000.0f)); }),
                Configure("slerp mode", [](Halvo::ConfigurableJoint& j) { j.SetRotationDriveMode(1); }),
                Configure("twist free", [](Halvo::ConfigurableJoint& j) { j.SetAngularXMotion(2); }),
                Configure("first swing free", [](Halvo::ConfigurableJoint& j) { j.SetAngularYMotion(2); }),
                Configure("second swing free", [](Halvo::ConfigurableJoint& j) { j.SetAngularZMotion(2); })},
            Vector3f(0, 0, 0), Vector3f(0, 0, 0), turnsTo(Vector3f(0, 1, 0), 60.0f)},
        // A limited linear motion needs a limit of 0 or more.
        {"a linear limit must not be negative", kConfigurable,
            with({Configure("y locked", [](Halvo::ConfigurableJoint& j) { j.SetYMotion(0); }),
                     Configure("z locked", [](Halvo::ConfigurableJoint& j) { j.SetZMotion(0); }),
                     Configure("linear limit -1", [](Halvo::ConfigurableJoint& j) { j.SetLinearLimit(MakeSoftJointLimit(-1.0f)); })},
                angularLocked),
            {Configure("x limited", [](Halvo::ConfigurableJoint& j) { j.SetXMotion(1); }),
                Configure("linear limit 0.3", [](Halvo::ConfigurableJoint& j) { j.SetLinearLimit(MakeSoftJointLimit(0.3f)); })},
            Vector3f(0, 0, 0), Vector3f(2, 0, 0),
            [](const std::vector<KitPose>& path, const Vector3f& start) { EXPECT_NEAR(path.back().position.x - start.x, 0.3f, 0.01f); }},
        // A limited swing lies within a half turn; the world-space switch makes a new kit joint.
        {"a swing limit must lie between 0 and pi", kConfigurable,
            with(kLinearLocked,
                {Configure("twist locked", [](Halvo::ConfigurableJoint& j) { j.SetAngularXMotion(0); }),
                    Configure("second swing locked", [](Halvo::ConfigurableJoint& j) { j.SetAngularZMotion(0); }),
                    Configure("first swing limit 200", [](Halvo::ConfigurableJoint& j) { j.SetAngularYLimit(MakeSoftJointLimit(200.0f)); })}),
            {Configure("first swing limited", [](Halvo::ConfigurableJoint& j) { j.SetAngularYMotion(1); }),
                Configure("first swing limit 100", [](Halvo::ConfigurableJoint& j) { j.SetAngularYLimit(MakeSoftJointLimit(100.0f)); }),
                Configure("in world space", [](Halvo::ConfigurableJoint& j) { j.SetConfiguredInWorldSpace(true); })},
            Vector3f(0, 2, 0), Vector3f(0, 0, 0), turnsTo(Vector3f(0, 1, 0), 100.0f)},
        // A limited twist lies within a half turn either way.
        {"a twist limit must lie between -pi and pi with low not above high", kConfigurable,
            with(kLinearLocked,
                {Configure("first swing locked", [](Halvo::ConfigurableJoint& j) { j.SetAngularYMotion(0); }),
                    Configure("second swing locked", [](Halvo::ConfigurableJoint& j) { j.SetAngularZMotion(0); }),
                    Configure("low twist -200", [](Halvo::ConfigurableJoint& j) { j.SetLowAngularXLimit(MakeSoftJointLimit(-200.0f)); }),
                    Configure("high twist 45", [](Halvo::ConfigurableJoint& j) { j.SetHighAngularXLimit(MakeSoftJointLimit(45.0f)); })}),
            {Configure("twist limited", [](Halvo::ConfigurableJoint& j) { j.SetAngularXMotion(1); }),
                Configure("low twist -45", [](Halvo::ConfigurableJoint& j) { j.SetLowAngularXLimit(MakeSoftJointLimit(-45.0f)); })},
            Vector3f(-2, 0, 0), Vector3f(0, 0, 0), turnsTo(Vector3f(1, 0, 0), -45.0f)},
        // Twist limits come to the kit in order, whichever is set first.
        {nullptr, kConfigurable,
            with(kLinearLocked,
                {Configure("first swing locked", [](Halvo::ConfigurableJoint& j) { j.SetAngularYMotion(0); }),
                    Configure("second swing locked", [](Halvo::ConfigurableJoint& j) { j.SetAngularZMotion(0); }),
                    Configure("twist limited", [](Halvo::ConfigurableJoint& j) { j.SetAngularXMotion(1); })}),
            {Configure("low twist 50", [](Halvo::ConfigurableJoint& j) { j.SetLowAngularXLimit(MakeSoftJointLimit(50.0f)); }),
                Configure("high twist -10", [](Halvo::ConfigurableJoint& j) { j.SetHighAngularXLimit(MakeSoftJointLimit(-10.0f)); })},
            Vector3f(2, 0, 0), Vector3f(0, 0, 0)},
        // The character joint's twist limits in either order, its swings and its drive.
        {nullptr, kCharacter, {},
            {On<Halvo::CharacterJoint>("low twist 50", [](Halvo::CharacterJoint& j) { j.SetLowTwistLimit(MakeSoftJointLimit(50.0f)); }),
                On<Halvo::CharacterJoint>("high twist -10", [](Halvo::CharacterJoint& j) { j.SetHighTwistLimit(MakeSoftJointLimit(-10.0f)); }),
                On<Halvo::CharacterJoint>("first swing 30", [](Halvo::CharacterJoint& j) { j.SetSwing1Limit(MakeSoftJointLimit(30.0f)); }),
                On<Halvo::CharacterJoint>("second swing 15", [](Halvo::CharacterJoint& j) { j.SetSwing2Limit(MakeSoftJointLimit(15.0f)); }),
                On<Halvo::CharacterJoint>("drive", [](Halvo::CharacterJoint& j) { j.SetRotationDrive(MakeJointDrive(0, 7.0f, 1.0f, 9.0f)); })},
            Vector3f(2, 1, 0), Vector3f(0, 0, 0)},
        // The hinge's limits in either order, its motor and their switches.
        {nullptr, kHinge, {},
            {On<Halvo::HingeJoint>("limits 60 and -30",
                 [](Halvo::HingeJoint& j) {
                     JointLimits limits;
                     limits.min = 60.0f;
                     limits.max = -30.0f;
                     j.SetLimits(limits);
                 }),
                On<Halvo::HingeJoint>("limits on", [](Halvo::HingeJoint& j) { j.SetUseLimits(true); }),
                On<Halvo::HingeJoint>("motor",
                    [](Halvo::HingeJoint& j) {
                        JointMotor motor;
                        motor.targetVelocity = 90.0f;
                        motor.force = 10.0f;
                        j.SetMotor(motor);
                    }),
                On<Halvo::HingeJoint>("motor on", [](Halvo::HingeJoint& j) { j.SetUseMotor(true); })},
            Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        // The spring joint's band in either order, its spring and damper.
        {nullptr, kSpring, {},
            {On<Halvo::SpringJoint>("least 1", [](Halvo::SpringJoint& j) { j.SetMinDistance(1.0f); }),
                On<Halvo::SpringJoint>("most 2", [](Halvo::SpringJoint& j) { j.SetMaxDistance(2.0f); }),
                On<Halvo::SpringJoint>("spring 50", [](Halvo::SpringJoint& j) { j.SetSpring(50.0f); }),
                On<Halvo::SpringJoint>("damper 5", [](Halvo::SpringJoint& j) { j.SetDamper(5.0f); })},
            Vector3f(0, 0, 0), Vector3f(0, 0, 3)},
        // The fixed joint's break limits, anchor and connected body.
        {nullptr, kFixed, {},
            {{"break force", [](Halvo::Joint& j, Rigidbody&) { j.SetBreakForce(1e6f); }},
                {"break torque", [](Halvo::Joint& j, Rigidbody&) { j.SetBreakTorque(1e6f); }},
                {"anchor in the middle", [](Halvo::Joint& j, Rigidbody&) { j.SetAnchor(Vector3f(0, 0, 0)); }}, joinedToPost},
            Vector3f(0, 2, 0), Vector3f(1, 0, 0)},
    };
    float x = 0.0f;
    for (const Scene& scene : scenes)
    {
        SCOPED_TRACE(std::string(kClasses[scene.kind]) + ": " + (scene.rule != nullptr ? scene.rule : "no rule"));
        NewRod(Vector3f(x, 5, 0));
        x += 10.0f;
        const bool passedThroughRule = ExpectEveryOrderMakesTheSameJoint(scene);
        EXPECT_EQ(passedThroughRule, scene.rule != nullptr);
    }
}
