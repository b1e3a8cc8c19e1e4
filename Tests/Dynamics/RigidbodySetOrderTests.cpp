// A script sets a body's values one after another, in Start, a step later or while the body
// sleeps on the ground; whatever their order, once the last is set the body is the one the values
// give: it reads each value back as set, its live mass properties are the same, and it moves the
// same way. In between, mass properties that do not agree yet leave the body with what it had,
// with one line naming it. Every value a script sets on a body (mass, centre of mass, inertia and
// its rotation, drags, spin limit, kinematic, frozen rotation, gravity), grouped with those it is
// tied to, on Bullet through the physics manager's fixed step.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Tests/Dynamics/Support/EveryOrderOfSets.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace
{
// One value a script sets, and whether the body reads it back.
struct BodySet
{
    const char* what;
    std::function<void(Rigidbody&)> apply;
    std::function<bool(const Rigidbody&)> readsBack;
};

enum SetTiming
{
    kInStart,
    kAStepLater,
    kWhileAsleep,
};
const char* const kTimingNames[] = {"in Start", "a step later", "while asleep"};

struct BodyGroup
{
    // The rule some orders pass through, in the line that names the body, or null for none.
    const char* rule;
    // Set first, in this order, as the body the sets start from.
    std::vector<BodySet> before;
    // Tried in every order.
    std::vector<BodySet> sets;
    // World force and torque on the body at every step after the sets.
    Vector3f force;
    Vector3f torque;
    // What the body does after the sets, where a group says.
    std::function<void(const std::vector<KitPose>& path)> expect = nullptr;
};

// What a run left: every value read back and the live body's mass properties, the body's pose
// every tenth step, and the lines logged while the values were set.
struct BodyOutcome
{
    std::vector<float> read;
    std::vector<KitPose> path;
    std::vector<std::string> lines;
};

const Vector3f kBodySize(2.0f, 0.5f, 4.0f);

bool Near(float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(b)); }
bool Near(const Vector3f& a, const Vector3f& b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }
// The same rotation, either sign.
bool SameTurn(const Quaternionf& a, const Quaternionf& b) { return std::fabs(Dot(a, b)) > 1.0f - 1e-6f; }

BodySet Mass(float mass)
{
    return {"mass", [mass](Rigidbody& b) { b.SetMass(mass); }, [mass](const Rigidbody& b) { return Near(b.GetMass(), mass); }};
}
BodySet CenterOfMass(const Vector3f& center)
{
    return {"centre of mass", [center](Rigidbody& b) { b.SetCenterOfMass(center); },
        [center](const Rigidbody& b) { return Near(b.GetCenterOfMass(), center); }};
}
BodySet InertiaTensor(const Vector3f& inertia)
{
    return {"inertia", [inertia](Rigidbody& b) { b.SetInertiaTensor(inertia); },
        [inertia](const Rigidbody& b) { return Near(b.GetInertiaTensor(), inertia); }};
}
BodySet InertiaTensorRotation(const Quaternionf& rotation)
{
    return {"inertia rotation", [rotation](Rigidbody& b) { b.SetInertiaTensorRotation(rotation); },
        [rotation](const Rigidbody& b) { return SameTurn(b.GetInertiaTensorRotation(), rotation); }};
}
BodySet Drag(float drag)
{
    return {"drag", [drag](Rigidbody& b) { b.SetDrag(drag); }, [drag](const Rigidbody& b) { return b.GetDrag() == drag; }};
}
BodySet AngularDrag(float drag)
{
    return {"angular drag", [drag](Rigidbody& b) { b.SetAngularDrag(drag); }, [drag](const Rigidbody& b) { return b.GetAngularDrag() == drag; }};
}
BodySet MaxAngularVelocity(float limit)
{
    return {"spin limit", [limit](Rigidbody& b) { b.SetMaxAngularVelocity(limit); },
        [limit](const Rigidbody& b) { return b.GetMaxAngularVelocity() == limit; }};
}
BodySet IsKinematic(bool kinematic)
{
    return {kinematic ? "kinematic" : "not kinematic", [kinematic](Rigidbody& b) { b.SetIsKinematic(kinematic); },
        [kinematic](const Rigidbody& b) { return b.GetIsKinematic() == kinematic; }};
}
BodySet FreezeRotation(bool freeze)
{
    return {freeze ? "rotation frozen" : "rotation free", [freeze](Rigidbody& b) { b.SetFreezeRotation(freeze); },
        [freeze](const Rigidbody& b) { return b.GetFreezeRotation() == freeze; }};
}
BodySet UseGravity(bool gravity)
{
    return {gravity ? "gravity" : "no gravity", [gravity](Rigidbody& b) { b.SetUseGravity(gravity); },
        [gravity](const Rigidbody& b) { return b.GetUseGravity() == gravity; }};
}

// A body 2 x 0.5 x 4, a car's, of 1 kg on the ground; from where the timing says, the values of
// `before` and the sets in the order given; then a hundred steps under the group's force and torque.
BodyOutcome RunBody(const BodyGroup& group, const std::vector<size_t>& order, SetTiming timing)
{
    ScopedPhysics physics(&CreateBulletSDK);
    ScopedPhysicsTime time(0.02f);
    AddComponentTo<BoxCollider>(*physics.NewTransform("Ground", Vector3f(0, -0.5f, 0)))->SetSize(Vector3f(400, 1, 400));
    Rigidbody* body = physics.NewBoxBody("Body", Vector3f(0, kBodySize.y * 0.5f, 0), kBodySize);
    BodyOutcome outcome;
    for (const BodySet& set : group.before)
        set.apply(*body);
    if (timing == kAStepLater)
        physics.Manager().FixedUpdate();
    // A kinematic body never sleeps: its sets come a step later.
    const bool sleeps = timing == kWhileAsleep && !body->GetIsKinematic();
    for (int i = 0; (sleeps || timing == kWhileAsleep) && i < 300 && !body->IsSleeping(); ++i)
        physics.Manager().FixedUpdate();
    EXPECT_EQ(body->IsSleeping(), sleeps);
    {
        LogCapture log;
        for (size_t i : order)
            group.sets[i].apply(*body);
        outcome.lines = log.Messages();
    }
    for (size_t i = 0; i < group.sets.size(); ++i)
    {
        EXPECT_TRUE(group.sets[i].readsBack(*body)) << group.sets[i].what << " reads back as set";
    }
    const KitActor& actor = *body->GetActor();
    const Vector3f center = body->GetCenterOfMass(), inertia = body->GetInertiaTensor(), liveInertia = actor.GetMassSpaceInertiaTensor();
    const Quaternionf rotation = body->GetInertiaTensorRotation(), liveRotation = actor.GetCMassLocalPose().rotation;
    const Vector3f liveCenter = actor.GetCMassLocalPose().position;
    outcome.read = {body->GetMass(), actor.GetMass(), center.x, center.y, center.z, liveCenter.x, liveCenter.y, liveCenter.z, inertia.x,
        inertia.y, inertia.z, liveInertia.x, liveInertia.y, liveInertia.z, rotation.x, rotation.y, rotation.z, rotation.w, liveRotation.x,
        liveRotation.y, liveRotation.z, liveRotation.w, body->GetDrag(), body->GetAngularDrag(), body->GetMaxAngularVelocity(),
        float(body->GetIsKinematic()), float(body->GetFreezeRotation()), float(body->GetUseGravity())};
    for (int step = 0; step < 100; ++step)
    {
        body->AddForce(group.force);
        body->AddTorque(group.torque);
        physics.Manager().FixedUpdate();
        if (step % 10 == 9)
            outcome.path.push_back(WorldPose(*body->QueryComponent<Transform>()));
    }
    return outcome;
}

// Every order of the group's sets at the timing against the first; true when some order passed
// through values that did not agree.
bool ExpectEveryOrderMakesTheSameBody(const BodyGroup& group, SetTiming timing)
{
    std::vector<size_t> order(group.sets.size());
    std::iota(order.begin(), order.end(), 0);
    const BodyOutcome reference = RunBody(group, order, timing);
    if (group.expect)
        group.expect(reference.path);
    std::vector<const char*> names;
    for (const BodySet& set : group.sets)
        names.push_back(set.what);
    return ExpectEveryOrderOfSetsEndsTheSame(names, reference.path,
        "The rigid body of 'Body' goes on with its last valid mass properties until the values set agree: ", group.rule,
        [&](const std::vector<size_t>& order) {
            const BodyOutcome outcome = RunBody(group, order, timing);
            EXPECT_EQ(outcome.read.size(), reference.read.size());
            for (size_t i = 0; i < std::min(outcome.read.size(), reference.read.size()); ++i)
            {
                EXPECT_TRUE(Near(outcome.read[i], reference.read[i])) << "value " << i << ": " << outcome.read[i] << " against "
                                                                      << reference.read[i];
            }
            return SetOrderRun{outcome.path, outcome.lines};
        });
}
}

TEST(RigidbodySetOrderTest, EveryOrderOfAScriptsSetsMakesTheSameBodyInStartAStepLaterAndAsleep)
{
    const Quaternionf turned = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.7853982f);
    const BodyGroup groups[] = {
        // A car's body, its centre of mass set low before or after its mass: the inertia follows
        // the mass either way, and a push it cannot overcome leaves it where it stands (with the
        // centre first it kept the inertia of 1 kg, refused the mass, and flew off).
        {nullptr, {}, {CenterOfMass(Vector3f(0, -0.2f, 0)), Mass(1500.0f), Drag(0.05f), AngularDrag(0.5f)}, Vector3f(0, 0, 3000), Vector3f(0, 0, 0),
            [](const std::vector<KitPose>& path) { EXPECT_LT(Magnitude(path.back().position - Vector3f(0, 0.25f, 0)), 0.05f); }},
        // An inertia set by hand holds whatever the mass; a centre set off the middle before the
        // lighter mass comes would turn the 100 kg body too easily for its reach, until it comes.
        {"it would turn too easily", {InertiaTensor(Vector3f(15, 15, 15)), Mass(100.0f)},
            {Mass(40.0f), CenterOfMass(Vector3f(0, -0.2f, 1.0f)), AngularDrag(0.2f)}, Vector3f(0, 0, 0), Vector3f(0, 80, 0)},
        // The inertia's axes turned, by hand, beside an inertia by hand and a mass.
        {nullptr, {}, {InertiaTensorRotation(turned), InertiaTensor(Vector3f(4, 3, 2)), Mass(20.0f)}, Vector3f(0, 0, 0), Vector3f(3, 60, 2)},
        // A body made weightless and unable to turn, with a spin limit and a drag.
        {nullptr, {}, {FreezeRotation(true), UseGravity(false), MaxAngularVelocity(2.0f), Drag(0.3f)}, Vector3f(5, 3, 0), Vector3f(0, 10, 0)},
        // A mass and a centre of mass set while the body is kinematic, beside its making dynamic.
        {nullptr, {IsKinematic(true)}, {Mass(5.0f), CenterOfMass(Vector3f(0.2f, 0, 0)), IsKinematic(false), Drag(1.0f)}, Vector3f(10, 0, 0),
            Vector3f(0, 5, 0)},
        // Gravity given back with a mass and drags, the body without it until then.
        {nullptr, {UseGravity(false)}, {UseGravity(true), Mass(3.0f), Drag(0.5f), AngularDrag(1.0f)}, Vector3f(0, 0, 4), Vector3f(0, 2, 0)},
    };
    for (const BodyGroup& group : groups)
    {
        bool passedThroughRule = false;
        for (SetTiming timing : {kInStart, kAStepLater, kWhileAsleep})
        {
            SCOPED_TRACE(std::string(group.rule != nullptr ? group.rule : "no rule") + ", " + kTimingNames[timing]);
            passedThroughRule = ExpectEveryOrderMakesTheSameBody(group, timing) || passedThroughRule;
        }
        EXPECT_EQ(passedThroughRule, group.rule != nullptr) << (group.rule != nullptr ? group.rule : "no rule");
    }
}
